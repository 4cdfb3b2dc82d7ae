#include "core/match/MatchContext.h"

#include <atomic>

namespace {

std::atomic<MatchContextOfExperiment> g_contextOf{nullptr};

}  // namespace

void InstallMatchContextOf(MatchContextOfExperiment conversion)
{
    g_contextOf.store(conversion);
}

MatchContext* MatchContextOf(Experiment* experiment)
{
    const MatchContextOfExperiment conversion = g_contextOf.load();
    return experiment != nullptr && conversion != nullptr ? conversion(experiment) : nullptr;
}
