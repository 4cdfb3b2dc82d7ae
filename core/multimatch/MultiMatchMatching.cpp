// Building superspots from the pair matches: in one phase over all gels, or
// within each gel group first and then between the groups; and the
// recalculation that stores them.

#include "core/multimatch/MultiMatch.h"

#include "core/database/DatabaseManager.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/journal/JournaledExperiment.h"
#include "core/match/MatchContext.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "core/multimatch/MultiMatchContext.h"
#include "core/multimatch/MultiMatchTable.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"
#include "core/base/ServiceSlot.h"
#include "core/spot/SpotList.h"
#include "core/multimatch/SuperSpotRowStore.h"
#include "core/settings/CoreSettings.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string FetchingText(Gel& gel, std::size_t step, std::size_t count)
{
    char counts[64];
    std::snprintf(counts, sizeof counts, " (%zu/%zu)...", step, count);
    return "Fetching vectors to " + gel.GetName() + counts;
}

// Links two gel columns through the private copy of the pair's match, read
// on its own and dropped right after, so that only one pair's vectors are in
// memory at a time. A pair without a match links nothing.
void LinkPair(Experiment* experiment, Gel* gel0, Gel* gel1, MultiMatchColumn& column0, MultiMatchColumn& column1,
              int index0, int index1)
{
    PairMatch copy(experiment, gel0, gel1, true);
    if (copy.IsAttached())
        MultiMatchTable::LinkByMatch(column0, column1, index0, index1, &copy);
}

ServiceSlot<MultiMatch::PairLinkerMaker>& PairLinkerSlot()
{
    static ServiceSlot<MultiMatch::PairLinkerMaker> slot;
    return slot;
}

// The registered linker for the table, once every gel's spot list is loaded
// here (as InitGelColumn would load it, gel by gel); null without a linker or
// when a list did not load, so that nothing loads on the linker's thread.
std::unique_ptr<MultiMatchPairLinker> MakePairLinker(MultiMatchTable& table, const std::vector<Gel*>& gels)
{
    const MultiMatch::PairLinkerMaker maker = PairLinkerSlot().Get();
    if (!maker)
        return nullptr;
    bool loaded = true;
    for (Gel* gel : gels)
        loaded = gel->Spots().EnsureLoaded() && loaded;
    return loaded ? maker(table, gels) : nullptr;
}

// The gels that take part: every gel but the MFA gels that are not their own
// IPS gel.
std::vector<Gel*> MatchedGels(const std::vector<Gel*>& gels)
{
    std::vector<Gel*> list;
    AddGelsToList(list, gels, false, false);
    return list;
}

// One gel group of the group-wise matching.
struct GroupRecord {
    GelGroup* group = nullptr;
    std::vector<Gel*> gels;
    MultiMatchTable table;
    MultiMatchResults results;
};

std::string GroupName(const MultiMatchContext* context, const GroupRecord& record)
{
    return record.group != nullptr && context != nullptr ? context->MultiMatchGroupName(*record.group) : std::string();
}

}  // namespace

bool MultiMatch::Recalculate(int operation)
{
    SetProgressText("Recalculating multi-match...");
    // The stored superspots first: their ids are what unchanged ones keep.
    EnsureLoaded();
    SpotCountMap counts;
    counts.reserve(1000);
    TagSpotsWithIds(&counts);
    if (MatchContext* matches = MatchesContext())
        // A group that cannot be loaded adds no spots; a refusal is reported and fails a batch line.
        static_cast<void>(matches->EnsureMatchGelsLoaded());
    ClearSuperSpots();
    if (GetPairMatch() == nullptr)
        RefreshGelList();

    bool threePhase = false;
    bool mfa = false;
    if (const CoreSettings* settings = LoadedSettings()) {
        threePhase = settings->Live().ThreePhaseMultiMatch;
        mfa = Context()->MultiMatchJournal().IsMfaMode();
    }
    if (!mfa && threePhase)
        MatchByGroups();
    else
        MatchOnePhase();

    YieldForProgress();
    bool stored = ProgressShouldContinue();
    if (stored) {
        RestoreSuperSpotIds(counts);
        SetProgressText("Storing super spots...");
        DatabaseManager* db = OpenDatabase();
        const int experimentId = db != nullptr ? Context()->MultiMatchJournal().DatabaseId() : 0;
        if (db != nullptr && operation >= 1 && experimentId != 0) {
            std::vector<SuperSpot*> all;
            all.reserve(superSpots_.size());
            for (const auto& superSpot : superSpots_)
                all.push_back(superSpot.get());
            stored = SuperSpotRowStore(*db).StoreSuperSpotSet(operation, experimentId, all, true);
            // Part of a set is no set: what was sent goes, and the set
            // before stays current.
            if (!stored)
                static_cast<void>(db->Rollback());  // the work fails either way
        }
        YieldForProgress();
    }
    TagSpotsWithIds(nullptr);
    // Read back what is stored: the new superspots, or after a cancel the
    // previous ones.
    Unload();
    EnsureLoaded();
    YieldForProgress();
    return stored;
}

