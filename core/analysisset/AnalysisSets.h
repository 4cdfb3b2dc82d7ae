#pragma once

#include "core/analysisset/AnalysisSet.h"
#include "core/base/LazyList.h"

#include <cstdint>
#include <memory>
#include <string>

class AnalysisSetHub;
class AnalysisSetOwner;
class Experiment;

// AnalysisSets: the analysis sets of one experiment, an owning list that
// loads itself on first access: one set per stored set id, in the order the
// database lists them, each with its stored definition; then the automatic
// factor sets are moved to the end, ordered by their lower factor limit.
// Unloading deletes the sets (the next access reads them again).
//
// The results hub that evaluates the sets attaches itself here for as long
// as it lives; without one the sets still load, store and keep members,
// but filters know no display factors and evaluate to false.
class AnalysisSets : public LazyList<AnalysisSet> {
public:
    explicit AnalysisSets(AnalysisSetOwner* owner);
    ~AnalysisSets() override;

    // The experiment whose sets these are, or null.
    Experiment* GetExperiment() const;
    AnalysisSetOwner* Owner() const { return owner_; }

    AnalysisSetHub* Hub() const { return hub_; }
    // Attaches a hub (null detaches); returns the one attached before, which
    // a short-lived hub gives back when it goes.
    AnalysisSetHub* AttachHub(AnalysisSetHub* hub);

    // The set with that id, or null.
    AnalysisSet* FindSet(int32_t id);
    // One above the largest id among the sets the first time, then one above
    // the last id handed out.
    int32_t NextSetId();
    // Appends "_1" until no other set (another id) has exactly that name.
    void MakeUniqueSetName(int32_t id, std::string& name);

    // Appends a new set and returns it.
    AnalysisSet* AppendSet(std::unique_ptr<AnalysisSet> set);
    // Puts the set first and makes it one of this list's sets. A set whose
    // id is 0 or taken here gets the list's next id.
    AnalysisSet* InsertFirst(std::unique_ptr<AnalysisSet> set);
    // Removes and deletes the set; false when it is not in the list.
    [[nodiscard]] bool RemoveSet(AnalysisSet* set);

    // Ordinary sets first in their order, then the automatic factor sets by
    // ascending lower factor limit (equal limits in no fixed order).
    void SortAutoFactorSets();

protected:
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override;
    std::string GetLoadingText() const override;

private:
    AnalysisSetOwner* owner_;
    AnalysisSetHub* hub_ = nullptr;
    int32_t nextSetId_ = 0;
};
