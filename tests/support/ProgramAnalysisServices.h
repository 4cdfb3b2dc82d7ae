#pragma once

// The program's own analysis services (gel processing, spot detection, pair
// and multi-matching) and scan-file readers, installed as its start-up
// installs them for the life of the object; the ones before come back. A
// fixture holds one as a member, a single test as a local.
#include "analysis/GelImageAnalysisServices.h"
#include "core/gel/GelImageAnalysis.h"
#include "core/image/ScanImageReaders.h"
#include "core/match/MatchAnalysis.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "core/spot/SpotDetectionService.h"
#include "scanfile/ScanFileImport.h"

class ProgramAnalysisServices {
public:
    ProgramAnalysisServices()
        : gelAnalysis_(gelanalysis::SetServices({})),
          detection_(spotdetection::SetServices({})),
          matching_(matchanalysis::SetServices({})),
          multiMatching_(multimatchanalysis::SetServices({})),
          readers_(scanimport::SetReaders({}))
    {
        RegisterScanFileReaders();
        RegisterGelImageAnalysis();
    }
    ~ProgramAnalysisServices()
    {
        gelanalysis::SetServices(std::move(gelAnalysis_));
        spotdetection::SetServices(std::move(detection_));
        matchanalysis::SetServices(std::move(matching_));
        multimatchanalysis::SetServices(std::move(multiMatching_));
        scanimport::SetReaders(std::move(readers_));
    }
    ProgramAnalysisServices(const ProgramAnalysisServices&) = delete;
    ProgramAnalysisServices& operator=(const ProgramAnalysisServices&) = delete;

private:
    gelanalysis::Services gelAnalysis_;
    spotdetection::Services detection_;
    matchanalysis::Services matching_;
    multimatchanalysis::Services multiMatching_;
    scanimport::Readers readers_;
};
