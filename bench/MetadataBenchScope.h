#pragma once

// The metadata layer installed on a benchmark database's core, with empty
// caches, for the life of the scope; removed again at its end.
#include "core/experiment/Core.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataServices.h"

namespace bench {

class MetadataScope {
public:
    explicit MetadataScope(Core& core)
    {
        InstallMetadataServices();
        ClearMetadataCaches();
        SetMetadataCore(&core);
    }
    ~MetadataScope()
    {
        ClearMetadataCaches();
        SetMetadataCore(nullptr);
        UninstallMetadataServices();
    }
    MetadataScope(const MetadataScope&) = delete;
    MetadataScope& operator=(const MetadataScope&) = delete;
};

}  // namespace bench
