#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CoreServices;
class CoreSettings;
class DatabaseManager;
class Experiment;
class Gel;
class GelGroup;
class Workflow;
struct Spot;

// GelContext: what a gel needs of the experiment that holds it. The
// experiment implements it; the gel topic lies below the experiment and never
// includes it. A gel keeps its experiment as an opaque pointer for those
// above and reaches it as a GelContext (GelContextOf).
class GelContext {
public:
    // The services of the core that owns the experiment (its road to the
    // user and its database).
    virtual CoreServices* GelCore() const = 0;
    // The experiment's settings and work flow.
    virtual CoreSettings& GelSettings() = 0;
    virtual const Workflow& GelWorkflow() const = 0;
    // The experiment's open database, or null.
    virtual DatabaseManager* GelDatabase() const = 0;
    // Whether the experiment is opened read-only, is built from the gels of
    // other experiments (and which), and whether it allows the operation.
    virtual bool IsGelReadOnly() const = 0;
    virtual bool HoldsGelsOfOthers() const = 0;
    virtual const std::vector<int>& GelSourceExperimentIds() const = 0;
    virtual bool AllowsGelOperation(int code) const = 0;
    // Turns the experiment's MFA mode on in memory.
    virtual void TurnOnGelMfaMode() = 0;
    // The folder of the experiment's gel images, the attributes loaded first
    // when asked; a new folder, stored when asked.
    virtual std::string GelsFolder(bool loadFirst) = 0;
    virtual void SetGelsFolder(const std::string& folder, bool store) = 0;
    // The gradient information of the experiment's puzzle for the gradient
    // id (the attributes loaded first), or null.
    virtual const std::string* GelGradientInfo(const std::string& gradientId) = 0;
    // Every gel of every group, in group and gel order.
    enum class GelsWanted {
        All,     // the experiment loaded first
        Loaded,  // only those of loaded groups of a loaded experiment
        Listed,  // as the lists give them (reading a list loads it)
    };
    virtual std::vector<Gel*> ContextGels(GelsWanted wanted) = 0;
    // The gel leaves what the experiment shows and compares.
    virtual void ReleaseGel(Gel& gel, bool keepLists) = 0;
    // The gel's spot array moved: whoever keeps addresses of its records is
    // told.
    virtual void GelSpotsMoved(Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase) = 0;

protected:
    ~GelContext() = default;
};

// GelGroupLink: what a gel needs of the group that holds it. The group
// implements it.
class GelGroupLink {
public:
    // The group's experiment, or null.
    virtual Experiment* GroupExperiment() const = 0;
    // The group's database id.
    virtual int GroupDatabaseId() const = 0;
    // The experiment that holds the group's rows.
    virtual int GroupSourceExperimentId() const = 0;
    // The gel's index in the group, or -1.
    virtual int IndexOfGel(const Gel* gel) = 0;

protected:
    ~GelGroupLink() = default;
};

// How the gel topic finds these interfaces from the pointers a gel keeps:
// the experiment and the group install their conversions when their first
// object is made.
using GelContextOfExperiment = GelContext* (*)(Experiment* experiment);
using GelGroupLinkOfGroup = GelGroupLink* (*)(GelGroup* group);
void InstallGelContextOf(GelContextOfExperiment conversion);
void InstallGelGroupLinkOf(GelGroupLinkOfGroup conversion);

// The experiment's context, or null (no experiment).
GelContext* GelContextOf(Experiment* experiment);
// The group's link, or null (no group).
GelGroupLink* GelGroupLinkOf(GelGroup* group);
