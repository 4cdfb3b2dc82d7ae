#pragma once

#include "core/gel/Gel.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PairMatch;
struct Spot;

// The gels one spot edit reaches and what the edit needs of them: a gel
// outside an MFA set stands alone; a gel of a set brings every gel of the
// set, in experiment order. The set holds each gel's image for the length
// of the edit, so that measuring several spots loads it once.
namespace spotediting {

// The most gels one edit carries a change over to: the edit's gel table
// holds eight gels (an MFA set is normally a triplet).
inline constexpr std::size_t kMaxEditingSetGels = 8;

class EditingSet {
public:
    // The gel alone, or the gels of its MFA set.
    explicit EditingSet(Gel& gel);
    EditingSet(const EditingSet&) = delete;
    EditingSet& operator=(const EditingSet&) = delete;

    const std::vector<Gel*>& Gels() const { return gels_; }
    bool IsMfaSet() const { return mfa_; }
    // More gels than one edit may reach (kMaxEditingSetGels); such a set is
    // refused, since changing only some of its gels would part the set.
    bool IsTooLarge() const { return gels_.size() > kMaxEditingSetGels; }
    // Holds every gel's image; false (and holds nothing) when one of them
    // has no pixels.
    [[nodiscard]] bool HoldImages();

private:
    std::vector<Gel*> gels_;
    bool mfa_ = false;
    std::vector<std::unique_ptr<GelImageLock>> locks_;
};

// A spot of another gel of the set that a primary vector links to the
// spot, with the match that holds the vector.
struct MfaPartner {
    Spot* spot = nullptr;
    PairMatch* match = nullptr;
};

// The partners of a spot of an MFA gel on the other gels of its set, one
// per gel, in the matrix's order (the matches loaded first); none outside a
// set.
std::vector<MfaPartner> CollectMfaPartners(Spot& spot);

// The partners alone, as selecting a spot of an IPS gel needs them
// (core/spot/Spot.h's MfaPartnerFinder).
void FindMfaPartners(Spot& spot, std::vector<Spot*>& partners);

// The match between two gels of one set: the matrix's match in either
// order, else a new empty one that keeps the gels in group order (the
// first gel first on equal group indices), as detection makes them. Its
// vectors are loaded. Null without an experiment.
PairMatch* MfaMatchOf(Gel& first, Gel& second);

// Appends a primary vector between two spots of the match's gels, each on
// its gel's side, and stores it under the operation: a match not stored
// yet is stored whole, a stored one gets the vector row and its counts.
void LinkByPrimaryVector(int operation, PairMatch& match, Spot& a, Spot& b);

// Writes the text into `refusal` when given; false, for `return Refuse(...)`.
bool Refuse(std::string* refusal, const char* text);
bool Refuse(std::string* refusal, const std::string& text);

// The refusal of an edit on a set of more than kMaxEditingSetGels gels:
// names the gel and how many gels its set holds.
std::string TooLargeSetText(Gel& gel, std::size_t gels);

}  // namespace spotediting
