/*
 * Answers which set operations reach a given set through their operands, working on list positions
 * instead of pointers or ids. The constructor resolves the operand ids once and checks the links
 * for a loop, and that check picks the method. Without a loop, MarkDependents runs DependsOn from
 * each operation and shares the answers through known_; with one, ReachingSets walks backwards
 * from the target. The two free functions build a fresh search per call and turn its marks into
 * sets, so the list must not change while they run.
 */
#include "model/results/AnalysisSetDependencies.h"

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"

#include <algorithm>
#include <unordered_map>

AnalysisSetDependencies::AnalysisSetDependencies(AnalysisSets& sets)
{
    const int count = sets.GetCount();
    std::unordered_map<int32_t, int> positions;
    positions.reserve(static_cast<std::size_t>(count));
    sets_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        sets_.push_back(sets.Item(i));
        positions.emplace(sets_.back()->Id(), i);  // the first of equal ids, as FindSet finds it
    }
    // Gives -1 both for "no operand" (id 0) and for an id that is not in the list; the walks skip
    // negative positions before they index with them.
    auto positionOf = [&positions](int32_t id) {
        if (id == 0)
            return -1;
        const auto found = positions.find(id);
        return found == positions.end() ? -1 : found->second;
    };
    operand1_.resize(static_cast<std::size_t>(count));
    operand2_.resize(static_cast<std::size_t>(count));
    isOperation_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const AnalysisSet& set = *sets_[static_cast<std::size_t>(i)];
        isOperation_[static_cast<std::size_t>(i)] = set.HasFlag(AnalysisSet::kOperationDecides) ? 1 : 0;
        operand1_[static_cast<std::size_t>(i)] = positionOf(set.Operand1());
        operand2_[static_cast<std::size_t>(i)] = positionOf(set.Operand2());
    }
    // 0 can stand for "unmarked" because pass_ starts at 1 and is raised before each search of
    // MarkDependents.
    visited_.assign(static_cast<std::size_t>(count), 0);
    onPath_.assign(static_cast<std::size_t>(count), 0);
    known_.assign(static_cast<std::size_t>(count), -1);
    // Has to come last: HasLoop reads the operand positions and the operation flags filled above.
    keepAnswers_ = !HasLoop();
}

bool AnalysisSetDependencies::HasLoop() const
{
    // Colours of an iterative depth-first walk: 0 new, 1 on the stack, 2 done.
    std::vector<uint8_t> colour(operand1_.size(), 0);
    std::vector<std::pair<int, int>> stack;  // node, next operand
    for (int start = 0; start < Count(); ++start) {
        if (colour[static_cast<std::size_t>(start)] != 0 || !isOperation_[static_cast<std::size_t>(start)])
            continue;
        stack.emplace_back(start, 0);
        colour[static_cast<std::size_t>(start)] = 1;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next < 2) {
                const int operand = next == 0 ? operand1_[static_cast<std::size_t>(node)]
                                              : operand2_[static_cast<std::size_t>(node)];
                // Advanced before the push below, since emplace_back may move the stack's storage
                // and leave node and next dangling.
                ++next;
                if (operand < 0 || !isOperation_[static_cast<std::size_t>(operand)])
                    continue;
                // An operand still on the stack closes a loop; a set that is its own operand is
                // caught here at once.
                if (colour[static_cast<std::size_t>(operand)] == 1)
                    return true;
                if (colour[static_cast<std::size_t>(operand)] == 0) {
                    colour[static_cast<std::size_t>(operand)] = 1;
                    stack.emplace_back(operand, 0);
                }
                continue;
            }
            // Done sets are kept apart from those on the stack, so two operations sharing one
            // operand are no loop: the second finds colour 2 and passes on.
            colour[static_cast<std::size_t>(node)] = 2;
            stack.pop_back();
        }
    }
    return false;
}

bool AnalysisSetDependencies::DependsOn(int from, int target)
{
    const auto at = [](auto& v, int i) -> auto& { return v[static_cast<std::size_t>(i)]; };
    if (from < 0 || from >= Count() || IsOnPath(from) || !at(isOperation_, from))
        return false;
    if (from == target)
        return true;
    struct Frame {
        int node;
        int next;
        bool result;
    };
    std::vector<Frame> stack{{from, 0, false}};
    at(onPath_, from) = pass_;
    bool last = false;  // the answer of the frame popped last
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < 2) {
            const int operand = frame.next == 0 ? at(operand1_, frame.node) : at(operand2_, frame.node);
            ++frame.next;
            if (operand < 0)
                continue;
            // Tested before the operation check further down, because the target may be a plain
            // set, which the walk would otherwise skip as the end of a branch.
            if (operand == target) {
                // Found: this search answers at once, without finishing its
                // node (which stays on the path for the rest of the pass).
                if (keepAnswers_)
                    at(known_, frame.node) = 1;
                stack.pop_back();
                last = true;
                if (!stack.empty())
                    stack.back().result = true;
                continue;
            }
            // Keeps long chains cheap. With 0 the plain target, 1 built on 0 and 2 built on 1, the
            // search from 1 stores known_[1] = 1, and the search from 2 reads it here instead of
            // walking down again.
            if (keepAnswers_ && at(known_, operand) >= 0) {
                frame.result = frame.result || at(known_, operand) == 1;
                continue;
            }
            if (IsVisited(operand) || IsOnPath(operand) || !at(isOperation_, operand))
                continue;
            at(onPath_, operand) = pass_;
            stack.push_back({operand, 0, false});
            continue;
        }
        // The set leaves the path but stays visited, so another branch of the same pass does not
        // walk it a second time.
        at(onPath_, frame.node) = 0;
        at(visited_, frame.node) = pass_;
        last = frame.result;
        if (keepAnswers_)
            at(known_, frame.node) = last ? 1 : 0;
        stack.pop_back();
        if (!stack.empty() && last)
            stack.back().result = true;
    }
    return last;
}

