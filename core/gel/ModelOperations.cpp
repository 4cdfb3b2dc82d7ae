/*
 * Forwards five model operations to routines kept in one process-wide slot. SetOperations replaces
 * the whole set at once, and each forwarding function looks its routine up again on every call, so
 * a replacement counts from the next call on. A set with some routines empty is accepted; the
 * program stops only when an empty one is asked for.
 */
#include "core/gel/ModelOperations.h"

#include "core/base/ServiceSlot.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace modeloperations {

namespace {

// A local static is constructed on first use, so SetOperations can run from another file's static
// initialiser, whatever order the files are initialised in.
ServiceSlot<Operations>& Slot()
{
    static ServiceSlot<Operations> slot;
    return slot;
}

// The routine, or the end of the program: an object that silently skipped
// its operation would leave the journal and the window out of step.
template <class Routine>
Routine Required(Routine routine, const char* name)
{
    // Calling an empty std::function would throw std::bad_function_call, which does not say which
    // routine is absent.
    if (!routine) {
        std::fprintf(stderr,
                     "model operation not registered: no %s (the operation manager registers it; "
                     "a double through modeloperations::SetOperations)\n",
                     name);
        std::abort();
    }
    // Held by value, so a routine that calls SetOperations while it runs does not destroy the
    // object being executed.
    return routine;
}

}  // namespace

Operations SetOperations(Operations operations)
{
    return Slot().Exchange(std::move(operations));
}

bool CreateGroup(Experiment& experiment, int sourceExperimentId, int sourceGroupId, bool mfa)
{
    return Required(Slot().Get().createGroup, "createGroup")(experiment, sourceExperimentId, sourceGroupId, mfa);
}

bool AddGels(Experiment& experiment, const std::vector<Gel*>& gels, bool mfa, std::vector<Gel*>* unstoredImages)
{
    return Required(Slot().Get().addGels, "addGels")(experiment, gels, mfa, unstoredImages);
}

bool SetCropPolygon(Experiment& experiment, const std::vector<Gel*>& gels, const OutlinePolygon* polygon, int code)
{
    return Required(Slot().Get().setCropPolygon, "setCropPolygon")(experiment, gels, polygon, code);
}

bool ManualPairmatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel)
{
    return Required(Slot().Get().manualPairmatch, "manualPairmatch")(multiMatch, target, source, gel);
}

bool ManualMultimatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel)
{
    return Required(Slot().Get().manualMultimatch, "manualMultimatch")(multiMatch, target, source, gel);
}

}  // namespace modeloperations
