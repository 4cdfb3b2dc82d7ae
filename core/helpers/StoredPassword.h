#pragma once

#include <string>
#include <string_view>

// The form in which the database password is remembered in the settings
// ("DB password"): the password's bytes padded with 0x19 to a multiple of 8,
// enciphered with Blowfish in electronic-codebook mode (little-endian halves)
// under the password key, as Base64 text. A password of n bytes becomes
// 4 x ceil(8 x ceil(n / 8) / 3) characters: 12 for 1-8 bytes, 24 for 9-16,
// 32 for 17-24. There is no salt and no chaining, so equal passwords give
// equal texts: this keeps the password off the screen and out of casual
// reading, it is not protection against someone who has the program.
//
// The key is one text for the whole installation. A stored text reads back
// correctly only under the key it was written with.

// The installation's default password key (39 lower-case letters). Changing
// it makes every remembered password unreadable.
inline constexpr std::string_view kDefaultStoredPasswordKey = "tqzmvkrelbhonwsaydgcpufjixqtorelnvkabsm";

// Setting that may override the default key for an installation.
inline constexpr std::string_view kStoredPasswordKeySetting = "DB password key";

// The key to use given the value read from kStoredPasswordKeySetting: that
// value when it is 1 to 56 bytes without a zero byte (the lengths Blowfish
// takes), the default key otherwise (also when the setting is absent/empty).
std::string StoredPasswordKeyOrDefault(std::string_view configured);

// The stored text of `password`; the empty text for an empty password.
std::string EncryptStoredPassword(std::string_view password, std::string_view key);
std::string EncryptStoredPassword(std::string_view password);

// The password of a stored text. Never fails: the empty text, a text that is
// not Base64 (IsBase64Text), one that decodes to a length that is not a
// multiple of 8 and one that deciphers to nothing give the empty password; a
// damaged text or another key gives a wrong one. Every trailing 0x19 byte is dropped, and the password ends at
// the first zero byte.
std::string DecryptStoredPassword(std::string_view stored, std::string_view key);
std::string DecryptStoredPassword(std::string_view stored);
