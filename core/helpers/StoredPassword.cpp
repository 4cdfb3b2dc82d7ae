/*
 * Encrypts passwords for storage as Base64 text and reads them back with Blowfish. New texts carry
 * a prefix and a random first block, with the chaining done here block by block; texts without the
 * prefix take the legacy path, which hands the whole buffer to the cipher. Decryption chooses the
 * path by the prefix alone. An empty password is stored as the empty text, and undecodable input
 * also decrypts to the empty text, so callers cannot tell the two apart.
 */
#include "core/helpers/StoredPassword.h"

#include "core/helpers/Base64.h"
#include "core/helpers/BlowfishCipher.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include <sys/random.h>

namespace {

// Pads the legacy form only; the salted form pads with the padding length itself.
constexpr uint8_t kPadByte = 0x19;
constexpr size_t kMaxKeyBytes = 56;
constexpr size_t kBlock = 8;
// Marks the salted form; '$' is outside the Base64 alphabet of the legacy form.
constexpr std::string_view kSaltedPrefix = "tq2$";

// Overwrites a buffer that held the password before it is given back.
void Wipe(std::vector<uint8_t>& bytes)
{
    // Volatile keeps the compiler from dropping writes to memory that is about to be freed.
    volatile uint8_t* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

// Random bytes from the kernel (the random device only should it fail).
void FillRandom(std::span<uint8_t> bytes)
{
    size_t done = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from `done`.
    while (done < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            std::random_device device;
            for (; done < bytes.size(); ++done)
                bytes[done] = static_cast<uint8_t>(device());
        }
    }
}

// The password up to its first zero byte.
std::string UpToZero(const std::vector<uint8_t>& bytes, size_t begin, size_t end)
{
    size_t stop = begin;
    while (stop < end && bytes[stop] != 0)
        ++stop;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                       bytes.begin() + static_cast<std::ptrdiff_t>(stop));
}

std::string DecryptSalted(std::string_view body, std::string_view key)
{
    if (!IsBase64Text(body))
        return {};
    std::vector<uint8_t> buffer = Base64Decode(body);
    // The smallest valid text holds the random block and one enciphered block, 16 bytes.
    if (buffer.size() < 2 * kBlock || buffer.size() % kBlock != 0)
        return {};
    BlowfishCipher cipher;
    cipher.SetKey(std::string(key).c_str());
    uint8_t chain[kBlock];
    std::copy_n(buffer.begin(), kBlock, chain);
    for (size_t at = kBlock; at < buffer.size(); at += kBlock) {
        uint8_t enciphered[kBlock];
        // Deciphering works in place, yet the next block needs this block's enciphered bytes, so
        // they are saved first.
        std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(at), kBlock, enciphered);
        cipher.Decipher(std::span<uint8_t>(buffer.data() + at, kBlock));
        for (size_t i = 0; i < kBlock; ++i)
            buffer[at + i] ^= chain[i];
        std::copy_n(enciphered, kBlock, chain);
    }
    const uint8_t pad = buffer.back();
    bool padded = pad >= 1 && pad <= kBlock;
    // All `pad` final bytes must equal `pad`. A wrong key or damaged text usually fails here and
    // gives the empty text.
    for (size_t i = 1; padded && i <= pad; ++i)
        padded = buffer[buffer.size() - i] == pad;
    // Starts after the random block, which is never part of the password.
    std::string password = padded ? UpToZero(buffer, kBlock, buffer.size() - pad) : std::string();
    Wipe(buffer);
    return password;
}

}  // namespace

std::string StoredPasswordKeyOrDefault(std::string_view configured)
{
    // Blowfish takes keys of at most 56 bytes, and the key is passed on as a C string, so a zero
    // byte would cut it short. Such keys are replaced, not shortened.
    if (configured.empty() || configured.size() > kMaxKeyBytes || configured.find('\0') != std::string_view::npos)
        return std::string(kDefaultStoredPasswordKey);
    return std::string(configured);
}

std::string EncryptStoredPassword(std::string_view password, std::string_view key)
{
    if (password.empty())
        return {};
    // The random first block chains into every later one.
    std::vector<uint8_t> buffer(kBlock);
    FillRandom(buffer);
    buffer.insert(buffer.end(), password.begin(), password.end());
    // Ranges from 1 to 8, so padding is always present: "abc" gets five bytes of 5, and an
    // eight-character password gets a whole block of 8.
    const auto pad = static_cast<uint8_t>(kBlock - password.size() % kBlock);
    buffer.insert(buffer.end(), pad, pad);
    BlowfishCipher cipher;
    cipher.SetKey(std::string(key).c_str());
    // Goes forwards and mixes before enciphering, because each block needs the finished previous
    // one. The random block at the front stays unenciphered, since DecryptSalted needs it to start
    // the chain.
    for (size_t at = kBlock; at < buffer.size(); at += kBlock) {
        for (size_t i = 0; i < kBlock; ++i)
            buffer[at + i] ^= buffer[at - kBlock + i];
        cipher.Encipher(std::span<uint8_t>(buffer.data() + at, kBlock));
    }
    std::string stored = std::string(kSaltedPrefix) + Base64Encode(buffer);
    Wipe(buffer);
    return stored;
}

std::string EncryptLegacyStoredPassword(std::string_view password, std::string_view key)
{
    if (password.empty())
        return {};
    std::vector<uint8_t> buffer(password.begin(), password.end());
    // "abc" gains five pad bytes; a length already divisible by 8 gains none.
    while (buffer.size() % 8 != 0)
        buffer.push_back(kPadByte);
    BlowfishCipher cipher;
    cipher.SetKey(std::string(key).c_str());
    cipher.Encipher(buffer);
    std::string stored = Base64Encode(buffer);
    Wipe(buffer);
    return stored;
}

std::string EncryptStoredPassword(std::string_view password)
{
    return EncryptStoredPassword(password, kDefaultStoredPasswordKey);
}

std::string DecryptStoredPassword(std::string_view stored, std::string_view key)
{
    if (stored.starts_with(kSaltedPrefix))
        return DecryptSalted(stored.substr(kSaltedPrefix.size()), key);
    // The legacy form. Base64Decode would read outside characters as zero
    // bits; such a text was never written by this program, and deciphering
    // it would only give a garbage password.
    if (stored.empty() || !IsBase64Text(stored))
        return {};
    std::vector<uint8_t> buffer = Base64Decode(stored);
    // The cipher works on whole 8-byte blocks, so any other length cannot be a complete stored
    // text.
    if (buffer.size() % 8 != 0)
        return {};
    BlowfishCipher cipher;
    cipher.SetKey(std::string(key).c_str());
    cipher.Decipher(buffer);
    size_t n = buffer.size();
    // Removes the whole run of trailing pad bytes, since this form does not record how many were
    // added.
    while (n > 0 && buffer[n - 1] == kPadByte)
        --n;
    std::string password = UpToZero(buffer, 0, n);
    Wipe(buffer);
    return password;
}

std::string DecryptStoredPassword(std::string_view stored)
{
    return DecryptStoredPassword(stored, kDefaultStoredPasswordKey);
}
