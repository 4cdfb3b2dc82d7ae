// Filling the match matrix on every engine: the pairs each match-matrix mode
// wants, the puzzle and MFA rules, invalid matches, and Cancel.

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/match/MatchMatrix.h"
#include "core/operation/OperationManager.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::string>;

// Cancels at the first yield that finds the matrix holding `matches`
// matches.
class CancellingScope : public ProgressScope {
public:
    CancellingScope(MatchMatrix& matrix, std::size_t matches) : matrix_(matrix), matches_(matches) {}
    void YieldToEventLoop() override
    {
        if (matrix_.EntryCount() >= matches_)
            Cancel();
    }

private:
    MatchMatrix& matrix_;
    std::size_t matches_;
};

class MultiMatchFillTest : public ExperimentFixture {
protected:
    // Groups of the given sizes, gels numbered 1, 2, 3 ... across them.
    void MakeGroups(std::initializer_list<int> sizes)
    {
        experiment_ = &Create("fill");
        experiment_->SetAllOperationsAllowed(true);
        for (int size : sizes) {
            GelGroup& group = GroupWithGels(*experiment_, size);
            for (int i = 0; i < size; ++i)
                gels_.push_back(group.Item(i));
        }
    }

    void SetMode(int mode)
    {
        experiment_->Settings().EnsureLoaded();
        experiment_->Settings().Live().MatchMatrixMode = mode;
    }

    int Number(const Gel* gel) const
    {
        return static_cast<int>(std::find(gels_.begin(), gels_.end(), gel) - gels_.begin()) + 1;
    }

