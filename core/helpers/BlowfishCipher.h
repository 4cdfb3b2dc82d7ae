#pragma once

#include <array>
#include <cstdint>
#include <span>

// BlowfishCipher: the published Blowfish block cipher (64-bit blocks, 16
// rounds), used only to encipher the remembered database password.
//
// The object holds, in this order, the P-array (18 words) and the four S-boxes
// (4 x 256 words, S1 to S4 one after the other). Reset loads their initial
// values, the hexadecimal digits of pi's fractional part; SetKey runs the key
// schedule over them. The destructor resets the tables again, so no
// key-dependent word stays in memory that is given back.
//
// Encipher/Decipher work in electronic-codebook mode, 8 bytes at a time, and
// read each block as two 32-bit halves in little-endian byte order (bytes 0-3
// the left half with byte 0 least significant, bytes 4-7 the right half), as
// the stored password format requires. The published test vectors give the
// halves big-endian; EncipherBlock on those words reproduces them.
class BlowfishCipher {
public:
    static constexpr int kRounds = 16;

    BlowfishCipher() { Reset(); }
    ~BlowfishCipher();

    BlowfishCipher(const BlowfishCipher&) = default;
    BlowfishCipher& operator=(const BlowfishCipher&) = default;

    // Loads the initial tables.
    void Reset();

    // Reset, then the key schedule with `key` when it is neither null nor
    // empty. `key` is zero-terminated; bytes after the 72nd have no effect
    // (the published cipher allows keys up to 56 bytes).
    void SetKey(const char* key);
    // The same with a key of raw bytes, which may hold zero bytes.
    void SetKey(std::span<const uint8_t> key);

    // The key schedule over the current tables, the key repeated as often as
    // needed; an empty key changes nothing.
    void ExpandKey(const char* key);
    void ExpandKey(std::span<const uint8_t> key);

    void EncipherBlock(uint32_t& left, uint32_t& right) const;
    void DecipherBlock(uint32_t& left, uint32_t& right) const;

    // Work on `bytes` in place, block by block from the start. A length that
    // is not a multiple of 8 leaves the bytes unchanged.
    void Encipher(std::span<uint8_t> bytes) const;
    void Decipher(std::span<uint8_t> bytes) const;

    const std::array<uint32_t, 18>& PArray() const { return p_; }
    const std::array<uint32_t, 4 * 256>& SBoxes() const { return s_; }

private:
    uint32_t F(uint32_t x) const;

    std::array<uint32_t, 18> p_;
    std::array<uint32_t, 4 * 256> s_;
};
