#pragma once

// Gel groups, gels, spots and superspots made in memory (no database), and a
// comparison of those gels, for the tests of the results table, its values
// and its exports.
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/experiment/GelGroup.h"
#include "core/multimatch/MultiMatch.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A multi-match whose superspots live in memory only.
class MemoryMultiMatch : public MultiMatch {
public:
    explicit MemoryMultiMatch(Experiment* experiment = nullptr) : MultiMatch(experiment) {}
    void RecomputeMatches(int, bool) override {}

protected:
    bool DoLoad() override { return true; }
};

class ResultsTableFixture : public ::testing::Test {
protected:
    struct Member {
        int gel;
        float intensity;
        uint32_t flags = 0;
    };

    // A new group with that name and colour; its index.
    int AddGroup(const std::string& name, RgbColour colour);
    // A new gel of the group, named by its image file "<name>.tif" and
    // compared; its index among the compared gels.
    int AddGel(int group, const std::string& name);
    Gel& GelAt(int gel) { return *gels_[static_cast<size_t>(gel)]; }

    // A superspot with the database id and one spot per member (at x = 10
    // x id + gel, y = 20). Spots are joined to their superspots by Join(),
    // once every spot exists (appending may move a gel's spot array).
    SuperSpot& AddSuperSpot(int id, std::initializer_list<Member> members);
    void Join();

    // Two groups of two gels, Control (c1, c2) and Treated (t1, t2), and
    // four superspots, joined:
    //   57: 100, 400 | 200, 800   (treated average twice the control's)
    //   12: 100, 100 | --, 50     (missing on t1)
    //   30: --, --   | 300, 300   (missing from the control)
    //    8: 100, 100 | 100, 100, the spot on c1 excluded from statistics
    void MakeTwoGroups();
    static constexpr RgbColour kControlColour{220, 0, 0};
    static constexpr RgbColour kTreatedColour{0, 0, 120};

    // The superspot's spot on the gel (after Join).
    Spot* SpotOf(const SuperSpot& superSpot, int gel) { return superSpot.GetSpotOnGel(&GelAt(gel)); }

    std::vector<std::unique_ptr<GelGroup>> groups_;
    std::vector<std::unique_ptr<Gel>> gels_;
    MemoryMultiMatch multiMatch_;
    GelComparison& comparison_ = multiMatch_.Comparison();

private:
    struct Pending {
        SuperSpot* superSpot;
        int gel;
        int spotIndex;
    };
    std::vector<Pending> pending_;
};
