#include "model/results/AnalysisSetList.h"

#include "core/analysisset/AnalysisSet.h"
#include "core/gel/Gel.h"
#include "core/spot/Spot.h"
#include "model/results/RangeCondition.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// What a set's own rules (manual members, filters) say before any set
// operation; `final` when a manual member decided, which ends the
// evaluation.
struct OwnAnswer {
    bool member = true;
    bool final = false;
};

OwnAnswer EvaluateOwnRules(AnalysisSet& set, const ComparedSuperSpot& superSpot, std::span<uint8_t> perGroup)
{
    OwnAnswer answer;
    answer.member = !set.HasFlag(AnalysisSetList::kEmptySet);
    if (set.HasFlag(AnalysisSet::kManualMembers)) {
        for (int k = 0; k < superSpot.GetGelCount(); ++k) {
            const Spot* spot = superSpot.SpotOnGel(k);
            bool removed = false;
            if (spot == nullptr || !spot->active || !set.LookupMember(superSpot.GetGel(k), spot->id, removed))
                continue;
            std::fill(perGroup.begin(), perGroup.end(), static_cast<uint8_t>(removed ? 0 : 1));
            answer.member = !removed;
            answer.final = true;
            return answer;
        }
    }
    if (set.HasFlag(AnalysisSet::kFiltersDecide))
        answer.member = set.EvaluateFilters(superSpot, perGroup);
    return answer;
}

bool Combine(int32_t operation, bool first, bool second)
{
    switch (operation) {
    case AnalysisSet::kIntersection:
        return first && second;
    case AnalysisSet::kDifference:
        return first && !second;
    default:
        return first || second;
    }
}

}  // namespace

bool AnalysisSetList::EvaluateRangeCondition(int32_t columnId, const ComparedSuperSpot& superSpot,
                                             std::span<const int32_t> groups, bool disjunctive, bool inverted,
                                             float lower, float upper, float parameter,
                                             std::span<uint8_t> perGroup)
{
    RangeParameter* rangeParameter = nullptr;
    if (FindRangeParameter(columnId, &rangeParameter) < 0)
        return false;
    RangeCondition condition;
    condition.groups = groups;
    condition.disjunctive = disjunctive;
    condition.inverted = inverted;
    condition.lower = lower;
    condition.upper = upper;
    condition.testParameter = parameter;
    return ::EvaluateRangeCondition(*rangeParameter, *table_, superSpot, condition, perGroup, valueMemo_);
}

bool AnalysisSetList::IsMember(AnalysisSet* set, const ComparedSuperSpot& superSpot, std::span<uint8_t> perGroup)
{
    if (set == nullptr)
        return true;
    const OwnAnswer own = EvaluateOwnRules(*set, superSpot, perGroup);
    if (own.final || !set->HasFlag(AnalysisSet::kOperationDecides))
        return own.member;

    // Set operations nest as deep as users chained them; they are walked
    // with an explicit stack. Each set is evaluated once per call (shared
    // operands are remembered), and a set met again while it is still being
    // evaluated closes a cycle: every set on that cycle is no member.
    struct Frame {
        AnalysisSet* set;
        bool cyclic = false;
    };
    std::vector<uint8_t> scratch(perGroup.size(), 1);
    std::unordered_map<const AnalysisSet*, bool> done;
    std::unordered_set<const AnalysisSet*> onPath;
    std::vector<Frame> stack;
    stack.push_back({set});
    onPath.insert(set);

    const auto finish = [&](bool member) {
        const Frame frame = stack.back();
        stack.pop_back();
        onPath.erase(frame.set);
        done[frame.set] = frame.cyclic ? false : member;
    };
    // The operand's answer when it is known; none when it must be
    // evaluated first (then it is pushed).
    const auto operandAnswer = [&](int32_t id) -> std::optional<bool> {
        AnalysisSet* operand = FindSet(id);
        if (operand == nullptr)
            return true;  // a deleted operand counts as every superspot
        if (const auto it = done.find(operand); it != done.end())
            return it->second;
        if (onPath.contains(operand)) {
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                it->cyclic = true;
                if (it->set == operand)
                    break;
            }
            return false;
        }
        std::fill(scratch.begin(), scratch.end(), uint8_t{1});
        const OwnAnswer operandOwn = EvaluateOwnRules(*operand, superSpot, scratch);
        if (operandOwn.final || !operand->HasFlag(AnalysisSet::kOperationDecides)) {
            done[operand] = operandOwn.member;
            return operandOwn.member;
        }
        stack.push_back({operand});
        onPath.insert(operand);
        return std::nullopt;
    };

    while (!stack.empty()) {
        const AnalysisSet* current = stack.back().set;
        const std::optional<bool> first = operandAnswer(current->Operand1());
        if (!first.has_value())
            continue;
        const std::optional<bool> second = operandAnswer(current->Operand2());
        if (!second.has_value())
            continue;
        finish(Combine(current->Operation(), *first, *second));
    }

    const bool member = done[set];
    std::fill(perGroup.begin(), perGroup.end(), static_cast<uint8_t>(member ? 1 : 0));
    return member;
}
