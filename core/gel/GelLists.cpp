/*
 * Gathers an experiment's gels through its GelContext, then filters, orders or recalibrates such
 * lists. The list functions use their entries without a null check, so a list must hold none.
 */
#include "core/gel/GelLists.h"

#include "core/gel/Gel.h"
#include "core/gel/GelContext.h"

#include <algorithm>

GelList CollectExperimentGels(Experiment& experiment)
{
    return GelContextOf(&experiment)->ContextGels(GelContext::GelsWanted::All);
}

GelList LoadedExperimentGels(Experiment& experiment)
{
    return GelContextOf(&experiment)->ContextGels(GelContext::GelsWanted::Loaded);
}

// With `onlyNew` the search covers the growing list, so a gel standing twice in `other` is still
// added once. `other` must not be `list` itself, since appending may move the elements being
// walked.
void AddGelsToList(GelList& list, const GelList& other, bool onlyNew, bool includeMfaPartners)
{
    for (Gel* gel : other) {
        if (!includeMfaPartners && gel->GetMfaIndex() != 0 && !gel->IsIpsGel())
            continue;
        if (onlyNew && std::find(list.begin(), list.end(), gel) != list.end())
            continue;
        list.push_back(gel);
    }
}

void RemoveAverageGels(GelList& list)
{
    std::erase_if(list, [](const Gel* gel) { return gel->IsAverageGel(); });
}

bool HasNoAverageGels(const GelList& list)
{
    return list.size() >= 2 && std::none_of(list.begin(), list.end(), [](const Gel* g) { return g->IsAverageGel(); });
}

void SortByPuzzleFraction(GelList& list)
{
    // A strict order: a comparison that answers true for equal ids is no
    // ordering at all, and sorting with one is undefined.
    std::stable_sort(list.begin(), list.end(), [](Gel* a, Gel* b) {
        return a->Info().PuzzleFractionId() < b->Info().PuzzleFractionId();
    });
}

void ApplyCalibrationToGels(const GelList& list, const Calibration& calibration)
{
    for (Gel* gel : list) {
        // Gels that already match are passed over, which spares them a store.
        if (!gel->Info().GetCalibration().IsEqual(calibration))
            gel->SetCalibration(calibration);
    }
}
