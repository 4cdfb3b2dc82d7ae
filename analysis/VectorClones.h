#pragma once

// TQ_VECTOR_CLONES before a function with plain element-wise loops builds it
// for the baseline instruction set and for AVX2 (16 lanes of 16 bits and a
// native unsigned 16-bit minimum and maximum, which the baseline lacks); the
// loader picks the one the processor runs. Both give the same values, since
// the loops compute exact integers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TQ_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TQ_VECTOR_CLONES
#endif
