#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Experiment;
class Gel;
class MultiMatch;
class PairMatch;
class SuperSpot;
struct Spot;

// What the gel comparison needs of the results hub of an experiment's
// superspot comparison (the analysis-set layer above the core, which
// implements it): its gel groups and the two groups under comparison. A
// group index at or above the group count stands for all gels.
class AnalysisGroups {
public:
    virtual ~AnalysisGroups() = default;
    virtual int GroupCount() const = 0;
    virtual int FirstComparedGroup() const = 0;
    virtual int SecondComparedGroup() const = 0;
    // The group's name (the group is loaded first).
    virtual std::string GroupName(int group) = 0;
    // The superspot's spots on the gels of the group, null for a gel where
    // it has none.
    virtual std::vector<Spot*> GroupSpots(SuperSpot& superSpot, int group) = 0;
    // The group's average intensity of those spots; negative when it cannot
    // be formed.
    virtual float GroupAverageIntensity(const std::vector<Spot*>& spots) = 0;
};

class ComparedSuperSpot;

// GelComparison: the model behind the comparison views: the compared gels in
// display order (not owned), the superspots of its owner (a MultiMatch, not
// owned; null for none) as seen on those gels, the logarithmic regulation
// scale between the lower limit 0.001 and the upper limit 1000 with its
// classes (ratio boundaries 0.3 and 3, bounds of a class: lower inclusive,
// upper exclusive) and their colours, the intensities of a superspot on two
// sides, selection of whole superspots, and the manual assignment of a spot
// to a superspot with its refusals.
//
// Two sides: with a results hub of more than one group (the owner's
// analysis groups), side 1 is the hub's first compared group and side 2 its
// second; otherwise side 1 is compared gel 0 and side 2 compared gel 1.
//
// Colours are packed RGB (red | green << 8 | blue << 16), -1 for none.
class GelComparison {
public:
    explicit GelComparison(MultiMatch* owner = nullptr);

    GelComparison(const GelComparison&) = delete;
    GelComparison& operator=(const GelComparison&) = delete;

    // ---- Owner and gels -------------------------------------------------------

    MultiMatch* Owner() const { return owner_; }
    // The owner's superspot count (loading it), 0 without owner.
    int GetSuperSpotCount() const;
    // The owner's superspot at the index (loading it); null without owner or
    // outside the list.
    SuperSpot* GetSuperSpot(int index) const;
    Experiment* GetExperiment() const;
    // The owner's results hub; without owner nothing is set and null
    // returned.
    void SetAnalysisGroups(AnalysisGroups* groups);
    AnalysisGroups* GetAnalysisGroups() const;

    const std::vector<Gel*>& Gels() const { return gels_; }
    int GelCount() const { return static_cast<int>(gels_.size()); }
    Gel* GelAt(int index) const;
    // Inserts the gel right after the last compared gel of the same group
    // with the same puzzle fraction id text, else appends it, so that the
    // gels of a group stay together.
    void AddGel(Gel* gel);
    void RemoveGel(const Gel* gel);
    void ClearGels() { gels_.clear(); }

    // ---- Scale and classes ------------------------------------------------------

    double LowerLimit() const { return lowerLimit_; }
    double UpperLimit() const { return upperLimit_; }
    const std::vector<double>& Separators() const { return separators_; }
    const std::vector<int32_t>& ClassColours() const { return classColours_; }
    void SetSeparators(std::vector<double> separators) { separators_ = std::move(separators); }
    void SetClassColours(std::vector<int32_t> colours) { classColours_ = std::move(colours); }

    // Value i of a logarithmic scale of n steps from the lower to the upper
    // limit; values of 1 and more rounded to tenths, smaller ones to
    // reciprocals of tenths.
    double GetScaleValue(int i, int n) const;
    // The step of the scale of n steps nearest to the value, 0 .. n.
    int GetScaleStep(double value, int n) const;
    // The regulation class of an intensity ratio: the index of the first
    // separator above it, the separator count above them all; a ratio at or
    // below -10 and a class without colour give -1.
    int GetRegulationClass(double ratio) const;

    // ---- Sides ------------------------------------------------------------------

