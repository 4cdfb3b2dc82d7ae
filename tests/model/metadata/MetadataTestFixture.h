#pragma once

// A stored experiment with gels and stored spots (the multi-match fixture)
// with the metadata layer installed on its core, and looks into the rows
// the metadata layer wrote.
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"
#include "tests/core/multimatch/MultiMatchTestFixture.h"

#include <string>
#include <vector>

class MetadataFixture : public MultiMatchStoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stored key of the entity with the options (texts "o1", ...; the
    // first selected); fails the test when it was not stored.
    MetadataKey& StoredKey(const std::string& name, int entity, int valueType, int options = 1);
    // Current rows below a row id, as "object_type/object_id/info_type=value".
    std::vector<std::string> CurrentRowsBelow(int parentId);
    // Rows of an info type that are current (valid_to NULL).
    int CurrentRowsOfType(const std::string& infoType);
    // The registry as "entity:id:name" lines.
    static std::vector<std::string> RegistryLines();
    // The registry read again from the database.
    std::vector<std::string> ReloadedRegistryLines();
    // An experiment of two gels with three spots each and three stored
    // superspots, (gel 0 spot 1, gel 1 spot 1), (gel 0 spot 2) and (gel 0
    // spot 3, gel 1 spot 3), the last with the "Description" "Actin"; the
    // multi-match read again with the texts. Their ids in that order.
    std::vector<int32_t> MakeThreeSuperSpots();
    // The values of an annotation as "text|comment|url suffix".
    static std::vector<std::string> TextsOf(const MetadataAnnotation& row);
    // Lets the next `allowed` journal rows through and refuses every later
    // one, as a connection that fails mid-way would.
    void FailOperationsAfter(int allowed);
    void StopFailing();
    // Refuses every new row of the object info store (of the journal with
    // `journal`) for which the SQL condition over NEW holds, as the engine
    // refuses a row it has no room for, until StopRefusingRows. A refused
    // row is refused again when the manager sends it a second way.
    void RefuseRowsWhere(const std::string& condition, bool journal = false);
    void StopRefusingRows();
    // The core's database opened again through a driver that fails what the
    // returned script names (statements, commits); done once, before the
    // test makes what it works on.
    fakeodbc::Script& Faults();
    // Every fault of that script lifted: the disk has room again.
    void Room();

private:
    fakeodbc::Script* faults_ = nullptr;
};
