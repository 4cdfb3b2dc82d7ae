/*
 * Builds gels from a seeded random sequence, links them pair by pair with vectors of which some
 * are wrong on purpose, and runs the multi-matching on them. The gels are finished before the
 * first match is made, because the vectors hold addresses inside the spot lists. The truth and
 * both ways of matching come back in the same form, sorted groups of gel and spot position, so
 * they can be compared directly. One way links all gels in one table; the other solves each group
 * of gels first and then joins the groups' superspots.
 */
#include "tests/analysis/MultiMatchGels.h"

#include "analysis/MultiMatchComputation.h"
#include "analysis/MultiMatchLinking.h"
#include "tests/support/SyntheticGel.h"

#include <algorithm>

namespace multimatchgels {

namespace {

// The protein number sets the place on a grid 100 columns wide with steps of 10: protein 237 lands
// at x 370, y 20. A protein therefore has the same position on every gel.
Spot ActiveSpot(int id, int protein)
{
    Spot spot;
    spot.id = id;
    spot.x = static_cast<float>(protein % 100) * 10.0f;
    spot.y = static_cast<float>(protein / 100) * 10.0f;
    spot.r = 4.0f;
    spot.intensity = 1000.0f;
    spot.UpdateActive();
    return spot;
}

// Gives 0 to n - 1; the min catches a product that rounds up to n. For n = 0 the result is -1,
// which the vector loop below takes as no partner.
int Below(synthgel::Random& random, int n)
{
    return std::min(n - 1, static_cast<int>(random.Uniform() * n));
}

}  // namespace

// All draws come from one generator, so their order is part of the result: an added or moved draw
// changes the gels and vectors made after it.
GelSet::GelSet(const Spec& spec)
{
    synthgel::Random random(spec.seed);
    for (int g = 0; g < spec.gels; ++g) {
        std::vector<int> shown;
        for (int p = 0; p < spec.proteins; ++p) {
            if (random.Uniform() >= spec.dropout)
                shown.push_back(p);
        }
        // -1 stands for a spot without a protein, which is made inactive below.
        for (int k = 0; k < spec.inactivePerGel; ++k)
            shown.push_back(-1);
        // Shuffled, so that list order says nothing about the protein.
        for (std::size_t i = shown.size(); i > 1; --i)
            std::swap(shown[i - 1], shown[static_cast<std::size_t>(Below(random, static_cast<int>(i)))]);
        auto gel = std::make_unique<Gel>(nullptr, 0);
        for (std::size_t s = 0; s < shown.size(); ++s) {
            // The max gives inactive spots the position of protein 0, as -1 has no place on the
            // grid.
            Spot spot = ActiveSpot(static_cast<int>(s) + 1, std::max(shown[s], 0));
            if (shown[s] < 0)
                spot.SetManualActive(false);
            gel->Spots().AppendSpot(std::move(spot));
        }
        // Kept in the order of the gel's spot list, so a spot's position finds its protein.
        proteinOf_.push_back(std::move(shown));
        gels_.push_back(std::move(gel));
    }
    // Only cells with i < j are ever filled; the rest stay null.
    matches_.resize(gels_.size());
    for (int i = 0; i < spec.gels; ++i) {
        matches_[static_cast<std::size_t>(i)].resize(gels_.size());
        for (int j = i + 1; j < spec.gels; ++j) {
            // Without allPairs just the pairs with gel 0 are matched: 0-1 and 0-2 for three gels.
            if (!spec.allPairs && i != 0)
                continue;
            Gel& gel0 = GelAt(i);
            Gel& gel1 = GelAt(j);
            const std::vector<int>& proteins0 = proteinOf_[static_cast<std::size_t>(i)];
            const std::vector<int>& proteins1 = proteinOf_[static_cast<std::size_t>(j)];
            // Leads from a protein to its spot position on gel j, or to -1 if it dropped out
            // there. One entry is enough, as a protein is on a gel at most once.
            std::vector<int> spotOfProtein1(static_cast<std::size_t>(spec.proteins), -1);
            for (std::size_t s = 0; s < proteins1.size(); ++s) {
                if (proteins1[s] >= 0)
                    spotOfProtein1[static_cast<std::size_t>(proteins1[s])] = static_cast<int>(s);
            }
            auto match = std::make_unique<PairMatch>(nullptr, &gel0, &gel1, false);
            const int count1 = static_cast<int>(proteins1.size());
            for (std::size_t s = 0; s < proteins0.size(); ++s) {
                int partner = -1;
                if (proteins0[s] >= 0)
                    partner = spotOfProtein1[static_cast<std::size_t>(proteins0[s])];
                else if (random.Uniform() < 0.5)
                    partner = Below(random, count1);  // a vector from an inactive spot
                if (partner < 0)
                    continue;
                // The shift is 1 to count1 - 1, so the vector ends on another spot: with 5 spots
                // and partner 3 it goes to 4, 0, 1 or 2. If the gel has a single spot, the shift
                // comes to 0 and the partner stays.
                if (random.Uniform() < spec.wrongVectors)
                    partner = (partner + 1 + Below(random, count1 - 1)) % count1;
                MatchVector vector;
                vector.spot0 = &gel0.Spots()[static_cast<int>(s)];
                vector.spot1 = &gel1.Spots()[partner];
                vector.kind = MatchVector::kPrimary;
                match->Vectors().Resize(match->Vectors().Count() + 1, vector);
            }
            matches_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = std::move(match);
        }
    }
}

// Also null for a pair given in the wrong order and for one the constructor left out.
const PairMatch* GelSet::Match(int i, int j) const
{
    if (i < 0 || j <= i || j >= GelCount())
        return nullptr;
    return matches_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].get();
}

