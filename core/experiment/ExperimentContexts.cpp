// What the experiment's gels and matches need of it: the experiment as their
// GelContext and MatchContext.

#include "core/experiment/Experiment.h"

#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"

std::string Experiment::GelsFolder(bool loadFirst)
{
    // Without loadFirst the answer is whatever the attributes hold at the moment, which is still
    // the empty string before a first load.
    if (loadFirst)
        EnsureLoaded();
    return attributes_.GelsPath();
}

void Experiment::SetGelsFolder(const std::string& folder, bool store)
{
    // A copy, because GelsPath returns a reference to the very string that SetGelsPathText
    // overwrites.
    const std::string before = attributes_.GelsPath();
    // Comes before the save, since SaveGelsPath takes no path and stores the one held in the
    // attributes.
    attributes_.SetGelsPathText(folder);
    // Not stored (reported): the experiment keeps what the database has.
    if (store && !attributes_.SaveGelsPath(0))
        attributes_.SetGelsPathText(before);
}

const std::string* Experiment::GelGradientInfo(const std::string& gradientId)
{
    EnsureLoaded();
    const PuzzleInfo& puzzle = attributes_.Puzzle();
    // Bounded by both lists: with three ids and two infos, the third id is never compared and
    // yields nullptr. The first of duplicate ids wins. The result points into the puzzle's own
    // vector, so it must not be kept across a change of that list.
    for (size_t i = 0; i < puzzle.gradientIds.size() && i < puzzle.gradientInfos.size(); ++i) {
        if (puzzle.gradientIds[i] == gradientId)
            return &puzzle.gradientInfos[i];
    }
    return nullptr;
}

std::vector<Gel*> Experiment::ContextGels(GelsWanted wanted)
{
    std::vector<Gel*> gels;
    switch (wanted) {
    case GelsWanted::All:
        EnsureLoaded();
        for (int g = 0; g < GetCount(); ++g) {
            GelGroup* group = Item(g);
            for (int i = 0; i < group->GetCount(); ++i)
                gels.push_back(group->Item(i));
        }
        break;
    case GelsWanted::Loaded:
        // An experiment that is still loading counts too, so code running during the load gets the
        // gels listed so far; otherwise the result stays empty and no load starts.
        if (!IsLoaded() && !IsLoading())
            break;
        for (int g = 0; g < GetCount(); ++g) {
            GelGroup* group = Item(g);
            if (!group->IsLoaded() && !group->IsLoading())
                continue;
            for (int i = 0; i < group->GetCount(); ++i)
                gels.push_back(group->Item(i));
        }
        break;
    case GelsWanted::Listed:
        // Unlike the other two cases, this neither calls EnsureLoaded nor looks at any load state.
        for (int g = 0; g < GetCount(); ++g) {
            GelGroup* group = Item(g);
            for (int k = 0; group != nullptr && k < group->GetCount(); ++k)
                gels.push_back(group->Item(k));
        }
        break;
    }
    return gels;
}

void Experiment::TellMatchChanged(PairMatch& match)
{
    if (view_ != nullptr)
        view_->OnMatchChanged(&match);
}

void Experiment::TellMatchesReset()
{
    if (view_ != nullptr)
        view_->OnMatchesReset();
}
