#include "core/gel/GelContext.h"

#include <atomic>

namespace {

std::atomic<GelContextOfExperiment> g_contextOf{nullptr};
std::atomic<GelGroupLinkOfGroup> g_groupLinkOf{nullptr};

}  // namespace

void InstallGelContextOf(GelContextOfExperiment conversion)
{
    g_contextOf.store(conversion);
}

void InstallGelGroupLinkOf(GelGroupLinkOfGroup conversion)
{
    g_groupLinkOf.store(conversion);
}

GelContext* GelContextOf(Experiment* experiment)
{
    const GelContextOfExperiment conversion = g_contextOf.load();
    return experiment != nullptr && conversion != nullptr ? conversion(experiment) : nullptr;
}

GelGroupLink* GelGroupLinkOf(GelGroup* group)
{
    const GelGroupLinkOfGroup conversion = g_groupLinkOf.load();
    return group != nullptr && conversion != nullptr ? conversion(group) : nullptr;
}
