#pragma once

// Fills the core's gel image analysis slots (core/gel/GelImageAnalysis.h) with
// this layer's display-range routines, and its spot-detection slot
// (core/spot/SpotDetectionService.h) with the detection driver and its pair-match
// slot (core/match/MatchAnalysis.h) with the pair-match driver. The program calls
// it once at start-up; tests that load gels through the real statistics call
// it too.
void RegisterGelImageAnalysis();
