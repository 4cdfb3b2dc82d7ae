#pragma once

#include <string>
#include <string_view>

// The form in which a password is remembered in the settings ("DB
// password", "ProteinScape PW"): "tq2$" and the Base64 text of 8 random bytes
// followed by the password's bytes, padded to a multiple of 8 with n bytes
// of value n (1 to 8), enciphered with Blowfish in cipher-block-chaining
// mode (little-endian halves) under the password key, the random bytes
// being the first block's chaining value. Each stored text has random bytes
// of its own, so equal passwords give different texts and nothing about a
// password shows in the text but a bound on its length. This keeps the
// password off the screen and out of casual reading; the settings file is
// the user's alone (mode 0600). It is not protection against someone who
// has the program and the file.
//
// Settings of older versions hold the legacy form, which is still read: the
// password's bytes padded with 0x19 to a multiple of 8, enciphered in
// electronic-codebook mode, as Base64 text (4 x ceil(8 x ceil(n / 8) / 3)
// characters for n bytes, without salt, so that equal passwords gave equal
// texts). "$" is outside the Base64 alphabet, so the two never mix.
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

// The stored text of `password`, with random bytes of its own; the empty
// text for an empty password.
std::string EncryptStoredPassword(std::string_view password, std::string_view key);
std::string EncryptStoredPassword(std::string_view password);

// The legacy stored text of `password` (no salt, no chaining), as older
// versions wrote it; the empty text for an empty password. Only for reading
// tests and migration checks: nothing writes this form any more.
std::string EncryptLegacyStoredPassword(std::string_view password, std::string_view key);

// The password of a stored text of either form. Never fails: the empty
// text, a text that is not Base64 (IsBase64Text) after its prefix, one that
// decodes to a length that is not a multiple of 8 (or, salted, to less than
// two blocks or to padding that is not the form's) and one that deciphers to
// nothing give the empty password; a damaged text or another key gives a
// wrong one (or none). In the legacy form every trailing 0x19 byte is
// dropped. The password ends at the first zero byte.
std::string DecryptStoredPassword(std::string_view stored, std::string_view key);
std::string DecryptStoredPassword(std::string_view stored);