MultiMatch::PairLinkerMaker MultiMatch::SetPairLinkerMaker(PairLinkerMaker maker)
{
    return PairLinkerSlot().Exchange(std::move(maker));
}

void MultiMatch::MatchOnePhase()
{
    const std::vector<Gel*> gels = MatchedGels(gels_);
    const std::size_t n = gels.size();
    const int columns = static_cast<int>(n);
    SetProgressText("1-Phase Multimatching ...");
    MultiMatchTable table(columns);
    std::unique_ptr<MultiMatchPairLinker> linker = MakePairLinker(table, gels);
    if (linker == nullptr) {
        for (int c = 0; c < columns; ++c)
            table.InitGelColumn(c, *gels[static_cast<std::size_t>(c)]);
    }
    YieldForProgress();

    for (std::size_t i = 1; i <= n; ++i) {
        SetProgressText(FetchingText(*gels[i - 1], i, n));
        for (std::size_t j = i; j < n; ++j) {
            if (linker == nullptr) {
                LinkPair(experiment_, gels[i - 1], gels[j], table.Column(static_cast<int>(i - 1)),
                         table.Column(static_cast<int>(j)), static_cast<int>(i - 1), static_cast<int>(j));
                continue;
            }
            auto copy = std::make_unique<PairMatch>(experiment_, gels[i - 1], gels[j], true);
            if (copy->IsAttached())
                linker->Link(std::move(copy), static_cast<int>(i - 1), static_cast<int>(j));
        }
    }
    if (linker != nullptr) {
        linker->Finish();
        linker.reset();
    }

    SetProgressText("Creating multimatch ...");
    MultiMatchResults results;
    multimatchanalysis::RunMultiMatch(table, results, MultiMatchTable::kWithinGels);
    YieldForProgress();

    SetProgressText("Creating super spots...");
    // The matches within each MFA set, read once per set.
    std::map<int, std::vector<PairMatch*>> mfaMatches;
    MultiMatchContext* context = Context();
    for (const auto& result : results) {
        auto superSpot = std::make_unique<SuperSpot>(this);
        for (int c = 0; c < columns; ++c) {
            Spot* spot = result->SpotAt(c);
            if (spot == nullptr)
                continue;
            Gel* gel = gels[static_cast<std::size_t>(c)];
            superSpot->AddSpot(gel, spot);
            const int mfaIndex = gel->GetMfaIndex();
            if (mfaIndex <= 0 || context == nullptr)
                continue;
            auto found = mfaMatches.find(mfaIndex);
            if (found == mfaMatches.end()) {
                found = mfaMatches.emplace(mfaIndex, context->MultiMatchMfaMatches(mfaIndex)).first;
                for (PairMatch* match : found->second)
                    match->EnsureLoaded();
            }
            std::vector<Spot*> partners;
            CollectVectorPartners(found->second, spot, partners);
            for (Spot* partner : partners)
                superSpot->AddSpot(partner->gel, partner);
        }
        AddSuperSpot(std::move(superSpot));
    }
    YieldForProgress();
}

