/*
 * Checks the Blowfish cipher at two levels: single blocks passed as two 32-bit halves, and byte
 * buffers enciphered in place. Published vectors in hexadecimal are turned into bytes and then
 * into big-endian words for the block tests; the buffer test reverses each half first, because
 * that interface uses the other byte order. Further tests compare the P-array and S-boxes directly
 * to show what setting a key, passing no key and destroying the cipher do to them.
 */
#include "core/helpers/BlowfishCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Takes two digits per byte, so "F9AD" gives F9 and AD. A single digit left at the end is ignored,
// and std::stoul throws if a pair does not start with a hexadecimal digit.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Needs four bytes from the given position on; there is no range check. The bytes 01 23 45 67 give
// 0x01234567. Widening to uint32_t before the shift keeps a high first byte out of an int's sign
// bit.
uint32_t BigEndianWord(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// One row of the table, each field 16 hexadecimal digits for 8 bytes.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's published Blowfish test vectors (ECB, 8-byte keys).
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The same set's key-length vectors: plain text FEDCBA9876543210 under the
// first 1 to 24 bytes of one key, so keys of every length and keys that the
// schedule repeats are covered.
const char kLongKey[] = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
// Entry n - 1 belongs to a key of n bytes, so the order of the entries matters.
const char* const kKeyLengthCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
    "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
    "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
    "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
    "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// Runs one vector in both directions with a fresh cipher. The halves are changed in place, so
// deciphering starts from the cipher text just produced and must return to the plain text.
void ExpectVector(const std::vector<uint8_t>& key, const std::string& plainHex, const std::string& cipherHex)
{
    const std::vector<uint8_t> plain = FromHex(plainHex);
    const std::vector<uint8_t> expected = FromHex(cipherHex);
    BlowfishCipher cipher;
    cipher.SetKey(key);

    uint32_t left = BigEndianWord(plain, 0), right = BigEndianWord(plain, 4);
    cipher.EncipherBlock(left, right);
    EXPECT_EQ(left, BigEndianWord(expected, 0));
    EXPECT_EQ(right, BigEndianWord(expected, 4));
    cipher.DecipherBlock(left, right);
    EXPECT_EQ(left, BigEndianWord(plain, 0));
    EXPECT_EQ(right, BigEndianWord(plain, 4));
}

// Reverses the bytes within each 4-byte half: the published vectors are
// big-endian, the byte interface reads halves little-endian.
std::vector<uint8_t> SwapHalves(std::vector<uint8_t> b)
{
    // Turns 01 23 45 67 into 67 45 23 01. Applying it twice restores the input, so the same helper
    // serves plain and cipher text; a tail shorter than four bytes stays as it is.
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
        std::swap(b[i], b[i + 3]);
        std::swap(b[i + 1], b[i + 2]);
    }
    return b;
}

TEST(BlowfishCipher, EncipherBlockReproducesThePublishedVectors)
{
    for (const Vector& v : kEcbVectors) {
        SCOPED_TRACE(std::string(v.key) + " / " + v.plain);
        ExpectVector(FromHex(v.key), v.plain, v.cipher);
    }
}

TEST(BlowfishCipher, KeysOfOneToTwentyFourBytesReproduceThePublishedVectors)
{
    const std::vector<uint8_t> longKey = FromHex(kLongKey);
    // The length runs from 1 to 24 along with the table; the first round uses the single byte F0
    // as its key.
    for (size_t n = 1; n <= std::size(kKeyLengthCiphers); ++n) {
        SCOPED_TRACE("key length " + std::to_string(n));
        ExpectVector({longKey.begin(), longKey.begin() + static_cast<long>(n)}, "FEDCBA9876543210",
                     kKeyLengthCiphers[n - 1]);
    }
}

