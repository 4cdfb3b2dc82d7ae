/*
 * Checks that stored passwords read back under the right key and that unusable texts give an empty
 * password. Two stored forms exist: the legacy one, plain Base64 of the enciphered blocks, and the
 * salted one, which starts with tq2$ and carries a random block before the password.
 * EncryptStoredPassword writes the salted form, while DecryptStoredPassword reads both, so the
 * tests pass texts of either form to the same function. Both work in blocks of 8 bytes, which
 * explains the lengths expected here.
 */
#include "core/helpers/Base64.h"
#include "core/helpers/StoredPassword.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StoredPassword, DefaultKeyIsThirtyNineLowerCaseLetters)
{
    EXPECT_EQ(kDefaultStoredPasswordKey.size(), 39u);
    for (char c : kDefaultStoredPasswordKey)
        EXPECT_TRUE(c >= 'a' && c <= 'z') << c;
}

TEST(StoredPassword, EmptyPasswordAndEmptyTextMapToEachOther)
{
    EXPECT_EQ(EncryptStoredPassword(""), "");
    EXPECT_EQ(DecryptStoredPassword(""), "");
}

// The legacy form of older settings: still read.
std::string Legacy(const std::string& password)
{
    // Names the default key outright, so that DecryptStoredPassword, called without a key, can
    // read the result.
    return EncryptLegacyStoredPassword(password, kDefaultStoredPasswordKey);
}

TEST(StoredPassword, LegacyStoredLengthFollowsThePaddedBlockCount)
{
    struct Row {
        const char* name;
        size_t minLength, maxLength;
        size_t storedChars;
        const char* tail;   // how the text ends
    };
    // Base64 turns 3 bytes into 4 characters: 8 bytes give 12 with one fill character, 16 give 24
    // with two, and 24 give 32 with none.
    const Row rows[] = {
        {"1 to 8 bytes", 1, 8, 12, "="},
        {"9 to 16 bytes", 9, 16, 24, "=="},
        {"17 to 24 bytes", 17, 24, 32, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (size_t n = row.minLength; n <= row.maxLength; ++n) {
            // The letters run from b to y, so no password here ends in the pad byte 0x19, which
            // would be dropped on reading.
            const std::string password(n, static_cast<char>('a' + n));
            const std::string stored = Legacy(password);
            ASSERT_EQ(stored.size(), row.storedChars) << n;
            const std::string tail = row.tail;
            EXPECT_EQ(stored.substr(stored.size() - tail.size()), tail);
            // The character before the tail is no fill, so the tail is complete and not just the
            // end of a longer run.
            EXPECT_NE(stored[stored.size() - tail.size() - 1], '=');
            // Rounds up to whole blocks: 8 bytes stay 8 and 9 become 16. The legacy form adds no
            // block when the length already fits.
            EXPECT_EQ(Base64Decode(stored).size(), (n + 7) / 8 * 8);
            EXPECT_EQ(DecryptStoredPassword(stored), password);
        }
    }
}

TEST(StoredPassword, RoundTripsPasswordsOfManyKinds)
{
    // The list has passwords shorter than a block, exactly one block long and many blocks long, as
    // well as bytes above 0x7F.
    const std::string passwords[] = {
        "x", "secret", "exactly8", "a password with spaces", "p\xC3\xA4ssw\xC3\xB6rt", "~!@#$%^&*()_+{}|:\"<>?",
        std::string(100, 'z'),
    };
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        EXPECT_EQ(DecryptStoredPassword(EncryptStoredPassword(password)), password);
        EXPECT_EQ(DecryptStoredPassword(EncryptStoredPassword(password, "otherkey"), "otherkey"), password);
    }
}

TEST(StoredPassword, TheLegacyFormGaveTheSameTextForTheSamePasswordAndASharedStartForSharedBlocks)
{
    EXPECT_EQ(Legacy("repeatable"), Legacy("repeatable"));
    // 8 equal bytes = one equal block = 64 equal bits = 10 equal characters.
    const std::string a = Legacy("commonpfAAAA");
    const std::string b = Legacy("commonpfBBBBBBBB");
    EXPECT_EQ(a.substr(0, 10), b.substr(0, 10));
    EXPECT_NE(a, b);
}

// Stored passwords used to be enciphered without salt: the same password
// always gave the same text, and shared blocks a shared start. Each text now
// has random bytes of its own and still reads back.
TEST(StoredPassword, EachStoredTextHasRandomBytesOfItsOwnAndReadsBack)
{
    const std::string first = EncryptStoredPassword("repeatable");
    const std::string second = EncryptStoredPassword("repeatable");
    EXPECT_NE(first, second);
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(first.rfind("tq2$", 0), 0u);
    EXPECT_EQ(DecryptStoredPassword(first), "repeatable");
    EXPECT_EQ(DecryptStoredPassword(second), "repeatable");
    // Chained from the random block: a shared first block shows nothing.
    const std::string a = EncryptStoredPassword("commonpfAAAA");
    const std::string b = EncryptStoredPassword("commonpfAAAA");
    // After the 4 characters of the mark, 12 Base64 characters cover 9 bytes: the random block and
    // one byte of the next.
    EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
    for (size_t n = 1; n <= 24; ++n) {
        SCOPED_TRACE(n);
        const std::string password(n, static_cast<char>('a' + n));
        const std::string stored = EncryptStoredPassword(password);
        // The random block, then the password padded with 1 to 8 bytes.
        EXPECT_EQ(Base64Decode(stored.substr(4)).size(), 8 + (n / 8 + 1) * 8);
        EXPECT_EQ(DecryptStoredPassword(stored), password);
        EXPECT_NE(DecryptStoredPassword(stored, "otherkey"), password);
    }
    // A password of older settings still reads, also one that ends in 0x19.
    EXPECT_EQ(DecryptStoredPassword(Legacy("old secret")), "old secret");
    // The legacy form would drop this last byte as padding; the salted form keeps it.
    EXPECT_EQ(DecryptStoredPassword(EncryptStoredPassword("abc\x19")), "abc\x19");
}