void MultiMatch::MatchByGroups()
{
    // Gel groups in order of their first gel, each with its gels in gel
    // order.
    std::vector<std::unique_ptr<GroupRecord>> records;
    for (Gel* gel : MatchedGels(gels_)) {
        GroupRecord* record = nullptr;
        for (const auto& r : records) {
            if (r->group == gel->Group())
                record = r.get();
        }
        if (record == nullptr) {
            records.push_back(std::make_unique<GroupRecord>());
            record = records.back().get();
            record->group = gel->Group();
        }
        record->gels.push_back(gel);
    }

    // Only the progress texts name the groups.
    const MultiMatchContext* context = Context();
    SetProgressText("Matching in groups...");
    for (const auto& record : records) {
        const std::string matching = "Matching in group " + GroupName(context, *record) + "...";
        SetProgressText(matching);
        const std::size_t n = record->gels.size();
        record->table.Reset(static_cast<int>(n));
        for (std::size_t c = 0; c < n; ++c)
            record->table.InitGelColumn(static_cast<int>(c), *record->gels[c]);
        for (std::size_t j = 1; j <= n; ++j) {
            SetProgressText(FetchingText(*record->gels[j - 1], j, n));
            for (std::size_t k = j; k < n; ++k)
                LinkPair(experiment_, record->gels[j - 1], record->gels[k],
                         record->table.Column(static_cast<int>(j - 1)), record->table.Column(static_cast<int>(k)),
                         static_cast<int>(j - 1), static_cast<int>(k));
        }
        SetProgressText(matching);
        multimatchanalysis::RunMultiMatch(record->table, record->results, MultiMatchTable::kWithinGels);
        YieldForProgress();
        if (!ProgressShouldContinue())
            return;
    }

    SetProgressText("Matching between groups...");
    const int groupCount = static_cast<int>(records.size());
    MultiMatchTable between(groupCount);
    for (int i = 0; i < groupCount; ++i) {
        GroupRecord& later = *records[static_cast<std::size_t>(i)];
        MultiMatchTable::InitFromSuperSpots(between.Column(i), later.results, i, groupCount);
        for (int k = 0; k < i; ++k) {
            GroupRecord& earlier = *records[static_cast<std::size_t>(k)];
            for (int c = 0; c < later.table.ColumnCount(); ++c)
                MultiMatchTable::RemoveEntry(later.table.Column(c), static_cast<int>(earlier.gels.size()));
            for (int c = 0; c < earlier.table.ColumnCount(); ++c)
                MultiMatchTable::RemoveEntry(earlier.table.Column(c), static_cast<int>(later.gels.size()));
            SetProgressText("Fetching vectors (" + GroupName(context, later) + " -> " + GroupName(context, earlier) +
                            ")...");
            for (std::size_t p = 0; p < later.gels.size(); ++p) {
                Gel* a = later.gels[p];
                for (std::size_t q = 0; q < earlier.gels.size(); ++q) {
                    Gel* b = earlier.gels[q];
                    const int ip = static_cast<int>(p);
                    const int iq = static_cast<int>(q);
                    if (GelPosition(a) < GelPosition(b)) {
                        PairMatch copy(experiment_, a, b, true);
                        if (copy.IsAttached())
                            MultiMatchTable::LinkByMatchThunk(later.table.Column(ip), earlier.table.Column(iq), ip,
                                                              iq, &copy);
                    } else {
                        PairMatch copy(experiment_, b, a, true);
                        if (copy.IsAttached())
                            MultiMatchTable::LinkByMatchThunk(earlier.table.Column(iq), later.table.Column(ip), iq,
                                                              ip, &copy);
                    }
                }
            }
            MultiMatchTable::CombineRows(between.Column(i), between.Column(k), i, k);
        }
    }

    SetProgressText("Matching between groups...");
    MultiMatchResults results;
    multimatchanalysis::RunMultiMatch(between, results, MultiMatchTable::kBetweenGroups);

    SetProgressText("Creating super spots...");
    for (const auto& result : results) {
        auto superSpot = std::make_unique<SuperSpot>(this);
        for (int g = 0; g < groupCount; ++g) {
            const MultiMatchCandidate* groupResult = result->GroupAt(g);
            if (groupResult == nullptr)
                continue;
            const GroupRecord& record = *records[static_cast<std::size_t>(g)];
            for (std::size_t c = 0; c < record.gels.size(); ++c) {
                if (Spot* spot = groupResult->SpotAt(static_cast<int>(c)))
                    superSpot->AddSpot(record.gels[c], spot);
            }
        }
        AddSuperSpot(std::move(superSpot));
    }
}
