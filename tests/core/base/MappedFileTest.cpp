/*
 * Takes MappedFile through Open, SetRange, Map, Unmap and Close on small temporary files. SetRange
 * names an offset and a length, and Map returns a pointer already moved to that offset. Failures
 * are checked through the returned false or null and through the text caught from the log sink.
 */
#include "core/base/Log.h"
#include "core/base/MappedFile.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the log while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The sink holds a pointer to this object, so a capture must stay where it was built.
        old_ = SetLogSink([this](LogLevel, const std::string& text) { lines.push_back(text); });
    }
    // Runs before the members are destroyed, so the sink is gone before the lines it writes to.
    ~LogCapture() { SetLogSink(old_); }
    std::vector<std::string> lines;

private:
    LogSink old_;
};

// Byte i holds i modulo 256, so a value read back tells its offset: byte 149 is 149, byte 256 is 0
// again.
std::string Bytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i & 0xFF);
    return s;
}

TEST(MappedFile, MapReturnsTheViewPlusTheOffset)
{
    testenv::TempDir dir;
    const auto path = dir.WriteFile("img.raw", Bytes(300));
    MappedFile file;
    ASSERT_TRUE(file.Open(path.string()));
    file.SetRange(100, 50);
    const uint8_t* p = file.Map();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[49], 149);
    file.Unmap();
    file.Close();
}

TEST(MappedFile, SecondMapWarnsAndReturnsTheSameAddress)
{
    testenv::TempDir dir;
    const auto path = dir.WriteFile("img.raw", Bytes(300));
    MappedFile file;
    ASSERT_TRUE(file.Open(path.string()));
    file.SetRange(100, 50);
    const uint8_t* first = file.Map();
    // Starts after the first Map, so only the second call can add lines.
    LogCapture log;
    EXPECT_EQ(file.Map(), first);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Map file already exists (path='" + path.string() + "')!");

    // A range beyond what is mapped is refused instead of pointing past the view.
    file.SetRange(200, 100);
    // Bytes 200 to 299 exist in the file, but the view still held was made for 100 to 149.
    EXPECT_EQ(file.Map(), nullptr);
}

TEST(MappedFile, MissingFileGivesTheOpenMessage)
{
    testenv::TempDir dir;
    // The percent signs show that the path is logged as it stands and not used as a format.
    const std::string path = (dir / "no %s %n such.raw").string();
    LogCapture log;
    MappedFile file;
    EXPECT_FALSE(file.Open(path));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Cannot create file for '" + path + "'");
    EXPECT_EQ(file.Map(), nullptr);
}

TEST(MappedFile, ZeroLengthFileMapsToAnEmptyView)
{
    testenv::TempDir dir;
    const auto path = dir.WriteFile("empty.raw", "");
    MappedFile file;
    ASSERT_TRUE(file.Open(path.string()));
    file.SetRange(0, 0);
    // Null means failure, so an empty view needs some other pointer, through which nothing may be
    // read.
    EXPECT_NE(file.Map(), nullptr);
    file.Unmap();
}

TEST(MappedFile, RangePastTheEndOfTheFileIsRefused)
{
    testenv::TempDir dir;
    const auto path = dir.WriteFile("short.raw", Bytes(10));
    LogCapture log;
    MappedFile file;
    ASSERT_TRUE(file.Open(path.string()));
    // 8 + 4 = 12 goes past the 10 bytes of the file.
    file.SetRange(8, 4);
    EXPECT_EQ(file.Map(), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    // Only the start is compared, because the error that follows depends on the system.
    EXPECT_EQ(log.lines[0].rfind("Cannot create map file view for '" + path.string() + "', error ", 0), 0u);
}

TEST(MappedFile, UnmapWithoutAViewWarns)
{
    LogCapture log;
    MappedFile file;
    file.Unmap();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Cannot unmap a previously unmapped file again (path='').");
}

TEST(MappedFile, CloseKeepsAnExistingViewReadable)
{
    testenv::TempDir dir;
    const auto path = dir.WriteFile("img.raw", Bytes(64));
    MappedFile file;
    ASSERT_TRUE(file.Open(path.string()));
    file.SetRange(0, 64);
    const uint8_t* p = file.Map();
    // Closes the file with the view still in place, so the read of byte 63 below relies on the
    // view alone.
    file.Close();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[63], 63);
}

}  // namespace
