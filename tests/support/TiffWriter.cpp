/*
 * Builds a TIFF file in memory from tags and pixel strips, including files that break the format's
 * rules. The setters store each tag's values already encoded in the file's byte order, and Image
 * also cuts the pixels into strips. Layout then turns this state into bytes without changing it,
 * so it can run repeatedly. Offsets that depend on the finished size are found that way: a first
 * layout with placeholder offsets gives the size, and a second one writes the real values.
 */
#include "tests/support/TiffWriter.h"

#include <algorithm>

namespace testscan {

// Keeps the low 16 bits of v. 0x0102 becomes the bytes 01 02 in a big-endian file and 02 01 in a
// little-endian one.
std::string TiffWriter::U16(uint32_t v) const
{
    std::string s(2, '\0');
    s[big_ ? 1 : 0] = static_cast<char>(v & 0xFF);
    s[big_ ? 0 : 1] = static_cast<char>((v >> 8) & 0xFF);
    return s;
}

std::string TiffWriter::U32(uint32_t v) const
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[big_ ? 3 - i : i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string TiffWriter::Words(const std::vector<uint32_t>& values) const
{
    std::string s;
    for (uint32_t v : values)
        s += U16(v);
    return s;
}

// The pointer goes into the directory's vector, so it is valid only until a tag is added or
// removed there.
TiffWriter::Tag* TiffWriter::FindTag(uint16_t tag, int ifd)
{
    for (Tag& t : ifds_[ifd])
        if (t.tag == tag)
            return &t;
    return nullptr;
}

void TiffWriter::Set(int ifd, Tag tag)
{
    // Strip offsets set by a test stay as given.
    if (tag.tag == 273 && ifd == 0)
        autoStrips_ = false;
    // Replacing in place keeps the tag's position, and so the order of entries in the file.
    if (Tag* t = FindTag(tag.tag, ifd))
        *t = std::move(tag);
    else
        ifds_[ifd].push_back(std::move(tag));
}

TiffWriter& TiffWriter::Short(uint16_t tag, const std::vector<uint32_t>& values, int ifd)
{
    Set(ifd, Tag{tag, kShort, static_cast<uint32_t>(values.size()), Words(values)});
    return *this;
}

TiffWriter& TiffWriter::Long(uint16_t tag, const std::vector<uint32_t>& values, int ifd)
{
    std::string data;
    for (uint32_t v : values)
        data += U32(v);
    Set(ifd, Tag{tag, kLong, static_cast<uint32_t>(values.size()), data});
    return *this;
}

TiffWriter& TiffWriter::Rational(uint16_t tag, uint32_t numerator, uint32_t denominator, int ifd)
{
    Set(ifd, Tag{tag, kRational, 1, U32(numerator) + U32(denominator)});
    return *this;
}

TiffWriter& TiffWriter::Ascii(uint16_t tag, const std::string& text, int ifd)
{
    // The count includes the NUL: "abc" is stored with count 4.
    Set(ifd, Tag{tag, kAscii, static_cast<uint32_t>(text.size() + 1), text + std::string(1, '\0')});
    return *this;
}

TiffWriter& TiffWriter::Raw(uint16_t tag, uint16_t type, uint32_t count, const std::string& bytes, int ifd)
{
    // Count and bytes are not checked against each other, so an entry can claim more or fewer
    // values than it holds.
    Set(ifd, Tag{tag, type, count, bytes});
    return *this;
}

TiffWriter& TiffWriter::Remove(uint16_t tag, int ifd)
{
    auto& tags = ifds_[ifd];
    tags.erase(std::remove_if(tags.begin(), tags.end(), [&](const Tag& t) { return t.tag == tag; }), tags.end());
    if (tag == 273 && ifd == 0)
        autoStrips_ = false;
    return *this;
}

TiffWriter& TiffWriter::Image(uint32_t width, uint32_t rows, int bits, int samples,
                              const std::vector<uint32_t>& values, uint32_t rowsPerStrip)
{
    if (rowsPerStrip == 0)
        rowsPerStrip = rows;
    const std::size_t perRow = std::size_t{width} * static_cast<std::size_t>(samples);
    strips_.clear();
    std::vector<uint32_t> counts;
    // Five rows at two per strip give strips of 2, 2 and 1 rows. When values runs out early the
    // strips come out shorter, and tag 279 records the bytes they really hold.
    for (uint32_t first = 0; first < rows; first += rowsPerStrip) {
        std::string strip;
        const uint32_t last = std::min(rows, first + rowsPerStrip);
        for (std::size_t i = first * perRow; i < last * perRow && i < values.size(); ++i)
            strip += bits == 16 ? U16(values[i]) : std::string(1, static_cast<char>(values[i] & 0xFF));
        counts.push_back(static_cast<uint32_t>(strip.size()));
        strips_.push_back(strip);
    }
    Short(256, {width});
    Short(257, {rows});
    Short(258, std::vector<uint32_t>(static_cast<std::size_t>(samples), static_cast<uint32_t>(bits)));
    Short(277, {static_cast<uint32_t>(samples)});
    // The zeros hold the tag's place among the entries until Layout fills in the real offsets.
    Long(273, std::vector<uint32_t>(strips_.size(), 0));
    Short(278, {rowsPerStrip});
    Long(279, counts);
    // Must follow the Long call for tag 273, because Set clears the flag for that tag.
    autoStrips_ = true;
    return *this;
}

std::string TiffWriter::MelanieTable(const std::vector<Entry>& entries) const
{
    std::string s = U16(static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries)
        s += U16(e.tag) + U16(e.type) + U32(e.count) + U32(e.value);
    return s;
}

std::string TiffWriter::Layout(uint32_t pointerAt, std::vector<uint32_t>* directoryOffsets, uint32_t stripsAt) const
{
    // A custom header replaces only these four bytes; all later numbers still follow big_.
    std::string out = header_.size() == 4 ? header_ : (big_ ? std::string("MM") : std::string("II")) + U16(42);
    out += U32(0);  // first directory, patched below
    std::vector<uint32_t> stripOffsets;
    uint32_t next = directoryFirst_ ? stripsAt : static_cast<uint32_t>(out.size());
    for (const std::string& s : strips_) {
        stripOffsets.push_back(next);
        next += static_cast<uint32_t>(s.size());
        if (!directoryFirst_)
            out += s;
    }
    auto patch32 = [&](std::size_t at, uint32_t v) { out.replace(at, 4, U32(v)); };
    // Position of the offset field to patch next: first the one in the header at byte 4, later the
    // one that ends the first directory.
    std::size_t nextSlot = 4;
    for (int ifd = 0; ifd < 2; ++ifd) {
        // Works on a copy, so the offsets filled in below do not reach the stored tags.
        std::vector<Tag> tags = ifds_[ifd];
        // An empty directory ends the chain, so a second directory is written only if the first
        // has tags.
        if (tags.empty())
            break;
        if (ifd == 0 && autoStrips_) {
            for (Tag& t : tags) {
                if (t.tag != 273)
                    continue;
                if (pointer_) {
                    t = Tag{273, kLong, 1, U32(pointerAt)};
                } else if (shortStrips_) {
                    t = Tag{273, kShort, 1, U16(stripOffsets.empty() ? 0 : stripOffsets[0])};
                } else {
                    std::string data;
                    for (uint32_t v : stripOffsets)
                        data += U32(v);
                    t = Tag{273, kLong, static_cast<uint32_t>(stripOffsets.size()), data};
                }
            }
        }
        // TIFF wants directories to begin on an even offset.
        if (out.size() % 2)
            out += '\0';
        const uint32_t at = static_cast<uint32_t>(out.size());
        if (directoryOffsets)
            directoryOffsets->push_back(at);
        patch32(nextSlot, at);
        // Directory, then the values that do not fit into four bytes.
        std::size_t dataAt = at + 2 + 12 * tags.size() + 4;
        std::string directory = U16(static_cast<uint32_t>(tags.size()));
        std::string data;
        for (const Tag& t : tags) {
            directory += U16(t.tag) + U16(t.type) + U32(t.count);
            // Values of up to four bytes sit in the entry itself, at its front: a single SHORT is
            // followed by two zero bytes.
            if (t.data.size() <= 4) {
                directory += t.data + std::string(4 - t.data.size(), '\0');
            } else {
                directory += U32(static_cast<uint32_t>(dataAt + data.size()));
                data += t.data;
                // dataAt is even, so padding each odd value keeps the next one on an even offset
                // too.
                if (data.size() % 2)
                    data += '\0';
            }
        }
        // Taken before the zero is appended, so it points at that zero. It stays zero, marking the
        // last directory, unless another pass patches it.
        nextSlot = out.size() + directory.size();
        directory += U32(0);
        out += directory + data;
    }
    if (directoryFirst_) {
        if (out.size() % 2)
            out += '\0';
        for (const std::string& s : strips_)
            out += s;
    }
    if (pointer_)
        out += U32(stripOffsets.empty() ? 0 : stripOffsets[0]);
    return out;
}

// With the directories first, the strips begin where the first layout's size, less the strips and
// the pointer word, ends. A file of 1000 bytes with 600 bytes of strips and a pointer word has
// them at 396.
std::string TiffWriter::LayoutWithStrips(uint32_t pointerAt, std::vector<uint32_t>* directoryOffsets) const
{
    if (!directoryFirst_)
        return Layout(pointerAt, directoryOffsets);
    // The directories' size does not depend on the strips' offsets: one
    // layout finds where the strips start.
    std::size_t strips = 0;
    for (const std::string& s : strips_)
        strips += s.size();
    const std::string first = Layout(pointerAt, nullptr, 0);
    const std::size_t tail = strips + (pointer_ ? 4 : 0);
    return Layout(pointerAt, directoryOffsets, static_cast<uint32_t>(first.size() - tail));
}

std::string TiffWriter::Bytes() const
{
    if (!pointer_)
        return LayoutWithStrips(0, nullptr);
    // The pointer word ends the file; its offset is known after one layout.
    const std::string first = LayoutWithStrips(0, nullptr);
    // The second layout has the same length as the first, since the offset in tag 273 takes four
    // bytes whatever its value.
    return LayoutWithStrips(static_cast<uint32_t>(first.size() - 4), nullptr);
}

uint32_t TiffWriter::DirectoryOffset(int ifd) const
{
    std::vector<uint32_t> offsets;
    // The pointer position may stay 0 here, as it changes no sizes. A directory that is not
    // written gives 0.
    LayoutWithStrips(0, &offsets);
    return ifd < static_cast<int>(offsets.size()) ? offsets[static_cast<std::size_t>(ifd)] : 0;
}

uint32_t TiffWriter::FirstStripOffset() const
{
    if (!directoryFirst_)
        return 8;
    std::size_t strips = 0;
    for (const std::string& s : strips_)
        strips += s.size();
    // Counts back from the end of the file, where the strips are followed only by the pointer word
    // if there is one.
    return static_cast<uint32_t>(Bytes().size() - strips - (pointer_ ? 4 : 0));
}

}  // namespace testscan
