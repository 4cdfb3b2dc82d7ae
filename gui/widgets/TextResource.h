#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text resources of the program (the quick-help page and the like). Each has
// a name ("T_QHELP") and a file name ("quickhelp.html"). A file of that name
// in one of the resource folders beside the installed program replaces the
// copy compiled into the program, so that a page can be mended without a
// rebuild.
struct EmbeddedResource {
    const char* name;
    const char* fileName;
    const unsigned char* data;
    std::size_t size;
};

// The compiled-in table (generated at build time).
extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;

// The folders searched for resource files: "resources" beside the program,
// then "../share/tessarune/resources" above it.
std::vector<std::filesystem::path> DefaultResourceFolders();

// The text of the named resource, from the first folder that holds its file,
// else the compiled-in copy; nullopt for an unknown name.
std::optional<std::string> LoadTextResource(std::string_view name);
std::optional<std::string> LoadTextResource(std::string_view name,
                                            const std::vector<std::filesystem::path>& folders);
