// Any bytes given as a keys file end in "File corrupted or empty." or keys
// merged into the registry of the fuzz database (conflicts merged too),
// never in a crash; the registry then writes its keys file again.

#include "bench/fuzz/FuzzCore.h"
#include "bench/fuzz/FuzzFile.h"
#include "bench/fuzz/FuzzMetadata.h"
#include "model/metadata/MetadataKeyImport.h"
#include "model/metadata/MetadataKeyText.h"
#include "model/metadata/MetadataRegistry.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxFuzzInputBytes)
        return -1;
    Core* core = FuzzDatabaseCore();
    if (core == nullptr)
        return 0;
    InstallFuzzMetadata(*core);
    MetadataKeyLists lists;
    if (!LoadKeysCsvFile(WriteFuzzInput(data, size, ".csv"), lists))
        return 0;
    bool anyKey = false;
    for (const auto& list : lists)
        anyKey = anyKey || !list.empty();
    if (!anyKey)
        return 0;
    static_cast<void>(ImportMetadataKeys(lists, false, false));  // an input only has to end cleanly
    GetMetadataRegistry().SaveKeysCsv(FuzzFolder() / "saved-keys.csv");
    return 0;
}
