#include "core/helpers/NumericHelpers.h"

#include <algorithm>

namespace {

constexpr int kNoSpread = 0x7FFFFFFF;
constexpr uint32_t kLargestPrime32 = 4294967291u;

bool HasSmallOddFactor(uint64_t x)
{
    if (x > 3 && x % 3 == 0)
        return true;
    for (uint64_t c = 3; x >= 9 && c * c <= x; c += 2)
        if (x % c == 0)
            return true;
    return false;
}

}  // namespace

int ModulusSpread(uint32_t base, uint32_t m, int count)
{
    if (m < 1)
        return kNoSpread;
    uint64_t result = kNoSpread;
    uint64_t v = 1;
    for (int k = 1; k <= count; ++k) {
        // Reducing v as we go gives the same remainders as the full power,
        // and v x base stays below 2^64.
        v = v * base % m;
        result = std::min({result, v, m - v});
    }
    return static_cast<int>(result);
}

uint32_t NextPrime(uint32_t n)
{
    // 64-bit so that the search past the largest 32-bit candidates ends.
    for (uint64_t x = (n % 2 == 1) ? n : uint64_t{n} + 1; x <= UINT32_MAX; x += 2) {
        if (HasSmallOddFactor(x))
            continue;
        if (ModulusSpread(256, static_cast<uint32_t>(x), 4) > 40)
            return static_cast<uint32_t>(x);
    }
    return kLargestPrime32;
}

int32_t NextRandom(int32_t& state)
{
    // 0xB5262C85 = 2^32 - 0x4AD9D37B; unsigned arithmetic wraps as the
    // generator needs, where signed overflow would be undefined.
    state = static_cast<int32_t>(static_cast<uint32_t>(state) * 0xB5262C85u + 1u);
    return state;
}
