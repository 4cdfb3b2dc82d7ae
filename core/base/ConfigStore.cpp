/*
 * Holds the process-wide settings store pointer and substitutes an in-memory store while it is
 * null.
 */
#include "core/base/ConfigStore.h"

#include "core/base/MapConfigStore.h"

namespace {

constinit ConfigStore* installed = nullptr;

ConfigStore& FallbackStore()
{
    // Created on first use; its values outlast later installs.
    static MapConfigStore store;
    return store;
}

}  // namespace

ConfigStore& GetConfigStore()
{
    return installed != nullptr ? *installed : FallbackStore();
}

ConfigStore* SetConfigStore(ConfigStore* store)
{
    ConfigStore* previous = installed;
    installed = store;
    return previous;
}
