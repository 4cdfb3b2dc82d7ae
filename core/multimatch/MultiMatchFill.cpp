// Filling the match matrix with the pairs the match-matrix mode wants.

#include "core/multimatch/MultiMatch.h"

#include "core/database/DatabaseManager.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchRows.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"
#include "core/multimatch/MultiMatchContext.h"
#include "core/settings/CoreSettings.h"

#include <cstdlib>
#include <vector>

namespace {

// What the group rule says about a pair of gels from different groups.
enum class GroupVerdict { Wanted, Unwanted, StopFilling };

GroupVerdict GroupRule(int mode, int earlierGroup, int laterGroup)
{
    if (mode == 1 || earlierGroup == laterGroup)
        return GroupVerdict::Wanted;
    switch (mode) {
    case 2:
        return GroupVerdict::Unwanted;
    case 3:
        return earlierGroup == 0 ? GroupVerdict::Wanted : GroupVerdict::Unwanted;
    case 4: {
        // The first group's predecessor is the first group itself.
        const int previous = laterGroup > 0 ? laterGroup - 1 : 0;
        return earlierGroup == previous ? GroupVerdict::Wanted : GroupVerdict::Unwanted;
    }
    default:
        return GroupVerdict::StopFilling;
    }
}

// Gels of neighbouring puzzle fractions are matched; without fraction ids on
// both, gels of the same gradient.
bool PuzzleRule(Gel& a, Gel& b)
{
    const int fa = a.GetPuzzleFractionId();
    const int fb = b.GetPuzzleFractionId();
    if (fa != 0 && fb != 0)
        return std::abs(static_cast<long long>(fa) - fb) <= 1;
    return a.Info().PuzzleGradientId() == b.Info().PuzzleGradientId();
}

// A gel outside any MFA set counts as its own IPS gel.
bool IsOwnIpsGel(Gel& gel)
{
    Gel* ips = gel.GetIpsGel();
    return ips == nullptr || ips == &gel;
}

// Within MFA sets only IPS gels are matched with each other, and a gel that
// is not an IPS gel only with the IPS gel of its own set.
bool MfaRule(Gel& a, Gel& b)
{
    const int ia = a.GetMfaIndex();
    const int ib = b.GetMfaIndex();
    if (ia == 0 && ib == 0)
        return true;
    const int own = (IsOwnIpsGel(a) ? 1 : 0) + (IsOwnIpsGel(b) ? 1 : 0);
    if (own == 0)
        return false;
    if (own == 1)
        return !(ia != 0 && ib != 0 && ia != ib);
    return true;
}

// A stored match without a single vector whose two gels have spots now: it
// was made while a gel had none (its detection failed), and is made again
// rather than kept as done.
bool IsEmptyMatchOfSpottedGels(PairMatch& match)
{
    return match.PrimaryCount() == 0 && match.SecondaryCount() == 0 && match.HandCount() == 0 &&
           match.Gel0() != nullptr && match.Gel1() != nullptr && match.Gel0()->HasSpots() && match.Gel1()->HasSpots();
}

}  // namespace

bool MultiMatch::FillMatchMatrix(int operation)
{
    Experiment* experiment = GetExperiment();
    MatchMatrix* matrix = Matrix();
    if (experiment == nullptr || matrix == nullptr)
        return true;
    const int mode = LoadedSettings()->Live().MatchMatrixMode;
    if (mode == 0)
        return true;

    MultiMatchContext* context = Context();
    std::vector<Gel*> gels = CollectExperimentGels(*experiment);
    RemoveAverageGels(gels);
    SetProgressText("Fill match matrix");
    for (std::size_t i = 0; i < gels.size(); ++i) {
        Gel* later = gels[i];
        const int laterGroup = context->MultiMatchGroupIndex(later->Group());
        YieldForProgress();
        if (!ProgressShouldContinue())
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            Gel* earlier = gels[j];
            YieldForProgress();
            if (!ProgressShouldContinue())
                return false;
            const GroupVerdict verdict = GroupRule(mode, context->MultiMatchGroupIndex(earlier->Group()), laterGroup);
            if (verdict == GroupVerdict::StopFilling)
                return true;
            if (verdict == GroupVerdict::Unwanted || !PuzzleRule(*earlier, *later))
                continue;
            if ((earlier->GetMfaIndex() != 0 || later->GetMfaIndex() != 0) && !MfaRule(*earlier, *later))
                continue;

            PairMatch* match = matrix->FindMatch(earlier, later);
            if (match == nullptr) {
                match = matrix->GetOrCreateMatch(operation, earlier, later);
                if (match == nullptr)
                    return false;
            } else if (!match->IsValid() || IsEmptyMatchOfSpottedGels(*match)) {
                if (!match->Recompute(operation, true, false))
                    return false;
            }
            // One pair's vectors at a time.
            match->Unload();
        }
    }

    // Invalid matches that hold no hand vectors are dropped; a match not yet
    // counted (-1) stays.
    std::vector<PairMatch*> matches;
    matrix->CollectMatches(matches, false);
    DatabaseManager* db = OpenDatabase();
    for (PairMatch* match : matches) {
        if (match->IsValid() || match->HandCount() != 0)
            continue;
        if (db != nullptr && match->DatabaseId() != 0)
            MatchRowStore(*db).DeleteMatch(operation, match->DatabaseId());
        matrix->RemoveMatch(match, false);
    }
    return true;
}
