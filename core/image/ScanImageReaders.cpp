/*
 * Keeps one process-wide set of reader functions and forwards each load request to the matching
 * one. SetReaders swaps the whole set, and the three Read functions report failure while their
 * slot is empty.
 */
#include "core/image/ScanImageReaders.h"
#include "core/base/ServiceSlot.h"

#include <utility>

namespace scanimport {

namespace {

// Built on first use, so code running during static initialisation can already install readers.
ServiceSlot<Readers>& Slot()
{
    static ServiceSlot<Readers> slot;
    return slot;
}

Readers Current()
{
    return Slot().Get();
}

}  // namespace

Readers SetReaders(Readers readers)
{
    return Slot().Exchange(std::move(readers));
}

bool ReadersRegistered()
{
    const Readers readers = Current();
    return readers.scanFile && readers.tiffFamily && readers.bas;
}

bool ReadScanFileImage(const std::string& path, Image16& image, ImportedImageInfo& info)
{
    // The local copy keeps the function alive during the call, even if SetReaders swaps the set
    // meanwhile.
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