    // "a-b" for every match of the matrix, gel numbers, sorted.
    Pairs MatrixPairs()
    {
        std::vector<PairMatch*> matches;
        experiment_->GetMatchMatrix().CollectMatches(matches, false);
        Pairs pairs;
        for (const PairMatch* match : matches)
            pairs.push_back(std::to_string(Number(match->Gel0())) + "-" + std::to_string(Number(match->Gel1())));
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

    // Every pair of gel numbers a < b but those given, sorted as text.
    Pairs AllPairsBut(const Pairs& left) const
    {
        Pairs pairs;
        for (std::size_t a = 1; a <= gels_.size(); ++a) {
            for (std::size_t b = a + 1; b <= gels_.size(); ++b) {
                const std::string pair = std::to_string(a) + "-" + std::to_string(b);
                if (std::find(left.begin(), left.end(), pair) == left.end())
                    pairs.push_back(pair);
            }
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

    static Pairs Sorted(Pairs pairs)
    {
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

    void ClearMatrix()
    {
        const int operation = Begin("CLEAR_MATRIX", experiment_->DatabaseId());
        experiment_->GetMatchMatrix().DeleteAllMatches(operation, false);
        EXPECT_TRUE(Db().Commit());
    }

    Experiment* experiment_ = nullptr;
    std::vector<Gel*> gels_;
};

TEST_P(MultiMatchFillTest, EachModeWantsItsPairs)
{
    // Groups {1, 2}, {3, 4}, {5, 6}.
    MakeGroups({2, 2, 2});
    struct Case {
        const char* name;
        int mode;
        Pairs pairs;
    };
    const Case cases[] = {
        {"0 existing matches only", 0, {}},
        {"1 full", 1, AllPairsBut({})},
        {"2 in group only", 2, {"1-2", "3-4", "5-6"}},
        {"3 first group with others", 3,
         {"1-2", "1-3", "1-4", "1-5", "1-6", "2-3", "2-4", "2-5", "2-6", "3-4", "5-6"}},
        {"4 time series", 4, {"1-2", "1-3", "1-4", "2-3", "2-4", "3-4", "3-5", "3-6", "4-5", "4-6", "5-6"}},
        // An unknown mode stops at the first pair of two groups.
        {"unknown mode", 7, {"1-2"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ClearMatrix();
        SetMode(row.mode);
        EXPECT_TRUE(OperationManager::PairmatchGels(*experiment_));
        EXPECT_EQ(MatrixPairs(), Sorted(row.pairs));
    }
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(MultiMatchFillTest, PuzzleFractionsPairOnlyNeighbours)
{
    MakeGroups({5});
    const char* fractions[] = {"2", "4", "3", "", "1"};
    for (std::size_t i = 0; i < gels_.size(); ++i)
        ASSERT_TRUE(gels_[i]->Info().SetPuzzleInfo(fractions[i], ""));
    SetMode(1);
    EXPECT_TRUE(OperationManager::PairmatchGels(*experiment_));
    // 2 and 4 differ by two, as do 3 and 1, and a gel without a fraction
    // (-1) and fraction 1.
    EXPECT_EQ(MatrixPairs(), Sorted({"1-3", "1-5", "2-3"}));
}

TEST_P(MultiMatchFillTest, AFractionIdOfZeroFallsBackToTheGradient)
{
    MakeGroups({3});
    ASSERT_TRUE(gels_[0]->Info().SetPuzzleInfo("0", "pH 3-10"));
    ASSERT_TRUE(gels_[1]->Info().SetPuzzleInfo("5", "pH 3-10"));
    ASSERT_TRUE(gels_[2]->Info().SetPuzzleInfo("0", "pH 4-7"));
    SetMode(1);
    EXPECT_TRUE(OperationManager::PairmatchGels(*experiment_));
    EXPECT_EQ(MatrixPairs(), Pairs{"1-2"});
}

TEST_P(MultiMatchFillTest, WithinMfaSetsOnlyIpsGelsAndTheirOwnSetArePaired)
{
    // Gels 1 and 2 outside any set; set 1: 3 (IPS) and 4; set 2: 5 (IPS)
    // and 6.
    MakeGroups({2, 2, 2});
    const int operation = Begin("SET_MFA_TRIPLET", experiment_->DatabaseId());
    gels_[2]->Info().SetMfaInfo(operation, 1, true);
    gels_[3]->Info().SetMfaInfo(operation, 1, false);
    gels_[4]->Info().SetMfaInfo(operation, 2, true);
    gels_[5]->Info().SetMfaInfo(operation, 2, false);
    EXPECT_TRUE(Db().Commit());
    SetMode(1);
    EXPECT_TRUE(OperationManager::PairmatchGels(*experiment_));
    EXPECT_EQ(MatrixPairs(), AllPairsBut({"3-6", "4-5", "4-6"}));
}

TEST_P(MultiMatchFillTest, InvalidMatchesAreRecomputedOrDroppedUnlessTheyHoldHandVectors)
{
    MakeGroups({2, 2});
    SetMode(1);
    ASSERT_TRUE(OperationManager::PairmatchGels(*experiment_));
    ASSERT_EQ(MatrixPairs().size(), 6u);
    MatchMatrix& matrix = experiment_->GetMatchMatrix();
    // Mode 2 no longer wants 1-3 and 2-4; 1-3 holds a hand vector.
    const int operation = Begin("CLEAR_MATCH", experiment_->DatabaseId());
    PairMatch* withHand = matrix.FindMatch(gels_[0], gels_[2]);
    PairMatch* plain = matrix.FindMatch(gels_[1], gels_[3]);
    PairMatch* wanted = matrix.FindMatch(gels_[0], gels_[1]);
    ASSERT_NE(withHand, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(wanted, nullptr);
    withHand->SetCounts(0, 0, 1);
    withHand->SetValid(operation, false);
    plain->SetCounts(0, 0, 0);
    plain->SetValid(operation, false);
    wanted->SetValid(operation, false);
    EXPECT_TRUE(Db().Commit());

    SetMode(2);
    EXPECT_TRUE(OperationManager::PairmatchGels(*experiment_));
    EXPECT_EQ(MatrixPairs(), Sorted({"1-2", "1-3", "1-4", "2-3", "3-4"}));
    // The wanted one was computed again; without a vector field routine it
    // keeps its vectors and is stored again.
    EXPECT_EQ(matrix.FindMatch(gels_[0], gels_[1]), wanted);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(MultiMatchFillTest, CancelEndsTheFillAndKeepsTheMatchesMadeSoFar)
{
    MakeGroups({4});
    SetMode(1);
    {
        // The third match is 2-3; the next yield comes before gel 4.
        CancellingScope scope(experiment_->GetMatchMatrix(), 3);
        EXPECT_FALSE(OperationManager::PairmatchGels(*experiment_));
    }
    EXPECT_EQ(MatrixPairs(), Sorted({"1-2", "1-3", "2-3"}));
}

TQ_INSTANTIATE_ENGINES(MultiMatchFillTest);

}  // namespace
