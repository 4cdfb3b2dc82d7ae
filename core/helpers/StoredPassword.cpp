#include "core/helpers/StoredPassword.h"

#include "core/helpers/Base64.h"
#include "core/helpers/BlowfishCipher.h"

#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kPadByte = 0x19;
constexpr size_t kMaxKeyBytes = 56;

// Overwrites a buffer that held the password before it is given back.
void Wipe(std::vector<uint8_t>& bytes)
{
    volatile uint8_t* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

}  // namespace

std::string StoredPasswordKeyOrDefault(std::string_view configured)
{
    if (configured.empty() || configured.size() > kMaxKeyBytes || configured.find('\0') != std::string_view::npos)
        return std::string(kDefaultStoredPasswordKey);
    return std::string(configured);
}

std::string EncryptStoredPassword(std::string_view password, std::string_view key)
{
    if (password.empty())
        return {};
    std::vector<uint8_t> buffer(password.begin(), password.end());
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
    // Base64Decode would read outside characters as zero bits; such a text
    // was not written by EncryptStoredPassword, and deciphering it would
    // only give a garbage password.
    if (stored.empty() || !IsBase64Text(stored))
        return {};
    std::vector<uint8_t> buffer = Base64Decode(stored);
    if (buffer.size() % 8 != 0)
        return {};
    BlowfishCipher cipher;
    cipher.SetKey(std::string(key).c_str());
    cipher.Decipher(buffer);
    size_t n = buffer.size();
    while (n > 0 && buffer[n - 1] == kPadByte)
        --n;
    size_t end = 0;
    while (end < n && buffer[end] != 0)
        ++end;
    std::string password(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(end));
    Wipe(buffer);
    return password;
}

std::string DecryptStoredPassword(std::string_view stored)
{
    return DecryptStoredPassword(stored, kDefaultStoredPasswordKey);
}
