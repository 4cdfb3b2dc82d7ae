/*
 * Works out which gels a spot edit touches and handles the spot links between them. An edit builds
 * an EditingSet from the spot's gel, turns away a set that is too large and holds the images
 * before it measures. CollectMfaPartners follows primary vectors from a spot to the other gels,
 * and LinkByPrimaryVector writes such vectors for new spots.
 */
#include "analysis/SpotEditingSet.h"

#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchVector.h"
#include "core/match/PairMatch.h"
#include "core/spot/Spot.h"

#include <algorithm>

namespace spotediting {

namespace {

// A gel without a group ranks as group 0, level with a gel whose group index is 0.
int GroupIndexOf(const Gel& gel)
{
    return gel.Group() != nullptr ? gel.Group()->GetIndex() : 0;
}

}  // namespace

EditingSet::EditingSet(Gel& gel)
{
    const int index = gel.GetMfaIndex();
    if (index > 0 && gel.GetExperiment() != nullptr) {
        gels_ = gel.GetExperiment()->GetMfaGels(index);
        mfa_ = true;
    }
    // Covers a gel without a set index, one without an experiment and an empty answer from the
    // experiment, so the list always holds at least the gel itself.
    if (gels_.empty()) {
        gels_ = {&gel};
        mfa_ = false;
    }
}

bool EditingSet::HoldImages()
{
    // Locks of an earlier call go first, so a repeated call does not pile them up.
    locks_.clear();
    for (Gel* gel : gels_) {
        locks_.push_back(std::make_unique<GelImageLock>(*gel));
        if (!locks_.back()->Ok()) {
            locks_.clear();
            return false;
        }
    }
    return true;
}

std::vector<MfaPartner> CollectMfaPartners(Spot& spot)
{
    std::vector<MfaPartner> partners;
    Gel* gel = spot.gel;
    if (gel == nullptr || gel->GetExperiment() == nullptr || gel->GetMfaIndex() <= 0)
        return partners;
    for (PairMatch* match : gel->GetExperiment()->CollectMfaMatches(gel->GetMfaIndex())) {
        match->EnsureLoaded();
        std::vector<Spot*> found;
        PairMatch* const one[] = {match};
        // The count is tested first because front() needs an element.
        if (CollectVectorPartners(one, &spot, found) == 0 || found.front()->gel == gel)
            continue;
        // One partner per gel, even when both orders of a pair are matched.
        const auto sameGel = [&](const MfaPartner& p) { return p.spot->gel == found.front()->gel; };
        // The first match that reaches a gel wins, and its pointer is the one a split later links
        // through.
        if (std::none_of(partners.begin(), partners.end(), sameGel))
            partners.push_back({found.front(), match});
    }
    return partners;
}

void FindMfaPartners(Spot& spot, std::vector<Spot*>& partners)
{
    for (const MfaPartner& partner : CollectMfaPartners(spot))
        partners.push_back(partner.spot);
}

PairMatch* MfaMatchOf(Gel& first, Gel& second)
{
    Experiment* experiment = first.GetExperiment();
    if (experiment == nullptr)
        return nullptr;
    MatchMatrix& matrix = experiment->GetMatchMatrix();
    PairMatch* match = matrix.FindMatch(&first, &second);
    if (match == nullptr)
        match = matrix.FindMatch(&second, &first);
    if (match == nullptr) {
        // With first in group 2 and second in group 1 the test fails, and the match is created as
        // (second, first).
        const bool firstFirst = GroupIndexOf(first) <= GroupIndexOf(second);
        match = firstFirst ? matrix.GetOrCreateMatch(0, &first, &second) : matrix.GetOrCreateMatch(0, &second, &first);
    }
    if (match != nullptr)
        match->EnsureLoaded();
    return match;
}

void LinkByPrimaryVector(int operation, PairMatch& match, Spot& a, Spot& b)
{
    // Only a's gel is compared, so the caller must pass spots from both gels of the match; their
    // order does not matter.
    Spot& onGel0 = a.gel == match.Gel0() ? a : b;
    Spot& onGel1 = a.gel == match.Gel0() ? b : a;
    if (match.DatabaseId() != 0) {
        match.AddVector(operation, &onGel1, &onGel0, MatchVector::kPrimary);
        match.RecountVectors(operation);
    } else {
        // The vector must be in the match before Save, which stores the match whole.
        match.AddVector(-1, &onGel1, &onGel0, MatchVector::kPrimary);
        static_cast<void>(match.Save(operation));  // a refusal is reported and fails a batch line
    }
}

bool Refuse(std::string* refusal, const char* text)
{
    if (refusal != nullptr)
        *refusal = text;
    return false;
}

bool Refuse(std::string* refusal, const std::string& text)
{
    return Refuse(refusal, text.c_str());
}

std::string TooLargeSetText(Gel& gel, std::size_t gels)
{
    return "Gel '" + gel.GetName() + "': its MFA set holds " + std::to_string(gels) +
           " gels, but a spot can be edited on at most " + std::to_string(kMaxEditingSetGels) +
           " gels together. Remove gels from the set first.";
}

}  // namespace spotediting