// The tables are compared instead of cipher text, so a difference in any entry shows. The 39
// characters are not a multiple of four, so a key word also spans the point where the schedule
// starts the key again.
TEST(BlowfishCipher, TextKeyEqualsTheSameBytesAsRawKey)
{
    BlowfishCipher fromText, fromBytes;
    fromText.SetKey("abcdefghijklmnopqrstuvwxyzabcdefghijklm");
    const std::string key = "abcdefghijklmnopqrstuvwxyzabcdefghijklm";
    fromBytes.SetKey(std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
    EXPECT_EQ(fromText.PArray(), fromBytes.PArray());
    EXPECT_EQ(fromText.SBoxes(), fromBytes.SBoxes());
}

TEST(BlowfishCipher, EncipherReadsHalvesLittleEndian)
{
    const Vector& v = kEcbVectors[6];   // FEDCBA9876543210 / 0123456789ABCDEF
    BlowfishCipher cipher;
    cipher.SetKey(FromHex(v.key));

    std::vector<uint8_t> asPublished = FromHex(v.plain);
    cipher.Encipher(asPublished);
    // Without the swap the result must differ from the published one; this shows that the byte
    // order matters for this vector and that the match below is no accident.
    EXPECT_NE(asPublished, FromHex(v.cipher));

    std::vector<uint8_t> swapped = SwapHalves(FromHex(v.plain));
    cipher.Encipher(swapped);
    // Both sides need the swap, since the halves are read and written in the same byte order.
    EXPECT_EQ(swapped, SwapHalves(FromHex(v.cipher)));
    cipher.Decipher(swapped);
    EXPECT_EQ(swapped, SwapHalves(FromHex(v.plain)));
}

// Equal blocks must give equal cipher text, which chaining would prevent. The last check rules out
// a pass by a call that changed nothing.
TEST(BlowfishCipher, EncipherWorksBlockByBlockWithoutChaining)
{
    BlowfishCipher cipher;
    cipher.SetKey("key");
    std::vector<uint8_t> twoEqualBlocks(16, 0x41);
    cipher.Encipher(twoEqualBlocks);
    EXPECT_TRUE(std::equal(twoEqualBlocks.begin(), twoEqualBlocks.begin() + 8, twoEqualBlocks.begin() + 8));
    EXPECT_NE(twoEqualBlocks[0], 0x41);
}

TEST(BlowfishCipher, LengthThatIsNotAMultipleOfEightIsLeftUnchanged)
{
    BlowfishCipher cipher;
    cipher.SetKey("key");
    // Lengths 9 and 15 hold one whole block, yet even that block stays unchanged. Callers must
    // therefore bring the data to a multiple of eight themselves, as nothing is padded or partly
    // enciphered.
    for (size_t length : {1u, 7u, 9u, 15u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(length, 0x5A);
        cipher.Encipher(bytes);
        EXPECT_EQ(bytes, std::vector<uint8_t>(length, 0x5A));
        cipher.Decipher(bytes);
        EXPECT_EQ(bytes, std::vector<uint8_t>(length, 0x5A));
    }
}

TEST(BlowfishCipher, InitialTablesAreTheDigitsOfPi)
{
    // No key is set, so these are the starting values. The four S-boxes lie end to end in one
    // array of 1024 words, hence the steps of 256. First and last entries are checked to catch a
    // table that is shifted or cut short.
    const BlowfishCipher cipher;
    EXPECT_EQ(cipher.PArray().front(), 0x243F6A88u);
    EXPECT_EQ(cipher.PArray()[1], 0x85A308D3u);
    EXPECT_EQ(cipher.PArray().back(), 0x8979FB1Bu);
    EXPECT_EQ(cipher.SBoxes().front(), 0xD1310BA6u);   // S1[0]
    EXPECT_EQ(cipher.SBoxes()[256], 0x4B7A70E9u);      // S2[0]
    EXPECT_EQ(cipher.SBoxes()[512], 0xE93D5A68u);      // S3[0]
    EXPECT_EQ(cipher.SBoxes()[768], 0x3A39CE37u);      // S4[0]
    EXPECT_EQ(cipher.SBoxes().back(), 0x3AC372E6u);    // S4[255]
}

TEST(BlowfishCipher, NullOrEmptyKeyLeavesTheInitialTables)
{
    const BlowfishCipher initial;
    for (const char* key : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(key == nullptr ? "null" : "empty");
        BlowfishCipher cipher;
        // A real key goes in first, so the test shows that a null or empty key resets the tables
        // and does not merely skip the schedule.
        cipher.SetKey("something else first");
        cipher.SetKey(key);
        EXPECT_EQ(cipher.PArray(), initial.PArray());
        EXPECT_EQ(cipher.SBoxes(), initial.SBoxes());
    }
}

TEST(BlowfishCipher, DestroyedCipherLeavesOnlyTheInitialTablesInMemory)
{
    const BlowfishCipher initial;
    // The object is built in a local buffer so that its bytes can be looked at after the explicit
    // destructor call. The buffer does not destroy the object itself, so that call is needed.
    alignas(BlowfishCipher) unsigned char storage[sizeof(BlowfishCipher)];
    auto* cipher = new (storage) BlowfishCipher;
    cipher->SetKey("secret key material");
    // Makes sure the key really changed the bytes; otherwise the comparison after destruction
    // would prove nothing.
    ASSERT_NE(std::memcmp(storage, &initial, sizeof storage), 0);
    cipher->~BlowfishCipher();
    // The comparison covers the whole object, not just the tables. A new member whose bytes differ
    // from those of an unused cipher after destruction would make it fail.
    EXPECT_EQ(std::memcmp(storage, &initial, sizeof storage), 0);
}

}  // namespace
