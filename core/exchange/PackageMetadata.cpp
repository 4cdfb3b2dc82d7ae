/*
 * Keeps the one process-wide, unowned pointer to the metadata implementation in an atomic, so
 * lookup and replacement are each indivisible.
 */
#include "core/exchange/PackageMetadata.h"

#include <atomic>

namespace {

std::atomic<PackageMetadata*> installed{nullptr};

}  // namespace

PackageMetadata* GetPackageMetadata()
{
    return installed.load();
}

PackageMetadata* SetPackageMetadata(PackageMetadata* metadata)
{
    return installed.exchange(metadata);
}
