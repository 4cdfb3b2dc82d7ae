/*
 * Builds the step list of an experiment's work-flow and moves three positions through it. Each
 * builder calls SaveIndices, which notes the step ids at the positions and empties the list, then
 * appends steps with AddStep, and last calls RestoreIndices to find those ids in the new list. The
 * MFA list and the one built from other experiments both derive from the standard table, so a
 * change there reaches them too.
 */
#include "core/journal/Workflow.h"

#include <algorithm>
#include <utility>

namespace {

struct StepText {
    int id;
    const char* title;
    const char* description;
    const char* actionLabel;
    bool runsOperation;
};

// Row order is step order, since the positions index the list built from it. Id 106 is absent
// because only BuildMfaSteps inserts it.
constexpr StepText kStandardSteps[] = {
    {101, "Experiment Building", "Load gel images, set crop polygons", "Goto Spot Detection", false},
    {102, "Spot Detection", "Set spot detection parameters", "Detect Spots", true},
    {103, "Spot Editing", "Spot verifying and editing tools", "Goto Pair Matching", false},
    {104, "Pair Matching", "Set pair matching parameters", "Pairmatch Gels", true},
    {105, "Match Editing", "Pairmatch verifying and editing tools", "Goto Multimatching", false},
    {107, "Multi Matching", "Set multi matching parameters", "Create Superspots", true},
    {108, "Superspot Editing", "Superspot verifying and editing tools", "Goto Normalization", false},
    {109, "Normalization", "Set normalization parameters", "Normalize", true},
    {110, "Average Gels", "Set average gel parameters", "Create Average Gels", true},
    {111, "Analysis", "Filters, statistics and analysis tools", "Save & Close", true},
};

constexpr StepText kMfaQuantification = {106, "MFA Quantification", "Set MFA quantification parameters", "Quantify",
                                         true};

// The steps an experiment built from other experiments keeps.
constexpr int kFromOthersIds[] = {101, 104, 105, 107, 108, 109, 111};

}  // namespace

Workflow::Workflow()
{
    // The saved ids are all 0 here and match no step, so the positions stay on the first one.
    BuildStandardSteps();
}

void Workflow::Clear()
{
    steps_.clear();
    reached_ = current_ = viewed_ = -1;
}

void Workflow::AddStep(int id, std::string title, std::string description, std::string actionLabel,
                       bool runsOperation)
{
    // True only for the first step after Clear. RestoreIndices relies on these zeros for ids it
    // cannot find.
    if (current_ < 0)
        reached_ = current_ = viewed_ = 0;
    steps_.push_back({id, std::move(title), std::move(description), std::move(actionLabel), runsOperation});
}

void Workflow::BuildStandardSteps()
{
    const StepIds ids = SaveIndices();
    for (const StepText& s : kStandardSteps)
        AddStep(s.id, s.title, s.description, s.actionLabel, s.runsOperation);
    RestoreIndices(ids);
}

void Workflow::BuildMfaSteps()
{
    const StepIds ids = SaveIndices();
    for (const StepText& s : kStandardSteps) {
        // Step 106 goes in right after 105, so the button of 105 has to name quantification
        // instead of multi matching.
        if (s.id == 105) {
            AddStep(s.id, s.title, s.description, "Goto Quantification", s.runsOperation);
            const StepText& q = kMfaQuantification;
            AddStep(q.id, q.title, q.description, q.actionLabel, q.runsOperation);
        } else {
            AddStep(s.id, s.title, s.description, s.actionLabel, s.runsOperation);
        }
    }
    RestoreIndices(ids);
}

void Workflow::BuildFromOthersSteps()
{
    const StepIds ids = SaveIndices();
    for (const StepText& s : kStandardSteps) {
        if (std::find(std::begin(kFromOthersIds), std::end(kFromOthersIds), s.id) == std::end(kFromOthersIds))
            continue;
        // The next step kept after 101 is 104, hence the different label.
        if (s.id == 101)
            AddStep(s.id, s.title, "Load groups from other experiments", "Goto Pair Matching", s.runsOperation);
        else
            AddStep(s.id, s.title, s.description, s.actionLabel, s.runsOperation);
    }
    RestoreIndices(ids);
}

bool Workflow::GoForward()
{
    if (viewed_ < 0 || viewed_ + 1 >= StepCount())
        return false;
    ++viewed_;
    // With reached at 2, going from 2 to 3 moves only the view; current stays 2.
    if (viewed_ <= reached_)
        current_ = viewed_;
    return true;
}

bool Workflow::GoBack()
{
    if (viewed_ <= 0)
        return false;
    --viewed_;
    if (viewed_ <= reached_)
        current_ = viewed_;
    return true;
}

void Workflow::SetReachedIndex(int index, bool alsoCurrent)
{
    if (steps_.empty())
        return;
    // Resolved before the clamp: with ten steps and viewed at 9, -1 becomes 10 and then 9.
    if (index < 0)
        index = viewed_ + 1;
    index = std::clamp(index, 0, StepCount() - 1);
    reached_ = index;
    if (alsoCurrent)
        current_ = index;
    // Moving the reached step back must not leave the operations of a later
    // step allowed.
    if (current_ > reached_)
        current_ = reached_;
}

int Workflow::IndexOfStep(int stepId) const
{
    for (int i = 0; i < StepCount(); ++i) {
        if (steps_[static_cast<std::size_t>(i)].id == stepId)
            return i;
    }
    return -1;
}

int Workflow::SetStepById(int stepId)
{
    const int index = IndexOfStep(stepId);
    // A miss gives the step count, not the -1 of IndexOfStep, so callers must test against the
    // count.
    if (index < 0)
        return StepCount();
    reached_ = current_ = viewed_ = index;
    return index;
}

bool Workflow::IsAtOrPastStep(int stepId) const
{
    const int index = IndexOfStep(stepId);
    // Compares list positions, not ids. Without the first test a missing step's -1 would count as
    // passed.
    return index >= 0 && current_ >= index;
}

Workflow::StepIds Workflow::SaveIndices()
{
    auto idAt = [this](int index) { return index < 0 ? 0 : steps_[static_cast<std::size_t>(index)].id; };
    // The ids must be read before Clear destroys the steps.
    const StepIds ids{idAt(viewed_), idAt(current_), idAt(reached_)};
    Clear();
    return ids;
}

void Workflow::RestoreIndices(const StepIds& ids)
{
    for (int i = 0; i < StepCount(); ++i) {
        const int id = steps_[static_cast<std::size_t>(i)].id;
        if (id == ids.viewed)
            viewed_ = i;
        if (id == ids.current)
            current_ = i;
        if (id == ids.reached)
            reached_ = i;
    }
    // If reached was on 110 and current on 104, the list from other experiments lacks 110: reached
    // stays 0, current becomes 1 and is pulled back to 0.
    if (reached_ < current_)
        current_ = reached_;
    viewed_ = current_;
}
