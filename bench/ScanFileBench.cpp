// Speed of the scanner-file readers on a 7 MP 16-bit synthetic gel: the
// TIFF-family reader against libtiff reading the same file in the same run,
// and the scan-file reader with raw and calibrated pixels. Each reports the
// pixel bytes read per second (MB/s).

#include "core/base/Image16.h"
#include "scanfile/ScanFileImport.h"

#include "tests/support/ScanFileWriter.h"
#include "tests/support/SegmentWriter.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A 300 dpi scan of a 22 x 19 cm gel.
constexpr int kRows = 2304;
// With kRows this gives 2304 x 3072 = 7,077,888 pixels, and the fixture, the byte count and the
// label all derive from the pair.
constexpr int kColumns = 3072;

// The files of one run, written once into a folder of their own and removed
// at exit.
class Fixture {
public:
    // Renders one gel and writes it out three times, so the readers work on the same pixels. The
    // order matters: the folder must exist and gel_ must be filled before WriteTiff and WriteScan
    // run, as both read gel_.
    Fixture()
    {
        // The process id in the name keeps two benchmark runs at the same time from writing to, or
        // removing, each other's files.
        folder_ = std::filesystem::temp_directory_path() / ("tq-bench-scanfile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        synthgel::GelSpec spec;
        spec.rows = kRows;
        spec.columns = kColumns;
        spec.background = 300;
        spec.slopeX = 0.02;
        spec.noiseSigma = 60;
        spec.saturation = 4095;
        spec.seed = 7;
        synthgel::SpotRanges ranges;
        ranges.maxAmplitude = 3000;
        spec.spots = synthgel::RandomSpots(3000, kRows, kColumns, 7, ranges);
        gel_ = synthgel::Render(spec).image;
        WriteTiff();
        // The two scans differ only in file name and quantity units, so a difference in reading
        // time comes from how the reader treats the units.
        raw_ = WriteScan("raw.1sc", 5);
        calibrated_ = WriteScan("calibrated.1sc", 6);
    }
    ~Fixture()
    {
        // The overload with an error code does not throw when a file cannot be removed; an
        // exception leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // A copy would remove the shared folder when it is destroyed, while the other object still
    // names files in it.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    const std::string& Tiff() const { return tiff_; }
    const std::string& RawScan() const { return raw_; }
    const std::string& CalibratedScan() const { return calibrated_; }
    // Two bytes per pixel, without file headers: 2304 x 3072 x 2 = 14,155,776 bytes.
    static int64_t PixelBytes() { return int64_t{kRows} * kColumns * 2; }

private:
    void WriteTiff()
    {
        tiff_ = (folder_ / "gel.tif").string();
        // The "l" asks libtiff for little-endian byte order whatever the host's own order is.
        TIFF* t = TIFFOpen(tiff_.c_str(), "wl");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kColumns);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, kRows);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        // 2304 rows at 16 per strip make 144 full strips, with no short one at the end.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_MAXSAMPLEVALUE, 4095);
        for (int r = 0; r < kRows; ++r)
            TIFFWriteScanline(t, gel_.RowAt(r), static_cast<uint32_t>(r), 0);
        // Closing flushes the last strip and writes the directory; until then the file cannot be
        // read back.
        TIFFClose(t);
    }

