#include "tests/support/ScanFileWriter.h"

namespace testscan {

namespace {

void Put(std::string& out, uint64_t value, int bytes, bool bigEndian)
{
    for (int i = 0; i < bytes; ++i) {
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

}  // namespace

std::string HeaderField(const std::string& text, std::size_t width)
{
    std::string field = text.substr(0, width - 1);
    field.resize(width, ' ');
    field[width - 2] = '\r';
    field[width - 1] = '\n';
    return field;
}

ScanFileWriter& ScanFileWriter::AddBlock(uint16_t type, uint32_t id, std::string data, uint16_t byteOrder,
                                         std::array<uint32_t, 4> spare)
{
    blocks_.push_back({type, id, std::move(data), byteOrder, spare});
    return *this;
}

std::vector<ScanFileWriter::Entry> ScanFileWriter::Entries() const
{
    const std::size_t n = blocks_.size();
    const std::size_t slots = 1 + n + static_cast<std::size_t>(extraSlots_);
    std::vector<Entry> table(slots);
    // slotOf[k]: the table slot of the k-th block in file order.
    std::vector<uint16_t> slotOf(n);
    for (std::size_t k = 0; k < n; ++k)
        slotOf[k] = static_cast<uint16_t>(reverse_ ? n - k : k + 1);
    uint32_t offset = static_cast<uint32_t>(TableOffset() + slots * EntrySize());
    for (std::size_t k = 0; k < n; ++k) {
        Entry& e = table[slotOf[k]];
        e.type = blocks_[k].type;
        e.byteOrder = blocks_[k].byteOrder ? blocks_[k].byteOrder : (motorola_ ? 2 : 1);
        e.id = blocks_[k].id;
        e.offset = offset;
        e.size = static_cast<uint32_t>(blocks_[k].data.size());
        e.prev = slotOf[(k + n - 1) % n];
        e.next = slotOf[(k + 1) % n];
        if (v21_)
            e.spare = blocks_[k].spare;
        offset += e.size;
    }
    if (n > 0) {
        table[0].next = slotOf[0];
        table[0].prev = slotOf[n - 1];
    }
    table[0].size = offset;
    if (edit_)
        edit_(table);
    return table;
}

std::string ScanFileWriter::Bytes() const
{
    std::string out;
    out += "\xAF\xAF";
    out += HeaderField(!signature_.empty() ? signature_
                       : v21_              ? "Stable File V2.1(CFR)"
                                           : "Stable File Version 2.0",
                       26);
    out += HeaderField(status_, 4);
    out += HeaderField(!orderText_.empty() ? orderText_ : motorola_ ? "Motorola Format" : "Intel Format", 24);
    out += HeaderField(description_, 80);
    const std::vector<Entry> table = Entries();
    Put(out, hasCountOverride_ ? countOverride_ : table.size(), 4, motorola_);
    for (const Entry& e : table) {
        Put(out, e.type, 2, motorola_);
        Put(out, e.byteOrder, 2, motorola_);
        Put(out, e.id, 4, motorola_);
        Put(out, e.offset, 4, motorola_);
        Put(out, e.size, 4, motorola_);
        Put(out, e.prev, 2, motorola_);
        Put(out, e.next, 2, motorola_);
        if (v21_)
            for (uint32_t s : e.spare)
                Put(out, s, 4, motorola_);
    }
    for (const Block& b : blocks_)
        out += b.data;
    return out;
}

std::string FlipByte(std::string bytes, std::size_t offset, uint8_t mask)
{
    if (offset < bytes.size())
        bytes[offset] = static_cast<char>(static_cast<uint8_t>(bytes[offset]) ^ mask);
    return bytes;
}

std::string ShrinkBy(std::string bytes, std::size_t count)
{
    bytes.resize(count < bytes.size() ? bytes.size() - count : 0);
    return bytes;
}

void PutU32At(std::string& bytes, std::size_t offset, uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xFF);
    }
}

uint32_t GetU32At(const std::string& bytes, std::size_t offset, bool bigEndian)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
        v |= static_cast<uint32_t>(b) << (bigEndian ? 8 * (3 - i) : 8 * i);
    }
    return v;
}

}  // namespace testscan
