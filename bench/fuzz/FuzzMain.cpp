// A stand-in for libFuzzer's driver when the compiler has none (GCC): runs
// every file named on the command line, and every file of every folder named
// there, through the target once, so that a corpus and the crashes found
// elsewhere are replayed under the sanitizers. A missing folder counts as
// empty.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

void Replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv)
{
    // Absolute first: a target may change the working folder (the batch
    // target runs inside its own).
    std::vector<std::filesystem::path> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(std::filesystem::absolute(argv[i]));
    std::size_t files = 0;
    for (const std::filesystem::path& arg : args) {
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> paths;
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    paths.push_back(entry.path());
            std::sort(paths.begin(), paths.end());
            for (const auto& path : paths) {
                // The name goes out first, so that a crash shows its file.
                std::fprintf(stderr, "%s\n", path.string().c_str());
                Replay(path);
                ++files;
            }
        } else if (std::filesystem::exists(arg, ec)) {
            std::fprintf(stderr, "%s\n", arg.string().c_str());
            Replay(arg);
            ++files;
        }
    }
    std::printf("replayed %zu files\n", files);
    return 0;
}
