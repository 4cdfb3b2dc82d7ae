/*
 * Keeps one process-wide set of image reader callbacks and forwards each read to the matching one.
 * A read copies the set under the mutex and calls its copy after the lock is released, so a long
 * read does not hold up registration. A reader that is not registered makes the read return false.
 */
#include "core/ScanImageReaders.h"

#include <mutex>
#include <utility>

namespace scanimport {

namespace {

// Registration happens at start-up and in tests; the mutex only keeps a
// reader thread from seeing a half-written set.
struct Registry {
    std::mutex mutex;
    Readers readers;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

Readers Current()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.readers;
}

}  // namespace

// Hands back the previous set, so that a caller such as a test can put it back afterwards.
Readers SetReaders(Readers readers)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::swap(r.readers, readers);
    return readers;
}

bool ReadersRegistered()
{
    const Readers readers = Current();
    return readers.scanFile && readers.tiffFamily && readers.bas;
}

bool ReadScanFileImage(const std::string& path, Image16& image, ImportedImageInfo& info)
{
    const ImportReader reader = Current().scanFile;
    return reader && reader(path, image, info);
}

bool ReadTiffFamilyImage(const std::string& path, Image16& image, ImportedImageInfo& info)
{
    const ImportReader reader = Current().tiffFamily;
    return reader && reader(path, image, info);
}

bool ReadBasImage(const std::string& path, Image16& image, BasImageInfo& info)
{
    const BasReader reader = Current().bas;
    return reader && reader(path, image, info);
}

}  // namespace scanimport
