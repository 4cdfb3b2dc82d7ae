/*
 * Damages a small container in a systematic way and runs the usual reader calls on the result.
 * Fixture builds the bytes, a test cuts or changes them at each position in turn, and Exercise
 * opens the file, walks its blocks, reads and maps them, and closes it. Library exceptions are
 * swallowed there; another kind of exception, a crash or a sanitizer report would end the test.
 */
#include "scanfile/CMVSFile.h"

#include "scanfile/CMVException.h"
#include "tests/scanfile/CapturedLog.h"
#include "tests/support/ScanFileWriter.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

using testscan::ScanFileWriter;

namespace {

// A small scan-file-like container with every kind of block.
std::string Fixture(bool motorola)
{
    ScanFileWriter w;
    w.Motorola(motorola).Status("RS").Description("Marvello Scan File - ID 7");
    w.AddBlock(128, 0, std::string(24, 'd')).AddFree(16).AddBlock(129, 0, std::string(32, 'h'));
    w.AddBlock(130, 0, std::string(12, 'p')).AddFree(8);
    return w.Bytes();
}

// Everything a reader may do with a file; a damaged file must end in a
// library exception, never a crash or a sanitizer report.
void Exercise(const std::filesystem::path& p, int mode)
{
    try {
        auto file = sf_open(p.c_str(), mode, false);
        // The steps have their own try blocks, so a broken ring does not keep the blocks from
        // being read and mapped.
        try {
            file->BlocksInFileOrder();
        } catch (const CMVException&) {
        }
        for (uint16_t type : {128, 129, 130}) {
            try {
                auto handle = file->OpenBlock(type, 0, false);
                std::vector<uint8_t> bytes(handle->size);
                sf_read_block(*handle, bytes.data(), bytes.size());
                file->ReleaseBlock(std::move(handle), false);
                const SFBlockEntry* e = file->FindBlock(type, 0);
                // The sum is made in 64 bits, because a damaged offset and size can exceed 32 bits
                // together.
                const uint8_t* base = file->MapView(static_cast<uint64_t>(e->offset) + e->size);
                // Touches the last mapped byte, where a mapping that is too short would fail. The
                // volatile keeps the read from being optimised away.
                volatile uint8_t last = e->size ? base[e->offset + e->size - 1] : 0;
                (void)last;
                sf_unmap_view(base);
            } catch (const CMVException&) {
            }
        }
        file->Close();
    } catch (const CMVException&) {
    }
}

}  // namespace

TEST(CMVSFileSweep, EveryTruncationEndsInACleanError)
{
    testenv::TempDir dir;
    CapturedLog quiet;
    for (bool motorola : {false, true}) {
        const std::string bytes = Fixture(motorola);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(n);
            const auto p = dir.WriteFile("t.1sc", bytes.substr(0, n));
            Exercise(p, CMVSFile::kModeRead);
        }
    }
}

TEST(CMVSFileSweep, EveryFlippedByteEndsInACleanError)
{
    testenv::TempDir dir;
    CapturedLog quiet;
    for (bool motorola : {false, true}) {
        const std::string bytes = Fixture(motorola);
        for (std::size_t off = 0; off < bytes.size(); ++off) {
            SCOPED_TRACE(off);
            const auto p = dir.WriteFile("f.1sc", testscan::FlipByte(bytes, off));
            Exercise(p, CMVSFile::kModeRead);
        }
    }
}

TEST(CMVSFileSweep, UpdateModeOnDamagedTablesEndsInACleanError)
{
    // Compaction moves and cuts data; a damaged table must not lead it astray.
    testenv::TempDir dir;
    CapturedLog quiet;
    const std::string bytes = Fixture(false);
    // The block count takes bytes 136 to 139. Behind it stand 6 entries of 36 bytes: entry 0,
    // three blocks and two free blocks.
    const std::size_t tableEnd = 140 + 6 * 36;
    for (std::size_t off = 136; off < tableEnd; ++off) {
        // The masks change the lowest bit, the highest bit or the whole byte, giving small, large
        // and complete changes of a table field.
        for (uint8_t mask : {0x01, 0x80, 0xFF}) {
            SCOPED_TRACE(off);
            const auto p = dir.WriteFile("u.1sc", testscan::FlipByte(bytes, off, mask));
            Exercise(p, CMVSFile::kModeUpdate);
        }
    }
}
