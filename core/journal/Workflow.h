#pragma once

#include <string>
#include <vector>

// One step of an experiment's work-flow. The title names the step in the step
// bar and in the refusal messages of operations; the action label is the
// step bar's button, which either runs the step's operation or, for the
// "Goto ..." labels, only moves on to the next step.
struct WorkflowStep {
    int id = 0;  // 101..111
    std::string title;
    std::string description;
    std::string actionLabel;
    bool runsOperation = false;
};

// Workflow: the ordered steps of an experiment, from "Experiment Building"
// (101) to "Analysis" (111), and three positions in them.
//
// - reached: the furthest step the experiment has got to;
// - current: the step whose operations are allowed;
// - viewed:  the step the step bar shows.
// All three are indices into the list, -1 only while it is empty. current
// never lies beyond reached, and moving the viewed step takes the current step
// along as long as the viewed one is not beyond the reached one: the user may
// look ahead, but operations stay those of the reached step until the
// experiment gets there.
//
// Three lists exist: the standard one, the MFA one (adds step 106, MFA
// quantification) and the one of an experiment built from other experiments
// (steps 101, 104, 105, 107, 108, 109 and 111). A new work-flow has the
// standard list. Rebuilding a list keeps the three positions by step id.
class Workflow {
public:
    Workflow();
    virtual ~Workflow() = default;

    void BuildStandardSteps();
    void BuildMfaSteps();
    void BuildFromOthersSteps();

    // Appends a step; the first step of an empty list sets all three indices
    // to 0.
    void AddStep(int id, std::string title, std::string description, std::string actionLabel, bool runsOperation);

    int StepCount() const { return static_cast<int>(steps_.size()); }
    const WorkflowStep& Step(int index) const { return steps_.at(static_cast<std::size_t>(index)); }
    const std::vector<WorkflowStep>& Steps() const { return steps_; }

    int ReachedIndex() const { return reached_; }
    int CurrentIndex() const { return current_; }
    int ViewedIndex() const { return viewed_; }

    // The step at that index; the list must not be empty.
    const WorkflowStep& GetReachedStep() const { return Step(reached_); }
    const WorkflowStep& GetCurrentStep() const { return Step(current_); }
    const WorkflowStep& GetViewedStep() const { return Step(viewed_); }

    // Moves the viewed step one on (back); the current step follows unless the
    // new viewed step lies beyond the reached one. False at the last (first)
    // step or in an empty list, with nothing changed.
    bool GoForward();
    bool GoBack();

    // Makes `index` the reached step (and with `alsoCurrent` the current
    // one). A negative index means the step after the viewed one; the index
    // is clamped to the list. A current step beyond the new reached one moves
    // back to it.
    void SetReachedIndex(int index, bool alsoCurrent);

    // Moves all three positions to the step with that id and returns its
    // index; when the list has no such step nothing changes and the step count
    // is returned.
    int SetStepById(int stepId);

    // The index of the step with that id, or -1.
    int IndexOfStep(int stepId) const;

    // True when the current step is the step with that id or one after it;
    // false when the list has no such step.
    bool IsAtOrPastStep(int stepId) const;

    // The ids at the three positions (0 for an index below 0), remembered by
    // SaveIndices before a rebuild.
    struct StepIds {
        int viewed = 0;
        int current = 0;
        int reached = 0;
    };
    // Remembers the ids at the three positions, then empties the list.
    StepIds SaveIndices();
    // After a rebuild: each position goes to the step with its remembered id
    // (0 when the new list has none), current is kept at or before reached,
    // and viewed becomes current.
    void RestoreIndices(const StepIds& ids);

private:
    void Clear();

    std::vector<WorkflowStep> steps_;
    int reached_ = -1;
    int current_ = -1;
    int viewed_ = -1;
};
