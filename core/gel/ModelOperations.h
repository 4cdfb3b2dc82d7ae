#pragma once

#include <functional>
#include <vector>

class Experiment;
class Gel;
class MultiMatch;
class OutlinePolygon;
class SuperSpot;

// The journaled user operations that a model object starts on itself: an
// experiment making a group, a group adding a gel for a file, a gel removing
// its crop polygon, a gel comparison moving a spot into a superspot. They
// are the operation manager's, which lies above the objects; it fills this
// slot when the program is linked (core/operation/OperationManager.cpp, kept
// in every program by the core's link options), so that the objects do not
// include it. Tests may swap in doubles.
//
// Each routine is the OperationManager method of the same name. Asking for
// one that is not registered stops the program with a message naming it.
namespace modeloperations {

struct Operations {
    std::function<bool(Experiment& experiment, int sourceExperimentId, int sourceGroupId, bool mfa)> createGroup;
    std::function<bool(Experiment& experiment, const std::vector<Gel*>& gels, bool mfa,
                       std::vector<Gel*>* unstoredImages)>
        addGels;
    std::function<bool(Experiment& experiment, const std::vector<Gel*>& gels, const OutlinePolygon* polygon,
                       int code)>
        setCropPolygon;
    std::function<bool(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel)> manualPairmatch;
    std::function<bool(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel)> manualMultimatch;
};

// Installs the routines and returns the previous ones (empty at start).
Operations SetOperations(Operations operations);

// The registered routines; each routine is checked where it is called.
[[nodiscard]] bool CreateGroup(Experiment& experiment, int sourceExperimentId, int sourceGroupId, bool mfa);
[[nodiscard]]
bool AddGels(Experiment& experiment, const std::vector<Gel*>& gels, bool mfa, std::vector<Gel*>* unstoredImages);
[[nodiscard]]
bool SetCropPolygon(Experiment& experiment, const std::vector<Gel*>& gels, const OutlinePolygon* polygon, int code);
[[nodiscard]] bool ManualPairmatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel);
[[nodiscard]] bool ManualMultimatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel);

}  // namespace modeloperations
