#include "core/gel/GelImageStore.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/gel/Gel.h"
#include "core/gel/GelContext.h"
#include "core/gel/GelImageFile.h"

#include <filesystem>

namespace {

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The file name of a stored path, split on both separators (paths of older
// data carry '\').
std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void Warn(Gel& gel, const std::string& text)
{
    if (CoreServices* core = gel.GetCore())
        core->Ask(text, true, false);
}

}  // namespace

// The parts of Gel that its image file reads and writes.
class GelImageFileIo {
public:
    static GelImageAttributes Attributes(const Gel& gel)
    {
        GelImageAttributes a;
        a.modificationTime = gel.modificationTime_;
        a.preparedImage = gel.preparedImage_ ? 1 : 0;
        a.imageMinimum = gel.imageMinimum_;
        a.imageMaximum = gel.imageMaximum_;
        a.physicalWidth = gel.physicalWidth_;
        a.physicalHeight = gel.physicalHeight_;
        return a;
    }

    // After the gel's own file was (re)written: the raw image becomes a view
    // of that file, mapped on the next AcquireImage. Pixels still in use stay
    // until their last user lets go.
    static void AdoptFile(Gel& gel, const std::string& path, uint64_t offset, uint64_t bytes)
    {
        Image16& raw = gel.raw_;
        raw.keep = false;
        gel.mapping_.Close();
        // A file that cannot be opened fails the mapping, which MapRawImage answers.
        static_cast<void>(gel.mapping_.Open(path));
        gel.mapping_.SetRange(offset, bytes);
        if (raw.useCount == 0)
            Reshape(raw, raw.height, raw.width, raw.width);
        // Maps the new range at once; a failure stays the gel's ImageFailure.
        static_cast<void>(gel.AcquireImage());
        gel.ReleaseImage();
    }

    static void ReadFrom(Gel& gel, const std::string& path, GelImageFileContents& c)
    {
        gel.modificationTime_ = c.attributes.modificationTime;
        gel.preparedImage_ = c.attributes.preparedImage != 0;
        if (c.averageGel)
            gel.averageGel_ = *c.averageGel != 0;
        gel.imageMinimum_ = c.attributes.imageMinimum;
        gel.imageMaximum_ = c.attributes.imageMaximum;
        gel.physicalWidth_ = c.attributes.physicalWidth;
        gel.physicalHeight_ = c.attributes.physicalHeight;
        gel.thumbnail_ = std::move(c.thumbnail);
        gel.processedValid_ = false;
        GelInfo& info = gel.InfoRecord();
        if (c.techNotes)
            info.techNotes_ = *c.techNotes;

        Image16& raw = gel.raw_;
        const int32_t users = raw.useCount;
        Reshape(raw, c.rows, c.columns, c.stride);
        raw.useCount = users;
        raw.keep = false;
        // A file that cannot be opened fails the mapping, which MapRawImage answers.
        static_cast<void>(gel.mapping_.Open(path));
        gel.mapping_.SetRange(c.pixelOffset, c.pixelBytes);
        if (c.annotation) {
            // An annotation of an older file: written again in today's form.
            info.SetAnnotation(*c.annotation);
            raw.keep = true;
        }
        // Maps the new range at once; a failure stays the gel's ImageFailure.
        static_cast<void>(gel.AcquireImage());
        gel.ReleaseImage();
    }

    static void CloseMapping(Gel& gel) { gel.mapping_.Close(); }

    static void Forget(Gel& gel)
    {
        Image16& raw = gel.raw_;
        if (gel.id_ == 0 || raw.useCount > 0 || (raw.owned && raw.keep && raw.pixels != nullptr))
            return;
        raw.ReleaseBuffer();
        gel.mapping_.Close();
        gel.processed_.ReleaseBuffer();
        gel.processedValid_ = false;
        gel.thumbnail_.ReleaseBuffer();
        gel.imageMinimum_ = gel.imageMaximum_ = 0;
        gel.loadError_.reset();
    }