    // The superspot's intensities on the two sides (0 where it has none).
    void GetComparedIntensities(const ComparedSuperSpot& compared, float& side1, float& side2) const;
    // The axis labels of the intensity plot; left unchanged without a pair
    // match and without a hub.
    void GetIntensityAxisLabels(PairMatch* match, std::string& first, std::string& second) const;

    // ---- Selection --------------------------------------------------------------

    void DeselectAllSpots();
    // Inverts the spot selection on every compared gel, then makes each
    // superspot (each active one with `activeOnly`) wholly selected when any
    // of its compared spots is, else wholly unselected.
    void InvertSelection(bool activeOnly);
    // Gives every compared spot of each superspot whose spot on the gel is
    // `spot` (every superspot for null) the selected state of its spot on
    // the gel; returns how many superspots it went through.
    int SyncSuperSpotSelection(const Gel* gel, const Spot* spot);
    // The number of superspots whose compared spots are all selected, cached
    // while the selection change counter stays.
    int CountSelectedSuperSpots();
    bool HasSelection();
    SuperSpot* GetSingleSelectedSuperSpot();
    // Selects (or deselects) the active superspots whose side-2 to side-1
    // ratio lies in [lower, upper]; a negative upper limit takes those only
    // on side 2, a negative lower limit those absent from side 2. Returns
    // how many it changed.
    int SelectSuperSpotsByRatio(float lower, float upper, bool select);

    int FindSuperSpotIndexOfSpot(const Gel* gel, const Spot* spot) const;
    // The superspot whose estimated position on the gel lies nearest to
    // (x, y), closer than 10 pixels; -1 when none.
    int FindNearestEstimatedSuperSpot(const Gel* gel, float x, float y) const;

    // ---- Manual assignment ------------------------------------------------------

    // Moves the spot of `source` on the gel (none without source) into
    // `target`; a refusal comes back as its message, and nothing changes.
    [[nodiscard]] std::optional<std::string> AssignSpotToSuperSpot(SuperSpot* target, SuperSpot* source, Gel* gel);
    // The same into the one wholly selected superspot, with the refusals of
    // average and non-IPS gels when two gels are compared.
    [[nodiscard]] std::optional<std::string> AssignSpotToSelectedSuperSpot(SuperSpot* source, Gel* gel);
    // Assigns every spot of each wholly selected superspot to that
    // superspot again, which writes hand vectors between its spots.
    [[nodiscard]] bool ConfirmSelectedSuperSpots();

private:
    // Side 1 (0) or 2 (1) as a hub group index; none without a hub of more
    // than one group.
    std::optional<int> HubGroupOfSide(int side) const;

    double upperLimit_ = 1000.0;
    double lowerLimit_ = 0.001;
    std::vector<double> separators_{0.3, 3.0};
    std::vector<int32_t> classColours_;
    std::vector<Gel*> gels_;
    MultiMatch* owner_ = nullptr;
    // The selection cache.
    uint64_t selectionStamp_ = 0;
    int selectedCount_ = 0;
    bool anySelected_ = false;
    SuperSpot* singleSelected_ = nullptr;
};

// ComparedSuperSpot: a superspot seen through a comparison, for inspecting
// and selecting its spots on the compared gels; short-lived, owns nothing.
class ComparedSuperSpot {
public:
    ComparedSuperSpot(SuperSpot& superSpot, const GelComparison& comparison)
        : superSpot_(superSpot), comparison_(comparison)
    {
    }

    SuperSpot& Get() const { return superSpot_; }
    int GetGelCount() const { return comparison_.GelCount(); }
    Gel* GetGel(int index) const { return comparison_.GelAt(index); }
    // The superspot's real spot on compared gel `index`, or null.
    Spot* SpotOnGel(int index) const;

    // True when at least one compared spot exists and all are selected.
    bool AreAllSpotsSelected() const;
    bool IsAnySpotSelected() const;
    void SelectSpots(bool selected) const;
    // An active superspot with an active, shown spot on a compared gel.
    bool HasActiveSpot() const;

private:
    SuperSpot& superSpot_;
    const GelComparison& comparison_;
};
