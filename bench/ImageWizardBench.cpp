// The image loading wizard's search and results over a large scan tree:
// 5,000 files in 200 folders, five group patterns, MFA gel ids. The goal is
// at most 0.5 s for a search followed by the results.

#include "core/base/MapConfigStore.h"
#include "workspace/ImageWizardData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 25;

// The tree, made once: folder NNN holds gelNNNNN_<dye>.png files of one byte.
const fs::path& ScanTree()
{
    static const fs::path root = [] {
        fs::path dir = fs::temp_directory_path() / "tessarune-wizard-bench";
        fs::remove_all(dir);
        const char* const dyes[] = {"Cy2", "Cy3", "Cy5", "Alexa488", "Sypro"};
        int gel = 0;
        for (int f = 0; f < kFolders; ++f) {
            char folder[16];
            std::snprintf(folder, sizeof folder, "run%03d", f);
            fs::create_directories(dir / folder);
            for (int i = 0; i < kFilesPerFolder; ++i, ++gel) {
                char name[48];
                std::snprintf(name, sizeof name, "gel%05d_%s.png", gel / 5, dyes[gel % 5]);
                std::ofstream(dir / folder / name).put('x');
            }
        }
        return dir;
    }();
    return root;
}

void SearchAndResults(benchmark::State& state)
{
    const fs::path& root = ScanTree();
    MapConfigStore config;
    ImageWizardData data({{"IPS", "Treated", "Control", "Extra", "Stain"}, true, 10}, config);
    data.SetImageFolder(root.string());
    data.SetImageType(4);
    data.SetRecursionDepth(-1);
    data.ClearRelations();
    data.SetRelation("Cy2", "IPS");
    data.SetRelation("Cy3", "Treated");
    data.SetRelation("Cy5", "Control");
    data.SetRelation("Alexa[0-9]+", "Extra");
    data.SetRelation("sypro", "Stain");
    data.SetIpsGroup(0, true);
    for (auto _ : state) {
        data.SearchFiles();
        data.ComputeResults();
        benchmark::DoNotOptimize(data.Results().data());
    }
    if (data.Files().size() != static_cast<std::size_t>(kFolders * kFilesPerFolder) ||
        data.Results().size() != data.Files().size())
        state.SkipWithError("the tree was not searched whole");
    state.counters["files"] = static_cast<double>(data.Files().size());
    state.counters["folders"] = kFolders;
    state.counters["patterns"] = 5;
    state.counters["results"] = static_cast<double>(data.Results().size());
}
BENCHMARK(SearchAndResults)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
