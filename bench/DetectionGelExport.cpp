// Writes the generated gels of the detection benchmark for side-by-side
// comparisons with other detectors (bench/compare/): for each size the
// prepared gel as a 16-bit binary PGM, its true spots, and this program's
// active spots with the time the detection took (all threads, after the
// preparation). The detection runs twice and the second run is timed, as
// the scripts time a peer's second call: the first starts the worker
// threads and faults in the code and the memory, which a program that
// detects gel after gel pays once. The first run's time is printed too.
// Usage: detection_gels FOLDER [SIZE ...], SIZE one of 1, 7, 28
// (megapixels; all three when none is given).

#include "analysis/SpotDetection.h"

#include "tests/analysis/DetectionGels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct GelSize {
    int megapixels, rows, columns, spots;
};
// The sizes and spot counts of bench/DetectionBench.cpp.
constexpr GelSize kSizes[] = {{1, 1024, 1024, 500}, {7, 2304, 3072, 2000}, {28, 4608, 6144, 5000}};
constexpr double kNoise = 20.0;

bool WritePgm(const std::filesystem::path& path, const Image16& image)
{
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << image.width << " " << image.height << "\n65535\n";
    std::vector<char> row(static_cast<std::size_t>(image.width) * 2);
    for (int r = 0; r < image.height; ++r) {
        const uint16_t* pixels = image.RowAt(r);
        for (int c = 0; c < image.width; ++c) {  // PGM samples are big-endian
            row[static_cast<std::size_t>(2 * c)] = static_cast<char>(pixels[c] >> 8);
            row[static_cast<std::size_t>(2 * c + 1)] = static_cast<char>(pixels[c] & 0xFF);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

bool Export(const std::filesystem::path& folder, const GelSize& size)
{
    const std::string stem = "gel-" + std::to_string(size.megapixels) + "mp";
    const synthgel::Gel gel = detectiongels::CrowdedGel(size.rows, size.columns, size.spots, kNoise,
                                                        static_cast<uint64_t>(11 + (&size - kSizes)));
    if (gel.image.IsEmpty() || !WritePgm(folder / (stem + ".pgm"), gel.image))
        return false;
    std::ofstream truth(folder / (stem + "-truth.csv"));
    truth << "x,y,sigma_x,sigma_y,amplitude\n";
    for (const synthgel::Spot& s : gel.truth)
        truth << s.x << "," << s.y << "," << s.sigmaX << "," << s.sigmaY << "," << s.amplitude << "\n";
    DetailedSpotList spots;
    double firstMs = 0;
    double ms = 0;
    for (double* time : {&firstMs, &ms}) {
        spots.clear();
        const auto start = std::chrono::steady_clock::now();
        RunSpotDetection(DetectionParameters(), nullptr, gel.image, nullptr, nullptr, spots);
        *time = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::ofstream found(folder / (stem + "-ours.csv"));
    found << "x,y\n";
    for (const auto& spot : spots)
        if (spot->active)
            found << spot->x << "," << spot->y << "\n";
    std::ofstream(folder / (stem + "-ours-ms.txt")) << ms << "\n";
    std::printf("%s: %dx%d, %zu true spots, noise %.0f, detected in %.0f ms (the first run %.0f ms)\n", stem.c_str(),
                size.columns, size.rows, gel.truth.size(), kNoise, ms, firstMs);
    return static_cast<bool>(truth) && static_cast<bool>(found);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [1|7|28 ...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::vector<int> wanted;
    for (int i = 2; i < argc; ++i)
        wanted.push_back(std::atoi(argv[i]));
    for (const GelSize& size : kSizes) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), size.megapixels) == wanted.end())
            continue;
        if (!Export(folder, size)) {
            std::fprintf(stderr, "could not write the %d MP gel to %s\n", size.megapixels, folder.c_str());
            return 1;
        }
    }
    return 0;
}