TEST(StoredPassword, DamagedSaltedTextsGiveNoPassword)
{
    const std::string stored = EncryptStoredPassword("secret");
    std::string flipped = stored;  // a character of the last block
    // The fifth character from the end lies before the last Base64 group, so all six of its bits
    // count. In the last group, A and B could differ only in bits that are not used. Choosing by
    // the present character makes sure that it changes.
    flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == 'A' ? 'B' : 'A';
    // Each row fails on length or alphabet. In the last one 20 Base64 characters remain, which is
    // 15 bytes and no whole number of blocks.
    const std::string rows[] = {
        "tq2$",                              // nothing after the mark
        "tq2$QUJDREVGRw==",                  // 7 bytes
        "tq2$QUJDREVGR0g=",                  // one block: only the random bytes
        "tq2$" + std::string(21, '*'),       // not Base64
        stored.substr(0, stored.size() - 4), // a block short
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(DecryptStoredPassword(row), "");
    }
    // Only a difference is required here, not an empty result, since this text still has a valid
    // length and alphabet.
    EXPECT_NE(DecryptStoredPassword(flipped), "secret");
}

TEST(StoredPassword, TextWrittenUnderAnotherKeyDoesNotReadBack)
{
    const std::string stored = EncryptStoredPassword("secret", "firstkey");
    EXPECT_NE(stored, EncryptStoredPassword("secret", "secondkey"));
    EXPECT_NE(DecryptStoredPassword(stored, "secondkey"), "secret");
    EXPECT_EQ(DecryptStoredPassword(stored, "firstkey"), "secret");
}

TEST(StoredPassword, TextWhoseFinalEqualsSignIsMissingReadsBackTheSame)
{
    const std::string stored = Legacy("pw");
    ASSERT_EQ(stored.size(), 12u);
    ASSERT_EQ(stored.back(), '=');
    // Only the fill character is cut, so the 11 characters left still hold all 8 bytes.
    EXPECT_EQ(DecryptStoredPassword(stored.substr(0, 11)), "pw");
}

TEST(StoredPassword, UnusableTextsGiveTheEmptyPassword)
{
    struct Row {
        const char* name;
        std::string stored;
    };
    // None of these has the tq2$ mark, so they are not salted texts. Decoded lengths of 12, 1 and
    // 7 bytes are no multiple of the block size.
    const Row rows[] = {
        {"decodes to 12 bytes", std::string(16, 'Q')},
        {"decodes to 1 byte", "QQ=="},
        {"decodes to 7 bytes", "QUJDREVGRw=="},
        {"only '='", "===="},
        {"not Base64, 12 bytes long", "!!!!@@@@####$$$$"},
        // Outside characters would decode as zero bits to one whole block;
        // a text that is not Base64 is refused instead of giving a garbage
        // password.
        {"not Base64, one block long", "***********"},
        {"one character outside the alphabet", "QUJDREVGR*g="},
        {"line break inside", "QUJD\nREVGRw=="},
        {"text after the fill", "QUJDREVGRw=x"},
        {"three fill characters", "QUJDREVGR==="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecryptStoredPassword(row.stored), "");
    }
}

TEST(StoredPassword, TrailingPadBytesOfALegacyPasswordAreDropped)
{
    // Legacy padding is a run of 0x19 with no length stored, so such bytes at the end of a
    // password cannot be told from padding. In the second row the ninth byte goes and the first
    // block stays; in the third nothing is left.
    EXPECT_EQ(DecryptStoredPassword(Legacy("abc\x19\x19")), "abc");
    EXPECT_EQ(DecryptStoredPassword(Legacy("12345678\x19")), "12345678");
    EXPECT_EQ(DecryptStoredPassword(Legacy("\x19\x19")), "");
}

TEST(StoredPassword, PasswordEndsAtTheFirstZeroByte)
{
    // The length 5 is given because a string made from the bare literal would already stop at the
    // zero byte.
    EXPECT_EQ(DecryptStoredPassword(EncryptStoredPassword(std::string("ab\0cd", 5))), "ab");
    EXPECT_EQ(DecryptStoredPassword(Legacy(std::string("ab\0cd", 5))), "ab");
}

TEST(StoredPassword, KeySettingFallsBackToTheDefaultWhenUnusable)
{
    // A usable key has 1 to 56 bytes and no zero byte; 56 is still accepted and 57 is not.
    EXPECT_EQ(StoredPasswordKeyOrDefault(""), kDefaultStoredPasswordKey);
    EXPECT_EQ(StoredPasswordKeyOrDefault(std::string(57, 'k')), kDefaultStoredPasswordKey);
    EXPECT_EQ(StoredPasswordKeyOrDefault(std::string("ab\0c", 4)), kDefaultStoredPasswordKey);
    EXPECT_EQ(StoredPasswordKeyOrDefault("sitekey"), "sitekey");
    EXPECT_EQ(StoredPasswordKeyOrDefault(std::string(56, 'k')), std::string(56, 'k'));
}

TEST(StoredPassword, DefaultOverloadsUseTheDefaultKey)
{
    // The key is left out once on writing and once on reading, so both defaults are compared with
    // the named key.
    EXPECT_EQ(DecryptStoredPassword(EncryptStoredPassword("secret"), kDefaultStoredPasswordKey), "secret");
    EXPECT_EQ(DecryptStoredPassword(EncryptStoredPassword("secret", kDefaultStoredPasswordKey)), "secret");
}

}  // namespace
