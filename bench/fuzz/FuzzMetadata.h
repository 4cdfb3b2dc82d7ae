#pragma once

// The metadata layer on the fuzz core, as the program installs it at
// start-up: key definitions and annotations are read and stored, not passed
// over. A key conflict is answered by merging every key, so that the merge
// runs too (the dialog's answer with every box cleared).

#include "core/experiment/Core.h"
#include "model/metadata/MetadataKeyImport.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataServices.h"

#include <vector>

inline void InstallFuzzMetadata(Core& core)
{
    struct MergeEvery final : KeyConflictResolver {
        bool Resolve(std::vector<KeyConflict>& conflicts) override
        {
            for (KeyConflict& conflict : conflicts)
                conflict.skip = false;
            return true;
        }
    };
    static MergeEvery resolver;
    static const bool installed = [&core] {
        InstallMetadataServices();
        ClearMetadataCaches();
        SetMetadataCore(&core);
        SetKeyConflictResolver(&resolver);
        return true;
    }();
    (void)installed;
}