    static void ReopenMapping(Gel& gel)
    {
        const std::string path = gel.InfoRecord().FilePath();
        if (FileExists(path))
            // A file that cannot be opened fails the mapping, which MapRawImage answers.
            static_cast<void>(gel.mapping_.Open(path));
    }

private:
    // The image holds no pixels of its own any more, only the shape of the
    // pixels that the mapping will give it.
    static void Reshape(Image16& image, int rows, int width, int stride)
    {
        image.ReleaseBuffer();
        image.height = rows;
        image.width = width;
        image.stride = stride;
    }
};

std::optional<std::string> WriteGelImageFileOfGel(int operation, Gel& gel, std::string* target)
{
    std::string folder;
    if (target != nullptr) {
        folder = FolderOf(*target);
    } else if (GelContext* experiment = gel.Context()) {
        folder = experiment->GelsFolder(true);
    }
    const std::string name = gel.GetName();
    if (name.empty())
        return "cause[#1]: gel name is empty, path='" + (target != nullptr ? *target : std::string("NULL")) + "'";
    // Without a folder the file would land in the file system's root.
    if (folder.empty())
        return "cause[#3]: 'no folder for the gel images', gel path='/" + GelImageFileName(name, operation) + "'";
    // In the gels folder each gel of an operation gets a file of its own,
    // also when several gels have one name; a copy elsewhere keeps the plain
    // name (its writer makes it unique there).
    const std::string path = folder + "/" +
                             (target != nullptr ? GelImageFileName(name, operation)
                                                : FreeGelImageFileName(folder, name, operation));

    Image16 copy;
    {
        GelImageLock lock(gel);
        if (gel.HasLoadError() || !lock.Ok())
            return "cause[#2]: '" + gel.LoadError().value_or("no image") + "', gel path='" + path + "'";
        copy.Assign(gel.RawImage());
    }
    // The gel's own file may be the one replaced.
    GelImageFileIo::CloseMapping(gel);
    uint64_t offset = 0;
    uint64_t bytes = 0;
    const std::optional<std::string> failure =
        WriteGelImageFile(path, GelImageFileIo::Attributes(gel), gel.Thumbnail(), copy, offset, bytes);
    if (failure) {
        GelImageFileIo::ReopenMapping(gel);
        return "cause[#3]: '" + *failure + "', gel path='" + path + "'";
    }
    if (target != nullptr) {
        *target = path;
        // A copy elsewhere; the gel's own file and unsaved pixels stay.
        GelImageFileIo::ReopenMapping(gel);
        return std::nullopt;
    }
    gel.Info().SetFilePath(operation, path);
    GelImageFileIo::AdoptFile(gel, path, offset, bytes);
    return std::nullopt;
}

bool ReadGelImageFileOfGel(Gel& gel)
{
    GelImageFileIo::CloseMapping(gel);
    const std::string path = gel.InfoRecord().FilePath();
    GelImageFileContents contents;
    switch (ReadGelImageFile(path, contents)) {
    case GelImageReadResult::CannotOpen:
        Warn(gel, "Cannot open " + path);
        return false;
    case GelImageReadResult::OtherFormat:
    case GelImageReadResult::Refused:
        return false;
    case GelImageReadResult::Read:
        break;
    }
    GelImageFileIo::ReadFrom(gel, path, contents);
    return true;
}

void ForgetGelImageFile(Gel& gel)
{
    GelImageFileIo::Forget(gel);
}

bool SaveGelImage(int operation, Gel& gel)
{
    const std::optional<std::string> cause = WriteGelImageFileOfGel(operation, gel, nullptr);
    if (cause)
        Warn(gel, "Cannot save gel: " + gel.GetName() + "\n(" + *cause + ")");
    return !cause;
}

int RemoveGelImageFilesOfOperation(const std::string& folder, int operation)
{
    if (folder.empty() || operation < 1)
        return 0;
    int removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // The entry itself, not what a link points to.
        if (!it->is_regular_file(error) || it->is_symlink(error))
            continue;
        if (!IsGelImageFileOfOperation(it->path().filename().string(), operation))
            continue;
        std::error_code gone;
        if (std::filesystem::remove(it->path(), gone))
            ++removed;
    }
    return removed;
}

void LocateGelImage(Gel& gel)
{
    const std::string path = gel.InfoRecord().FilePath();
    if (!FileExists(path)) {
        GelContext* experiment = gel.Context();
        const std::string fileName = FileNameOf(path);
        std::string candidate;
        if (experiment != nullptr)
            candidate = experiment->GelsFolder(false) + "/" + fileName;
        int answer = 0;
        bool asked = false;
        if (!FileExists(candidate)) {
            CoreServices* core = gel.GetCore();
            DatabaseManager* db = core != nullptr ? core->Database() : nullptr;
            const std::string images = db != nullptr && db->IsOpen() ? db->GetDefaultImagesPath() : std::string();
            candidate = images + "/exp" + std::to_string(gel.GetExperimentId()) + "/" + fileName;
            while (!FileExists(candidate)) {
                if (core == nullptr)
                    return;
                std::string folder = path;
                answer = core->AskGelFolder(folder);
                asked = true;
                if (answer == -1)
                    return;
                candidate = folder + "/" + fileName;
            }
        }
        gel.InfoRecord().SetFilePathInMemory(candidate);
        if (experiment != nullptr)
            experiment->SetGelsFolder(FolderOf(candidate), asked && answer >= 1);
    }
    // A file of another format is read by LoadImage; one that cannot be opened was shown.
    static_cast<void>(ReadGelImageFileOfGel(gel));
}
