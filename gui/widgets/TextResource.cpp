#include "gui/widgets/TextResource.h"

#include "gui/widgets/TextFiles.h"

#include <wx/stdpaths.h>

namespace {

const EmbeddedResource* FindEmbedded(std::string_view name)
{
    for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        if (name == kEmbeddedResources[i].name)
            return &kEmbeddedResources[i];
    }
    return nullptr;
}

// A resource file is read whole; a page that large would be a mistake.
constexpr std::size_t kMaxResourceBytes = 16u << 20;

}  // namespace

std::vector<std::filesystem::path> DefaultResourceFolders()
{
    const std::filesystem::path program(wxStandardPaths::Get().GetExecutablePath().utf8_string());
    const std::filesystem::path dir = program.parent_path();
    return {dir / "resources", dir.parent_path() / "share" / "tessarune" / "resources"};
}

std::optional<std::string> LoadTextResource(std::string_view name)
{
    return LoadTextResource(name, DefaultResourceFolders());
}

std::optional<std::string> LoadTextResource(std::string_view name,
                                            const std::vector<std::filesystem::path>& folders)
{
    // Only names of the table are resources; the file name comes from the
    // table, never from the caller, so no path can leave the folders.
    const EmbeddedResource* resource = FindEmbedded(name);
    if (!resource)
        return std::nullopt;
    for (const std::filesystem::path& folder : folders) {
        if (auto text = ReadTextFile(folder / resource->fileName, kMaxResourceBytes))
            return text;
    }
    return std::string(reinterpret_cast<const char*>(resource->data), resource->size);
}
