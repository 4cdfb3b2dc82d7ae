/*
 * Checks the prime search, the measure it is judged by and the random sequence. ModulusSpread
 * gives the least distance of the powers base^1 to base^count from a multiple of m, and the primes
 * NextPrime returns for ordinary inputs must keep that distance above 40 for base 256.
 */
#include "core/helpers/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Trial division up to the square root. The 64-bit type keeps c * c from overflowing for the
// 32-bit values tested here.
bool IsPrime(uint64_t x)
{
    if (x < 2)
        return false;
    for (uint64_t c = 2; c * c <= x; ++c)
        if (x % c == 0)
            return false;
    return true;
}

TEST(NextPrime, GivesTheTabledBucketCounts)
{
    struct Row {
        uint32_t n;
        uint32_t prime;
    };
    // Inputs below 193 all give 193. For 256 the result is 313, although 257 is the next prime,
    // because primes with a small spread are passed over.
    const Row rows[] = {
        {0, 193},      {1, 193},      {2, 193},      {81, 193},     {192, 193},     {193, 193},
        {194, 197},    {256, 313},    {257, 313},    {500, 503},    {1000, 1009},   {1024, 1031},
        {4096, 4111},  {10000, 10007}, {65536, 65579},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(NextPrime(row.n), row.prime);
    }
}

TEST(NextPrime, ResultIsAPrimeAtLeastNWithAWideSpread)
{
    for (uint32_t n = 0; n < 20000; n += 97) {
        SCOPED_TRACE(n);
        const uint32_t p = NextPrime(n);
        EXPECT_GE(p, n);
        EXPECT_TRUE(IsPrime(p));
        EXPECT_GT(ModulusSpread(256, p, 4), 40);
    }
}

TEST(NextPrime, SkipsPrimesNextToPowersOf256)
{
    // 256 is 257 - 1, and 256 squared is 65537 - 1, so each modulus has a power at distance 1.
    EXPECT_LE(ModulusSpread(256, 257, 4), 40);
    EXPECT_LE(ModulusSpread(256, 65537, 4), 40);
    EXPECT_NE(NextPrime(257), 257u);
    EXPECT_NE(NextPrime(65537), 65537u);
}

TEST(NextPrime, LargestInputsEndWithA32BitPrime)
{
    // 4294967291 is the largest 32-bit prime. The two larger inputs have no 32-bit prime above
    // them, so only primality is checked, not p >= n.
    for (uint32_t n : {4294967291u, 4294967294u, 4294967295u}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(IsPrime(NextPrime(n)));
    }
}

TEST(ModulusSpread, MeasuresTheDistanceOfPowersFromMultiples)
{
    struct Row {
        const char* name;
        uint32_t base, m;
        int count;
        int spread;
    };
    // With no powers, or a modulus of 0, there is nothing to measure and the largest int is
    // returned.
    const Row rows[] = {
        {"m = 1", 256, 1, 4, 0},
        {"no powers", 256, 1009, 0, 0x7FFFFFFF},
        {"m of 0", 256, 0, 4, 0x7FFFFFFF},
        {"257, where 256 is -1", 256, 257, 4, 1},
        {"small odd modulus", 256, 7, 4, 1},   // 256^k mod 7: 4, 2, 1, 4
        {"1009", 256, 1009, 4, 49},            // 256, 960, 573, 383: 1009 - 960 is least
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ModulusSpread(row.base, row.m, row.count), row.spread);
    }
}

TEST(ModulusSpread, LongRunsOfPowersStayInRange)
{
    // 256^12 would overflow 64 bits unreduced; the sanitizers watch this.
    const int spread = ModulusSpread(256, 4294967291u, 12);
    EXPECT_GE(spread, 0);
    // No number is further from a multiple of m than half of m, here (4294967291 - 1) / 2 =
    // 2147483645.
    EXPECT_LE(spread, 2147483645);
}

TEST(NextRandom, FollowsTheGeneratorsSequence)
{
    int32_t state = 0;
    EXPECT_EQ(NextRandom(state), 1);
    EXPECT_EQ(state, 1);

    state = 255;
    const uint32_t expected[] = {0x7106587Cu, 0x9DE9486Du, 0xF3D35CA2u, 0x4AC6F82Bu};
    for (uint32_t value : expected) {
        const int32_t next = NextRandom(state);
        EXPECT_EQ(static_cast<uint32_t>(next), value);
        EXPECT_EQ(static_cast<uint32_t>(state), value);
    }
}

TEST(NextRandom, EqualsOneMinusStateTimesTheMultiplier)
{
    int32_t state = -123456789;
    for (int i = 0; i < 100; ++i) {
        const uint32_t before = static_cast<uint32_t>(state);
        NextRandom(state);
        // Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined. State 0
        // gives 1, as above.
        EXPECT_EQ(static_cast<uint32_t>(state), 1u - before * 0x4AD9D37Bu);
    }
}

}  // namespace