// Collects the spots by protein, leaving out inactive ones. A protein seen on one gel only still
// makes a group, with one member.
std::vector<Group> GelSet::Truth() const
{
    std::vector<Group> byProtein;
    for (std::size_t g = 0; g < proteinOf_.size(); ++g) {
        for (std::size_t s = 0; s < proteinOf_[g].size(); ++s) {
            const int protein = proteinOf_[g][s];
            if (protein < 0)
                continue;
            if (byProtein.size() <= static_cast<std::size_t>(protein))
                byProtein.resize(static_cast<std::size_t>(protein) + 1);
            byProtein[static_cast<std::size_t>(protein)].emplace_back(static_cast<int>(g), static_cast<int>(s));
        }
    }
    std::vector<Group> truth;
    for (Group& group : byProtein) {
        // A protein that dropped out of every gel leaves an empty entry if a higher number was
        // seen.
        if (group.empty())
            continue;
        std::sort(group.begin(), group.end());
        truth.push_back(std::move(group));
    }
    std::sort(truth.begin(), truth.end());
    return truth;
}

// Subtracts the start of the list from the pointer, so the spot must lie in this very gel's list;
// a copy of it will not do.
Member GelSet::MemberOf(int gel, const Spot* spot)
{
    return {gel, static_cast<int>(spot - GelAt(gel).Spots().Spots().data())};
}

