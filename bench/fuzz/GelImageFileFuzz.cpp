// Any bytes given as a gel's own image file (the files experiment packages
// carry and the gels folder holds) end in a refused file or a gel whose
// pixels, thumbnail and histogram can be used and written again, never in a
// crash. The gel belongs to an experiment of the fuzz database, as on import.

#include "bench/fuzz/FuzzCore.h"
#include "bench/fuzz/FuzzFile.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageStore.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxFuzzInputBytes)
        return -1;
    Core* core = FuzzDatabaseCore();
    if (core == nullptr)
        return 0;
    static GelGroup* group = [core]() -> GelGroup* {
        Experiment* experiment = core->CreateExperiment("gel files", 0, 0, false);
        return experiment != nullptr ? experiment->CreateGroup() : nullptr;
    }();
    if (group == nullptr)
        return 0;
    const std::string path = WriteFuzzInput(data, size, ".gel.tif");
    Gel* gel = group->AddNewGel(0);
    gel->SetFilePath(path);
    if (ReadGelImageFileOfGel(*gel)) {
        {
            const GelImageLock lock(*gel);
            if (lock.Ok()) {
                const Image16& raw = gel->RawImage();
                uint64_t sum = 0;
                for (int row = 0; row < raw.height; ++row)
                    for (int column = 0; column < raw.width; ++column)
                        sum += raw.RowAt(row)[column];
                gel->GetHistogram().Compute(0, 65535);
                // Written again, as an import stores it (a copy beside the
                // input, so the gel keeps its file).
                std::string copy = (FuzzFolder() / "copy.gel.tif").string();
                // Written or refused, both are answers; only a crash is a finding.
                static_cast<void>(WriteGelImageFileOfGel(0, *gel, &copy));
                (void)sum;
            }
        }
        const Image16& thumbnail = gel->Thumbnail();
        for (int row = 0; row < thumbnail.height; ++row)
            for (int column = 0; column < thumbnail.width; ++column)
                (void)thumbnail.RowAt(row)[column];
        gel->ImageFileMapping().Close();
    }
    group->Remove(gel, true);
    return 0;
}
