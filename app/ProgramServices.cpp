#include "app/ProgramServices.h"

#include "analysis/GelImageAnalysisServices.h"
#include "metadata/ResolveConflictsDialog.h"
#include "model/metadata/MetadataServices.h"
#include "results/ResultsWindows.h"
#include "model/results/ColumnValueServices.h"
#include "model/results/ResultsBatchRoutines.h"
#include "scanfile/ScanFileImport.h"
#include "viewer/GelViewWindows.h"

void InstallProgramServices()
{
    // The core reads scanner files through readers the scan-file layer
    // registers; without them such gels would fail to load.
    RegisterScanFileReaders();
    // Loaded gels are brought into their standard form by the analysis
    // layer's image statistics.
    RegisterGelImageAnalysis();
    // A batch file's EXPORT writes the results table of the results layer.
    InstallResultsBatchRoutines();
    // Superspot estimation averages a group's intensities the way the
    // results table does.
    RegisterColumnValueServices();
    // Descriptions, superspot texts, packages and the experiment search keep
    // their annotations through the metadata layer; key imports ask through
    // its conflict dialog.
    InstallMetadataServices();
    InstallMetadataWindows();
    // Gel views open their 3-D view, histogram and calibration editor
    // through hooks the viewer fills.
    InstallGelViewWindows();
    InstallResultsWindows();
}
