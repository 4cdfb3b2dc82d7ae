// Any bytes given to one of the common image decoders end in an image or
// false. TQ_FUZZ_DECODER names the decoder (imagedecode::DecodePng, ...);
// each decoder is its own target so that its corpus stays its own format.

#include "bench/fuzz/FuzzFile.h"
#include "core/base/Image16.h"
#include "core/image/ImageDecoders.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxFuzzInputBytes)
        return -1;
    Image16 image;
    CommonImageRefusal refusal;
    // Decoded or refused, both are answers; only a crash is a finding.
    static_cast<void>(imagedecode::TQ_FUZZ_DECODER(std::span<const uint8_t>(data, size), image, refusal));
    return 0;
}
