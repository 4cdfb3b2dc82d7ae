/*
 * Turns a tree of linked scale candidates into leaf-to-root paths and weighs two paths of one tree
 * against each other. CollectPaths walks the tree and, at a leaf, calls FromLeaf to enter the
 * candidates by scale, then ComputeFlags, which needs those entries. CompareScalePaths finds the
 * scale where two paths meet and lets IsSignificantBelow, from value spread and Continuity, decide
 * which gives way. Continuity reads only the flags, so it returns 0 before ComputeFlags has run.
 */
#include "analysis/ScalePath.h"

#include <algorithm>

namespace {

// An inclusive bound on a squared distance: an offset of (2, 1) gives 5 and still counts, (2, 2)
// gives 8 and does not.
constexpr float kSamePlace2 = 5.0f;
// A path below its branch point counts when its values spread by more than
// this share of its whole fall, or it stays in place over this many steps.
constexpr double kSignificantSpread = 0.1;
constexpr int kSignificantContinuity = 9;

bool Present(int32_t c)
{
    return c != kNoCandidate;
}

const ScaleCandidate& At(const ScaleCandidateList& candidates, int32_t i)
{
    return candidates[static_cast<std::size_t>(i)];
}

}  // namespace

ScalePath ScalePath::FromLeaf(const ScaleCandidateList& candidates, int32_t leaf)
{
    ScalePath path;
    // Zero is a valid list index, so skipped scales need their own mark.
    path.candidate.fill(kNoCandidate);
    path.leafScale = At(candidates, leaf).scale;
    int32_t root = leaf;
    // Scales rise strictly along a parent chain, so it has at most 31 links.
    for (int32_t c = leaf; c != kNoCandidate; c = At(candidates, c).parent) {
        const int scale = At(candidates, c).scale;
        // Guards the array only: a candidate at or above kScaleCount gets no entry but still
        // becomes the root, so rootScale may lie outside the array, where valueAt gives 0.
        if (scale < kScaleCount)
            path.candidate[static_cast<std::size_t>(scale)] = c;
        root = c;
    }
    path.rootScale = At(candidates, root).scale;
    return path;
}

void ScalePath::ComputeFlags(const ScaleCandidateList& candidates)
{
    const auto near = [&](int32_t a, int32_t b) {
        return Present(a) && Present(b) && Distance2(At(candidates, a), At(candidates, b)) <= kSamePlace2;
    };
    for (int i = 0; i < kScaleCount; ++i) {
        const int32_t p = candidate[static_cast<std::size_t>(i)];
        const int32_t a = i > 0 ? candidate[static_cast<std::size_t>(i - 1)] : kNoCandidate;
        const int32_t b = i + 1 < kScaleCount ? candidate[static_cast<std::size_t>(i + 1)] : kNoCandidate;
        uint8_t f = 0;
        if (Present(p)) {
            if (near(a, p))
                f |= kFromBelow;
            if (near(b, p))
                f |= kToAbove;
            // kAcross can stand beside one of the side flags: with A at (0, 0), P at (2, 1) and B
            // at (-1, 0), A is near both but P is not near B, so the word is kFromBelow | kAcross
            // and adds 2 to the continuity.
            if (f == (kFromBelow | kToAbove))
                f |= kThrough;
            else if (near(a, b))
                f |= kAcross;
        } else if (near(a, b)) {
            f = kBridged;
        }
        flags[static_cast<std::size_t>(i)] = f;
    }
}

int ScalePath::Continuity(int n) const
{
    int sum = 0;
    for (int i = std::min(n, kScaleCount - 1); i >= 0; --i) {
        const uint8_t f = flags[static_cast<std::size_t>(i)];
        sum += (f & (kAcross | kBridged)) != 0 ? 1 : 0;
        sum += (f & (kFromBelow | kToAbove)) != 0 ? 1 : 0;
        sum += (f & kThrough) != 0 ? 2 : 0;
    }
    return sum;
}

int ScalePath::ValueRange(const ScaleCandidateList& candidates, int n) const
{
    int low = 65536;
    int high = -1;
    for (int i = 0; i <= std::min(n, kScaleCount - 1); ++i) {
        const int32_t c = candidate[static_cast<std::size_t>(i)];
        if (!Present(c))
            continue;
        low = std::min<int>(low, At(candidates, c).value);
        high = std::max<int>(high, At(candidates, c).value);
    }
    return high > low ? high - low : 0;
}

bool ScalePath::IsSignificantBelow(const ScaleCandidateList& candidates, int branchScale) const
{
    const auto valueAt = [&](int scale) {
        const int32_t c = scale >= 0 && scale < kScaleCount ? candidate[static_cast<std::size_t>(scale)] : kNoCandidate;
        return Present(c) ? static_cast<double>(At(candidates, c).value) : 0.0;
    };
    // With 1000 at the leaf and 200 at the root the fall is 800, so the spread must exceed 80.
    // Ending at branchScale - 1 leaves the shared candidate out of both measures.
    const double fall = valueAt(leafScale) - valueAt(rootScale);
    return ValueRange(candidates, branchScale - 1) > kSignificantSpread * fall ||
           Continuity(branchScale - 1) > kSignificantContinuity;
}

float ScalePath::Score(const ScaleCandidateList& candidates, int fromScale) const
{
    float score = 0.0f;
    float factor = 1.0f;
    for (int i = std::max(fromScale, 0); i < kScaleCount; ++i) {
        const int32_t c = candidate[static_cast<std::size_t>(i)];
        if (!Present(c))
            continue;
        score += factor * static_cast<float>(At(candidates, c).linkScore);
        // Applied after the candidate's own term: link scores 10 and 20 with a first weight of 0.5
        // give 10 + 0.5 * 20 = 20.
        factor *= At(candidates, c).weight;
    }
    return score;
}

void CollectPaths(const ScaleCandidateList& candidates, int32_t root, std::vector<ScalePath>& paths)
{
    paths.clear();
    std::vector<int32_t> stack{root};
    std::vector<int32_t> children;
    while (!stack.empty()) {
        const int32_t c = stack.back();
        stack.pop_back();
        const ScaleCandidate& node = At(candidates, c);
        if (node.firstChild == kNoCandidate) {
            paths.push_back(ScalePath::FromLeaf(candidates, c));
            paths.back().ComputeFlags(candidates);
            continue;
        }
        // Pushed in reverse so that they are taken in order.
        children.clear();
        for (int32_t k = node.firstChild; k != kNoCandidate; k = At(candidates, k).nextSibling)
            children.push_back(k);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

void CompareScalePaths(const ScaleCandidateList& candidates, ScalePath& first, ScalePath& last)
{
    int branch = -1;
    // A candidate has a single parent, so everything above the lowest shared entry is shared too
    // and the scan can stop there.
    for (int i = 0; i < kScaleCount && branch < 0; ++i) {
        const int32_t c = first.candidate[static_cast<std::size_t>(i)];
        if (Present(c) && c == last.candidate[static_cast<std::size_t>(i)])
            branch = i;
    }
    if (branch < 0)
        return;  // paths of different trees never meet
    const bool lastSignificant = last.IsSignificantBelow(candidates, branch);
    if (first.IsSignificantBelow(candidates, branch)) {
        if (!lastSignificant)
            last.valid = false;
        return;
    }
    first.valid = false;
    // Only leafScale moves: the entries and flags below the branch stay stored, and Score leaves
    // them out only when it starts no lower than the new leafScale.
    if (!lastSignificant)
        last.leafScale = branch;
}
