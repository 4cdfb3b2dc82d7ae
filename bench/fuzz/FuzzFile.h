#pragma once

// What the fuzz targets share: a private folder per process for the files
// the readers take by path, and the caps that keep each input's work small.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

// Inputs longer than this are skipped: the readers' own limits are far
// above it, and a long input only makes every execution slower.
inline constexpr std::size_t kMaxFuzzInputBytes = std::size_t{1} << 20;

// The folder of this process below the temporary folder, created once and
// removed again when the process ends normally.
inline const std::filesystem::path& FuzzFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder()
            : path(std::filesystem::temp_directory_path() / ("tq-fuzz-" + std::to_string(::getpid())))
        {
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Writes bytes to a file of that name in the process's folder; its path.
inline std::string WriteFuzzFile(const std::string& name, const uint8_t* data, std::size_t size)
{
    const std::string path = (FuzzFolder() / name).string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// The readers take paths: each input goes into one file "input<extension>".
inline std::string WriteFuzzInput(const uint8_t* data, std::size_t size, const char* extension)
{
    return WriteFuzzFile(std::string("input") + extension, data, size);
}
