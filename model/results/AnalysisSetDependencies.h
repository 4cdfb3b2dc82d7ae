#pragma once

#include <cstdint>
#include <vector>

class AnalysisSet;
class AnalysisSets;

// AnalysisSetDependencies: which set operations of a list reach a set
// through their operand links (and so would lose an operand when it is
// deleted, or would make a loop when it became one of its operands).
//
// The search runs over a snapshot of the list taken at construction: the
// position of each set, whether it is a set operation (flag 0x02) and the
// positions of its operands (an id of 0 or of a set not in the list is no
// operand). Only set operations are walked; a plain set reached as an
// operand ends its branch. Stored chains can be thousands of sets deep and
// damaged data can hold loops, so the walk keeps its own stack and its
// on-path marks cut loops.
class AnalysisSetDependencies {
public:
    explicit AnalysisSetDependencies(AnalysisSets& sets);

    // One byte per list position: 1 for every set operation that reaches
    // the target through operands; the target itself counts when it is a
    // set operation. All 0 for a target not in the list.
    std::vector<uint8_t> MarkDependents(const AnalysisSet* target);

    // Depth-first search from the set operation at position `from` for the
    // set at position `target`: false when `from` is on the current path or
    // no set operation, true when it is the target or an operand is, else
    // whether an operand that was not visited yet reaches it. Leaves `from`
    // visited. Marks are those of the current MarkDependents pass.
    bool DependsOn(int from, int target);

    int Count() const { return static_cast<int>(operand1_.size()); }

private:
    // Whether the operand links of the set operations form a loop.
    bool HasLoop() const;
    // The same answers as a depth-first search from every set operation,
    // found in one backward walk from the target; used when the links hold
    // a loop, where searches cannot share their answers and a search per
    // set would cost the square of a long chain.
    std::vector<uint8_t> ReachingSets(int target) const;

    std::vector<int> operand1_;
    std::vector<int> operand2_;
    std::vector<uint8_t> isOperation_;
    // The marks of each search are stamps of its pass number, so that a new
    // pass clears them all without touching them.
    bool IsVisited(int i) const { return visited_[static_cast<std::size_t>(i)] == pass_; }
    bool IsOnPath(int i) const { return onPath_[static_cast<std::size_t>(i)] == pass_; }
    std::vector<uint32_t> visited_;
    std::vector<uint32_t> onPath_;
    uint32_t pass_ = 1;
    // Without loops every finished search is exact, so its answer is kept
    // for the rest of the pass (-1 unknown); with loops a search cut by an
    // on-path mark may under-report, and nothing is kept.
    std::vector<int8_t> known_;
    bool keepAnswers_ = false;
    std::vector<const AnalysisSet*> sets_;
};

// The sets to delete with `set`: the dependents of it in list order,
// without the set itself and without the sets in `deletedLater` (selected
// for deletion after it, so deleted on their own turn).
std::vector<AnalysisSet*> DependentsToDelete(AnalysisSets& sets, const AnalysisSet& set,
                                             const std::vector<const AnalysisSet*>& deletedLater);

// The sets offered as an operand of the set operation `owner`: every set
// that does not reach it (so neither the owner nor any set operation built
// on it), in list order.
std::vector<AnalysisSet*> OperandCandidates(AnalysisSets& sets, const AnalysisSet& owner);
