#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

// The readers take paths: each input goes into one file per process.
inline std::string WriteFuzzInput(const uint8_t* data, std::size_t size, const char* extension)
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("tq-fuzz-" + std::to_string(::getpid()) + extension))
                                        .string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}
