/*
 * Checks the Base64 encoder, decoder and text check against fixed tables and by round trips. The
 * decoder and the text check are tested apart because they differ in strictness: the decoder
 * returns bytes even for text that the check refuses.
 */
#include "core/helpers/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

TEST(Base64, EncodesTheRfc4648Vectors)
{
    struct Row {
        const char* plain;
        const char* encoded;
    };
    // Lengths 0 to 6 cover a last group of one, two and three bytes, so both fill forms and the
    // unfilled form appear.
    const Row rows[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.plain);
        EXPECT_EQ(Base64Encode(Bytes(row.plain)), row.encoded);
        EXPECT_EQ(Base64Decode(row.encoded), Bytes(row.plain));
    }
}

TEST(Base64, EncodeReplacesWhatTheOutputHeld)
{
    std::string out = "old text";
    Base64Encode(out, Bytes("foo"));
    EXPECT_EQ(out, "Zm9v");
    // Empty input must still clear the string, or the previous result would remain.
    Base64Encode(out, {});
    EXPECT_EQ(out, "");
}

TEST(Base64, EveryByteValueRoundTrips)
{
    std::vector<uint8_t> all(256);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(255 - i);
    // The lengths 0, 37, 74 up to 222 leave remainders 0, 1 and 2 when divided by 3. For 37 bytes
    // the text has 39 / 3 * 4 = 52 characters.
    for (size_t n = 0; n <= all.size(); n += 37) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> part(all.begin(), all.begin() + static_cast<long>(n));
        const std::string text = Base64Encode(part);
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_TRUE(IsBase64Text(text));
        EXPECT_EQ(Base64Decode(text), part);
    }
    // These bits split into 62, 63 and 60, which reach the two alphabet characters that are
    // neither letters nor digits.
    EXPECT_EQ(Base64Encode(std::vector<uint8_t>{0xFB, 0xFF}), "+/8=");
}

TEST(Base64, DecodingIsLenient)
{
    struct Row {
        const char* name;
        std::string text;
        std::vector<uint8_t> bytes;
    };
    // A last group of k characters yields k - 1 bytes, so one character yields none. In "Zm\n9v"
    // the line break takes a place as six zero bits: 25, 38, 0, 61 become 66 60 3D, and the lone v
    // is dropped.
    const Row rows[] = {
        {"missing final fill", "Zm8", Bytes("fo")},
        {"missing double fill", "Zg", Bytes("f")},
        {"stops at the first fill", "Zg==Zm9v", Bytes("f")},
        {"fill at the start", "=Zm9v", {}},
        {"outside characters count as zero bits", "Z*==", {0x64}},
        {"whole text outside the alphabet", "****", {0, 0, 0}},
        {"line break counts as a character", "Zm\n9v", {0x66, 0x60, 0x3D}},
        {"a single character gives nothing", "Z", {}},
        {"five characters give three bytes", "Zm9vY", Bytes("foo")},
        {"empty", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Base64Decode(row.text), row.bytes);
    }
}

TEST(Base64, IsBase64TextAcceptsOnlyWhatTheEncoderWrites)
{
    struct Row {
        const char* text;
        bool valid;
    };
    // Fill may be left out, as in "Zg", but a third fill character or a letter after fill is
    // refused. So are white space, the URL alphabet's - and _, and bytes above 127.
    const Row rows[] = {
        {"", true},          {"Zm9v", true},     {"Zg==", true},   {"Zg", true},     {"Zm8=", true},
        {"+/8=", true},      {"Zg===", false},   {"Zg=a", false},  {"Z g=", false},  {"Zm9v\n", false},
        {"Zm-v", false},     {"Zm_v", false},    {"\xC3\xA4", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IsBase64Text(row.text), row.valid);
    }
}

}  // namespace
