/*
 * Two static slots hold the conversions from an experiment or group pointer to its gel interface;
 * a conversion has to be installed before a lookup can use it.
 */
#include "core/gel/GelContext.h"

#include "core/base/LinkSlot.h"

namespace {

LinkSlot<Experiment, GelContext> g_contexts;
LinkSlot<GelGroup, GelGroupLink> g_groupLinks;

}  // namespace

void InstallGelContextOf(GelContextOfExperiment conversion)
{
    g_contexts.Install(conversion);
}

void InstallGelGroupLinkOf(GelGroupLinkOfGroup conversion)
{
    g_groupLinks.Install(conversion);
}

GelContext* GelContextOf(Experiment* experiment)
{
    return g_contexts.Of(experiment);
}

GelGroupLink* GelGroupLinkOf(GelGroup* group)
{
    return g_groupLinks.Of(group);
}
