#pragma once

#include <cstdint>

// Small numeric helpers of the model: bucket counts of its integer hash
// tables and the step of the image analysis's random generator.

// How far the powers base^1 .. base^count stay from multiples of m: the least
// of (base^k mod m) and m - (base^k mod m) over k, or 0x7FFFFFFF when
// count < 1 or m < 1. A bucket count m with a small spread would gather keys
// that differ by powers of 256 (bytes of a packed key) into few buckets.
int ModulusSpread(uint32_t base, uint32_t m, int count);

// The bucket count for a hash table of about n entries: the first odd x >= n
// that is prime and whose ModulusSpread(256, x, 4) is above 40. Never less
// than 193; NextPrime(1000) is 1009. Should no such x fit in 32 bits, the
// largest 32-bit prime, 4294967291.
uint32_t NextPrime(uint32_t n);

// One step of the linear congruential generator state = 1 - state x
// 0x4AD9D37B (mod 2^32), of full period 2^32: stores the new state in
// `state` and returns it.
int32_t NextRandom(int32_t& state);