std::vector<uint8_t> AnalysisSetDependencies::MarkDependents(const AnalysisSet* target)
{
    std::vector<uint8_t> dependent(operand1_.size(), 0);
    const auto found = std::find(sets_.begin(), sets_.end(), target);
    if (found == sets_.end())
        return dependent;
    const int targetPosition = static_cast<int>(found - sets_.begin());
    if (!keepAnswers_)
        return ReachingSets(targetPosition);
    // The kept answers hold for one target only. They are cleared here and not in the loop, since
    // they have to outlive the change of pass_ to be shared between the searches.
    std::fill(known_.begin(), known_.end(), int8_t{-1});
    for (int i = 0; i < Count(); ++i) {
        if (!isOperation_[static_cast<std::size_t>(i)])
            continue;
        // Each start needs its own pass: a search that finds the target leaves sets marked as on
        // the path, and DependsOn would answer false for such a set if it were the next start in
        // the same pass.
        ++pass_;
        dependent[static_cast<std::size_t>(i)] = DependsOn(i, targetPosition) ? 1 : 0;
    }
    return dependent;
}

std::vector<uint8_t> AnalysisSetDependencies::ReachingSets(int target) const
{
    // Walks the operand links backwards from the target: a set operation
    // that has a marked set (or the target) as an operand reaches it.
    std::vector<std::vector<int>> usedBy(operand1_.size());
    for (int i = 0; i < Count(); ++i) {
        if (!isOperation_[static_cast<std::size_t>(i)])
            continue;
        for (const int operand : {operand1_[static_cast<std::size_t>(i)], operand2_[static_cast<std::size_t>(i)]}) {
            if (operand >= 0)
                usedBy[static_cast<std::size_t>(operand)].push_back(i);
        }
    }
    std::vector<uint8_t> reaching(operand1_.size(), 0);
    if (isOperation_[static_cast<std::size_t>(target)])
        reaching[static_cast<std::size_t>(target)] = 1;
    std::vector<int> pending{target};
    // Each set is queued at most once, which ends the walk on loops. If 1 and 2 are each other's
    // operand and 1 is the target, 1 queues 2, and 2 finds 1 already seen.
    std::vector<uint8_t> seen(operand1_.size(), 0);
    seen[static_cast<std::size_t>(target)] = 1;
    while (!pending.empty()) {
        const int node = pending.back();
        pending.pop_back();
        for (const int user : usedBy[static_cast<std::size_t>(node)]) {
            reaching[static_cast<std::size_t>(user)] = 1;
            if (!seen[static_cast<std::size_t>(user)]) {
                seen[static_cast<std::size_t>(user)] = 1;
                pending.push_back(user);
            }
        }
    }
    return reaching;
}

// Only collects; nothing is deleted here, so position i of the marks still matches sets.Item(i).
// The test against the set itself is needed because a set operation is marked as its own
// dependent.
std::vector<AnalysisSet*> DependentsToDelete(AnalysisSets& sets, const AnalysisSet& set,
                                             const std::vector<const AnalysisSet*>& deletedLater)
{
    AnalysisSetDependencies search(sets);
    const std::vector<uint8_t> dependent = search.MarkDependents(&set);
    std::vector<AnalysisSet*> result;
    for (int i = 0; i < search.Count(); ++i) {
        AnalysisSet* other = sets.Item(i);
        if (!dependent[static_cast<std::size_t>(i)] || other == &set ||
            std::find(deletedLater.begin(), deletedLater.end(), other) != deletedLater.end())
            continue;
        result.push_back(other);
    }
    return result;
}

// Leaves out what MarkDependents marks for the owner, since taking one of those sets as an operand
// would close a loop.
std::vector<AnalysisSet*> OperandCandidates(AnalysisSets& sets, const AnalysisSet& owner)
{
    AnalysisSetDependencies search(sets);
    const std::vector<uint8_t> dependent = search.MarkDependents(&owner);
    std::vector<AnalysisSet*> result;
    for (int i = 0; i < search.Count(); ++i) {
        if (!dependent[static_cast<std::size_t>(i)])
            result.push_back(sets.Item(i));
    }
    return result;
}
