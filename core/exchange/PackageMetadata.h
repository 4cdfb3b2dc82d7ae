#pragma once

#include <string>

// What an experiment package needs of the metadata layer, which lives above
// the core and installs an implementation at start-up: the key definitions
// and the annotations of objects as the texts of its annotation files.
// Object kinds are the metadata entities: 2 experiment, 3 group, 4 gel,
// 5 superspot. Without an implementation a package carries no keys and no
// annotations, and those records of a package are passed over on import.
class PackageMetadata {
public:
    static constexpr int kExperiment = 2;
    static constexpr int kGroup = 3;
    static constexpr int kGel = 4;
    static constexpr int kSuperSpot = 5;

    virtual ~PackageMetadata() = default;

    // The key definitions; empty when there are none.
    virtual std::string ExportKeys() = 0;
    // The annotations of one object; empty when it has none.
    virtual std::string ExportObjectAnnotations(int experimentId, int objectId, int entity) = 0;
    // Parses key definitions and merges them into the registry; false when
    // the text cannot be parsed (nothing merged).
    [[nodiscard]] virtual bool ImportKeys(const std::string& text) = 0;
    // Stores the annotations of the text for one object under the operation.
    virtual void ImportObjectAnnotations(int operation, const std::string& text, int objectId, int experimentId,
                                         int entity) = 0;
    // The object's annotations as the Metadata element of the XML export
    // (key and annot children); empty when it has none.
    virtual std::string MetadataXml(int objectId, int experimentId, int entity)
    {
        (void)objectId;
        (void)experimentId;
        (void)entity;
        return {};
    }
};

// The installed implementation, or null.
PackageMetadata* GetPackageMetadata();
// Installs one that the caller keeps alive (null removes it); the previous.
PackageMetadata* SetPackageMetadata(PackageMetadata* metadata);
