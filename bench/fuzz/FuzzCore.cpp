#include "bench/fuzz/FuzzCore.h"

#include "bench/BenchSupport.h"
#include "bench/fuzz/FuzzFile.h"
#include "bench/fuzz/QuietLog.h"
#include "analysis/GelImageAnalysisServices.h"
#include "core/base/MapConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "scanfile/ScanFileImport.h"

#include <filesystem>

Core* FuzzDatabaseCore()
{
    struct Setup {
        MapConfigStore config;
        ScopedConfigStore scope{config};
        bench::QuietCore core;
        bool open = false;
        Setup()
        {
            SilenceLog();
            // Gel images load through the scanner readers and get their
            // display range from the image statistics, as in the program.
            RegisterScanFileReaders();
            RegisterGelImageAnalysis();
            config.WriteLong("DB type", DatabaseManager::kSqlite);
            config.WriteString("Access file path", (FuzzFolder() / "fuzz.db").string());
            open = core.OpenDatabase(true) && core.Database() != nullptr && core.Database()->IsOpen();
            if (open) {
                const std::string images = (FuzzFolder() / "images").string();
                std::filesystem::create_directories(images);
                core.Database()->SetDefaultImagesPath(images);
                // Setup: a refusal was reported and shows in the rows measured.
                (void)core.Database()->Commit();
            }
        }
    };
    // Never destroyed: libFuzzer ends the process from inside a run, and the
    // experiments' destructors would reach a database already closed.
    static Setup* setup = new Setup;
    return setup->open ? &setup->core : nullptr;
}