    // Builds the scan in memory as three blocks (dictionary, header, pixels), writes it in one go
    // and returns its path. The header takes its sizes from the same constants as the pixel block,
    // so the two agree.
    std::string WriteScan(const std::string& name, int qtyUnits)
    {
        testscan::ScanSpec spec;
        spec.bytesPerPixel = 2;
        spec.nx = kColumns;
        spec.ny = kRows;
        spec.scannerMaxpix = 4095;
        spec.qtyUnits = qtyUnits;
        std::string pixels(static_cast<std::size_t>(PixelBytes()), '\0');
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const uint16_t v = *gel_.PixelAt(r, c);
                // Byte offset of the pixel, row by row without padding: row 1, column 2 is at 2 x
                // (3072 + 2) = 6148.
                const std::size_t at = 2 * (static_cast<std::size_t>(r) * kColumns + static_cast<std::size_t>(c));
                // Low byte first, independent of the host: 4095 (0x0FFF) is stored as 0xFF, 0x0F.
                pixels[at] = static_cast<char>(v & 0xFF);
                pixels[at + 1] = static_cast<char>(v >> 8);
            }
        testscan::ScanFileWriter w;
        w.Description("Marvello Scan File - ID 7");
        w.AddBlock(128, 0, testscan::FileDictionarySegment(spec.layout, false), 1);
        w.AddBlock(129, 0, testscan::ScanHeaderSegment(spec), 1);
        w.AddBlock(130, 0, pixels, 1);
        const std::string path = (folder_ / name).string();
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << w.Bytes();
        return path;
    }

    std::filesystem::path folder_;
    Image16 gel_;
    std::string tiff_, raw_, calibrated_;
};

const Fixture& Files()
{
    // Built on the first call, so a run that selects none of these benchmarks writes no files;
    // destroyed at normal exit, which removes the folder.
    static Fixture fixture;
    return fixture;
}

void Report(benchmark::State& state)
{
    // The library divides this total by the measured time to give the rate, so it must cover all
    // iterations and not just one.
    state.SetBytesProcessed(state.iterations() * Fixture::PixelBytes());
    state.SetLabel(std::to_string(kColumns) + " x " + std::to_string(kRows) + " 16-bit (" +
                   std::to_string(kColumns * kRows / 1000000.0).substr(0, 4) + " MP)");
}

using Reader = bool (*)(const std::string&, Image16&, ImportedImageInfo&);

// Times a reader given as a function pointer. The image and info are new in each pass, so the
// reader cannot profit from a buffer left by the pass before, and allocation is part of the time.
void ReadRepeatedly(benchmark::State& state, Reader read, const std::string& path)
{
    for (auto _ : state) {
        Image16 image;
        ImportedImageInfo info;
        if (!read(path, image, info))
            state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(image.pixels);
    }
    Report(state);
}

void BM_ReadTiffFamilyImage(benchmark::State& state)
{
    ReadRepeatedly(state, &ReadTiffFamilyImage, Files().Tiff());
}
BENCHMARK(BM_ReadTiffFamilyImage)->Unit(benchmark::kMillisecond);

// libtiff reading the same file into a 16-bit image, row by row.
void BM_LibTiffReadScanlines(benchmark::State& state)
{
    const std::string& path = Files().Tiff();
    // The handler is global to libtiff: warnings stay off for the rest of the process.
    TIFFSetWarningHandler(nullptr);
    for (auto _ : state) {
        // Opening, reading the size and allocating the image stay inside the loop, because the
        // reader compared with this one also starts from a bare path.
        TIFF* t = TIFFOpen(path.c_str(), "r");
        // libtiff writes these two fields through untyped pointers, so the variables must be
        // exactly 32 bits wide.
        uint32_t width = 0, rows = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &rows);
        Image16 image(static_cast<int>(rows), static_cast<int>(width));
        for (uint32_t r = 0; r < rows; ++r)
            TIFFReadScanline(t, image.RowAt(static_cast<int>(r)), r, 0);
        TIFFClose(t);
        benchmark::DoNotOptimize(image.pixels);
    }
    Report(state);
}
BENCHMARK(BM_LibTiffReadScanlines)->Unit(benchmark::kMillisecond);

void BM_ReadScanFileImage(benchmark::State& state)
{
    // Files() is evaluated before ReadRepeatedly starts its loop, so making the files is not
    // timed.
    ReadRepeatedly(state, &ReadScanFileImage, state.range(0) ? Files().CalibratedScan() : Files().RawScan());
}
// 0: raw values, 1: through the quantity table.
BENCHMARK(BM_ReadScanFileImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
