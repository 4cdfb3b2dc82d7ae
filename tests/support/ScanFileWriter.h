#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testscan {

// Writes "Stable File" containers for tests, from the format as documented,
// independently of the library's reader (no shared code), so that a mistake
// in one does not hide in the other.
//
// Blocks are laid out after the table in the order they are added, without
// gaps. Table slots follow the same order unless ReverseSlots() asks for the
// opposite, which makes file order and slot order differ. Entry 0 links to the
// first block and holds the total file size; the blocks form a ring.
//
// Hooks change any field after layout, so tests can damage exactly one thing.
class ScanFileWriter {
public:
    struct Entry {
        uint16_t type = 0;
        uint16_t byteOrder = 0;
        uint32_t id = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
        uint16_t prev = 0;
        uint16_t next = 0;
        std::array<uint32_t, 4> spare{};
    };

    ScanFileWriter& Version21(bool v21) { v21_ = v21; return *this; }
    ScanFileWriter& Motorola(bool motorola) { motorola_ = motorola; return *this; }
    ScanFileWriter& Status(const std::string& twoChars) { status_ = twoChars; return *this; }
    ScanFileWriter& Description(const std::string& text) { description_ = text; return *this; }
    // A user block (or, with type 1, free space) with its data. byteOrder 0
    // means the file's own.
    ScanFileWriter& AddBlock(uint16_t type, uint32_t id, std::string data, uint16_t byteOrder = 0,
                             std::array<uint32_t, 4> spare = {});
    ScanFileWriter& AddFree(uint32_t size) { return AddBlock(1, 0, std::string(size, '\0'), 1); }
    // Unused table slots (type 0) after the block slots.
    ScanFileWriter& ExtraSlots(int count) { extraSlots_ = count; return *this; }
    ScanFileWriter& ReverseSlots(bool reverse) { reverse_ = reverse; return *this; }

    // Hooks applied after layout.
    ScanFileWriter& SignatureText(const std::string& text) { signature_ = text; return *this; }
    ScanFileWriter& OrderText(const std::string& text) { orderText_ = text; return *this; }
    ScanFileWriter& CountOverride(uint32_t count) { countOverride_ = count; hasCountOverride_ = true; return *this; }
    ScanFileWriter& EditEntries(std::function<void(std::vector<Entry>&)> edit) { edit_ = std::move(edit); return *this; }

    // The whole file.
    std::string Bytes() const;
    // The table as laid out (slot 0 included), after EditEntries.
    std::vector<Entry> Entries() const;
    // Size of one table entry in the file.
    std::size_t EntrySize() const { return v21_ ? 36 : 20; }
    std::size_t TableOffset() const { return 140; }

private:
    struct Block {
        uint16_t type;
        uint32_t id;
        std::string data;
        uint16_t byteOrder;
        std::array<uint32_t, 4> spare;
    };

    bool v21_ = true;
    bool motorola_ = false;
    bool reverse_ = false;
    int extraSlots_ = 0;
    std::string status_ = "  ";
    std::string description_;
    std::string signature_;
    std::string orderText_;
    uint32_t countOverride_ = 0;
    bool hasCountOverride_ = false;
    std::vector<Block> blocks_;
    std::function<void(std::vector<Entry>&)> edit_;
};

// A header text field as the format writes it: at most width - 1 characters,
// blank-filled, the last two bytes CR LF.
std::string HeaderField(const std::string& text, std::size_t width);

// Byte damage for sweeps and single-fault tests.
std::string FlipByte(std::string bytes, std::size_t offset, uint8_t mask = 0xFF);
std::string ShrinkBy(std::string bytes, std::size_t count);
void PutU32At(std::string& bytes, std::size_t offset, uint32_t value, bool bigEndian);
uint32_t GetU32At(const std::string& bytes, std::size_t offset, bool bigEndian);

}  // namespace testscan
