// Any bytes read as a cut list split into lines and fields, and every field
// read as a well name, without a fault.

#include "bench/fuzz/FuzzFile.h"
#include "export/CMVIdServerExport.h"
#include "export/SarnoquelSession.h"

#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxFuzzInputBytes)
        return -1;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> fields;
    CMVIdServerExport plates;
    while (ReadTabSeparatedLine(in, fields)) {
        for (const std::string& field : fields) {
            int row = 0;
            int column = 0;
            if (ParseWellName(field, row, column))
                plates.AddWell(fields.front(), "", row, field);
        }
    }
    int maxRow = 0;
    int maxColumn = 0;
    plates.GetMaxWellPosition(maxRow, maxColumn);
    return 0;
}
