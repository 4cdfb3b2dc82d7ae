// Speed of the core's byte-crunching helpers: CRC-32 against zlib's crc32 on
// the same buffer, and how long it takes from opening a large gel image file
// to reading its first byte through MappedFile.

#include "core/helpers/Crc32.h"
#include "core/base/MappedFile.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kCrcBytes = size_t{64} << 20;       // 64 MiB
constexpr uint64_t kMappedBytes = 200'000'000;      // 200 MB

// Built on the first call and kept until exit, so both CRC benchmarks hash the same bytes and the
// filling stays outside their timed loops. The fixed seed makes the bytes repeat from run to run.
const std::string& CrcBuffer()
{
    static const std::string buffer = [] {
        std::string b(kCrcBytes, '\0');
        std::mt19937_64 random(2024);
        // Fills whole 8-byte words only. 64 MiB divides by 8, so no byte is left out; another size
        // would keep up to 7 zero bytes at the end.
        for (size_t i = 0; i + 8 <= b.size(); i += 8) {
            const uint64_t v = random();
            // Shifting stores the low byte first whatever the machine's byte order, so the buffer
            // is the same on every platform.
            for (int k = 0; k < 8; ++k)
                b[i + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
        }
        return b;
    }();
    return buffer;
}

uint32_t ZlibCrc32(std::string_view s)
{
    // crc32_z takes a size_t length where crc32 takes a 32-bit one; 0 is the start value of a new
    // checksum.
    return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

// Call it after the timed loop, when the iteration count is final. The MB/s counter takes the
// bytes of one iteration, as its flag multiplies by the iterations and divides by the time. MB is
// decimal here: 64 MiB counts as 67.1.
void ReportThroughput(benchmark::State& state, uint64_t bytesPerIteration, const std::string& label)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytesPerIteration) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(label);
}

void BM_Crc32OfString(benchmark::State& state)
{
    const std::string& buffer = CrcBuffer();
    // Compared once before timing, so a wrong checksum ends in an error instead of a speed.
    if (Crc32OfString(buffer) != ZlibCrc32(buffer)) {
        state.SkipWithError("Crc32OfString differs from zlib's crc32");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32OfString(buffer));
    ReportThroughput(state, buffer.size(), "64 MiB buffer, slice-by-16");
}
BENCHMARK(BM_Crc32OfString)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32(benchmark::State& state)
{
    const std::string& buffer = CrcBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZlibCrc32(buffer));
    ReportThroughput(state, buffer.size(), std::string("64 MiB buffer, zlib ") + zlibVersion());
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

// A 200 MB file in a temporary folder, written once and removed at exit.
class LargeFile {
public:
    LargeFile()
    {
        folder_ = fs::temp_directory_path() / ("tq-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        path_ = folder_ / "large-gel.raw";
        std::ofstream out(path_, std::ios::binary);
        std::vector<char> chunk(size_t{1} << 20);
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>(i * 31 + 7);
        // The last write is shorter: 190 full chunks make 199,229,440 bytes, which leaves 770,560
        // for the 191st.
        for (uint64_t left = kMappedBytes; left > 0;) {
            const uint64_t n = std::min<uint64_t>(left, chunk.size());
            out.write(chunk.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
        // A failed write leaves the stream in its error state, so this one test after the flush
        // covers every write above.
        ok_ = static_cast<bool>(out.flush());
    }
    ~LargeFile()
    {
        // With an error code remove_all reports a failure without throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // A copy's destructor would delete the folder while the other object still uses it.
    LargeFile(const LargeFile&) = delete;
    LargeFile& operator=(const LargeFile&) = delete;

    bool Ok() const { return ok_; }
    std::string Path() const { return path_.string(); }

private:
    fs::path folder_;
    fs::path path_;
    bool ok_ = false;
};

void BM_MappedFileOpenToFirstByte(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the file is written only once, before the timing.
    static const LargeFile file;
    if (!file.Ok()) {
        state.SkipWithError("cannot write the 200 MB file");
        return;
    }
    for (auto _ : state) {
        MappedFile mapped;
        if (!mapped.Open(file.Path())) {
            state.SkipWithError("cannot open the 200 MB file");
            return;
        }
        mapped.SetRange(0, kMappedBytes);
        const uint8_t* view = mapped.Map();
        if (view == nullptr) {
            state.SkipWithError("cannot map the 200 MB file");
            return;
        }
        // The read makes the system bring in the first page, and must come before Unmap ends the
        // view.
        benchmark::DoNotOptimize(view[0]);
        mapped.Unmap();
        mapped.Close();
    }
    // The rate counts the full 200 MB per iteration though one byte is read, so it reflects the
    // cost of opening and mapping, not of reading the file.
    ReportThroughput(state, kMappedBytes, "200 MB file, whole range mapped, first byte read");
}
BENCHMARK(BM_MappedFileOpenToFirstByte)->Unit(benchmark::kMicrosecond);

}  // namespace