// Columns without a spot are skipped. Sorting inside and across the groups removes the order in
// which the matching found them.
std::vector<Group> GroupsOf(GelSet& set, const MultiMatchResults& results, const std::vector<int>& gelOfColumn)
{
    std::vector<Group> groups;
    for (const auto& result : results) {
        Group group;
        for (int c = 0; c < result->ColumnCount(); ++c) {
            if (const Spot* spot = result->SpotAt(c))
                group.push_back(set.MemberOf(gelOfColumn[static_cast<std::size_t>(c)], spot));
        }
        std::sort(group.begin(), group.end());
        groups.push_back(std::move(group));
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

std::vector<Group> MatchOnePhase(GelSet& set, MultiMatchRunStats* stats)
{
    const int n = set.GelCount();
    MultiMatchTable table(n);
    std::vector<int> gelOfColumn;
    for (int g = 0; g < n; ++g) {
        table.InitGelColumn(g, set.GelAt(g));
        gelOfColumn.push_back(g);
    }
    if (stats != nullptr)
        stats->Mark("table_rows");
    // All columns have their rows by now, and column numbers equal gel numbers, so the pair needs
    // no translation.
    LinkAllPairs(table, [&set](int i, int j) { return set.Match(i, j); });
    if (stats != nullptr)
        stats->Mark("table_links");
    MultiMatchResults results;
    RunMultiMatch(table, results, MultiMatchTable::kWithinGels, stats);
    return GroupsOf(set, results, gelOfColumn);
}

// The sizes split the gels in order: {2, 3} makes one group of gels 0 and 1 and one of gels 2 to
// 4. Gels beyond the sum of the sizes take no part.
std::vector<Group> MatchByGroups(GelSet& set, const std::vector<int>& groupSizes)
{
    struct GroupRecord {
        int firstGel = 0;
        int gelCount = 0;
        MultiMatchTable table;
        MultiMatchResults results;
    };
    std::vector<GroupRecord> records;
    int next = 0;
    for (int size : groupSizes) {
        GroupRecord& record = records.emplace_back();
        record.firstGel = next;
        record.gelCount = size;
        next += size;
    }
    // Inside each group.
    for (GroupRecord& record : records) {
        record.table.Reset(record.gelCount);
        for (int p = 0; p < record.gelCount; ++p)
            record.table.InitGelColumn(p, set.GelAt(record.firstGel + p));
        // The table counts columns from 0 within the group, so firstGel is added to get the set's
        // gel numbers.
        LinkAllPairs(record.table, [&set, &record](int p, int q) {
            return set.Match(record.firstGel + p, record.firstGel + q);
        });
        RunMultiMatch(record.table, record.results, MultiMatchTable::kWithinGels);
    }
    // Between the groups: the groups are consecutive, so every gel of an
    // earlier group comes first in its pair match.
    const int groupCount = static_cast<int>(records.size());
    MultiMatchTable between(groupCount);
    // Since k stays below i, column k of the table between the groups was already filled in an
    // earlier round.
    for (int i = 0; i < groupCount; ++i) {
        GroupRecord& later = records[static_cast<std::size_t>(i)];
        MultiMatchTable::InitFromSuperSpots(between.Column(i), later.results, i, groupCount);
        for (int k = 0; k < i; ++k) {
            GroupRecord& earlier = records[static_cast<std::size_t>(k)];
            // The tables of the first phase are used again for each pair of groups; their results
            // have been taken by then.
            for (int p = 0; p < later.gelCount; ++p)
                MultiMatchTable::RemoveEntry(later.table.Column(p), earlier.gelCount);
            for (int q = 0; q < earlier.gelCount; ++q)
                MultiMatchTable::RemoveEntry(earlier.table.Column(q), later.gelCount);
            for (int p = 0; p < later.gelCount; ++p) {
                for (int q = 0; q < earlier.gelCount; ++q)
                    MultiMatchTable::LinkByMatchThunk(earlier.table.Column(q), later.table.Column(p), q, p,
                                                      set.Match(earlier.firstGel + q, later.firstGel + p));
            }
            // Comes after the linking of the gel columns for this pair of groups.
            CombineRows(between.Column(i), between.Column(k), i, k);
        }
    }
    MultiMatchResults results;
    RunMultiMatch(between, results, MultiMatchTable::kBetweenGroups);

    std::vector<Group> groups;
    for (const auto& result : results) {
        Group group;
        for (int c = 0; c < groupCount; ++c) {
            // Null when the superspot has no part in this group.
            const MultiMatchCandidate* inGroup = result->GroupAt(c);
            if (inGroup == nullptr)
                continue;
            const GroupRecord& record = records[static_cast<std::size_t>(c)];
            for (int p = 0; p < inGroup->ColumnCount(); ++p) {
                if (const Spot* spot = inGroup->SpotAt(p))
                    group.push_back(set.MemberOf(record.firstGel + p, spot));
            }
        }
        std::sort(group.begin(), group.end());
        groups.push_back(std::move(group));
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

}  // namespace multimatchgels
