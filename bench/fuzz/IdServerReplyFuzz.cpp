// Any bytes a server sends as one framed reply end in a document, a refused
// header or a refused document. The first 20 bytes are the length header;
// the rest is parsed and walked as the hits import reads a LIST_SAMPLES
// reply.

#include "bench/fuzz/FuzzFile.h"
#include "export/CMVSocketClient.h"
#include "export/CMVXmlNode.h"
#include "export/IdServerOperations.h"
#include "scanfile/CMVException.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxFuzzInputBytes || size < 20)
        return -1;
    const char* bytes = reinterpret_cast<const char*>(data);
    try {
        ParseLengthHeader(bytes);
    } catch (const CMVException&) {
    }
    try {
        CMVXmlDocument document;
        document.Parse(bytes + 20, size - 20);
        const CMVXmlNode* response = document.FindChild("response");
        const CMVXmlNode* samples = response ? response->FindChild("samples") : nullptr;
        std::vector<const CMVXmlNode*> found;
        if (samples)
            samples->FindChildren("sample", found);
        for (const CMVXmlNode* sample : found) {
            sample->GetAttribute("sample_id");
            sample->GetChildText("status");
            ParseSampleNumber(sample->GetChildText("name"));
            sample->GetChildBool("hit_id");
        }
        document.ToBytes();
    } catch (const CMVException&) {
    }
    return 0;
}
