#pragma once

#include <cstdint>
#include <set>
#include <string>

// PackageCompleteness: whether the records of a package that an import read
// make a whole package, or whether the file was cut short. The package
// carries no counts, so this goes by what its records announce:
// - a record that opens a unit announces the record that closes it: the
//   superspot texts their '^', a group head ('$') its 'q', a gel head (''')
//   its 'W', a ']' its spot record, a match ('r') its 'o', a vector ('J') its
//   '8', mesh sizes other than 0 their nodes, a dump ('v') its 'x', a value
//   its key, a set ('l') its 'y' and 'z';
// - the magic announces the head: the version, the name and the
//   annotation;
// - the "ANALYS_SET" dump announces every set whose members follow;
// - a package whose gels have their "GEL" dumps is one of today's, which
//   end every gel with its dump and write the "EXPERIMENT" dump after the
//   groups and matches; older packages have neither.
// A cut between whole units that none of these rules covers (after a
// group head, a gel head or a spot before the first gel dump arrived, and
// between the "EXPERIMENT" and "ANALYS_SET" dumps) leaves a package that
// reads as a whole shorter one.
class PackageCompleteness {
public:
    // Every record's tag, before its payload is read.
    void OnTag(uint8_t tag);
    // The payloads that the rules look at.
    void OnDumpEntity(const std::string& entity) { entity_ = entity; }
    void OnValueObject(int32_t objectId);
    void OnMeshSize(int32_t rows, int32_t columns);
    void OnSetId(int32_t setId) { arrivedSets_.insert(setId); }

    // After the last record: whether everything announced arrived.
    bool Complete() const;

private:
    unsigned head_ = 0;  // bits of the version, name and annotation records seen
    bool superSpotOpen_ = false;
    bool groupHeadOpen_ = false;
    bool gelHeadOpen_ = false;
    bool spotOpen_ = false;
    bool matchOpen_ = false;
    bool vectorOpen_ = false;
    bool meshNodesOwed_ = false;
    bool dumpOpen_ = false;
    bool valueOpen_ = false;
    int setStage_ = 0;  // 1 after 'l', 2 after 'y', 0 after 'z'
    std::string entity_;
    int gels_ = 0;
    int gelDumps_ = 0;
    bool experimentDump_ = false;
    std::set<int32_t> announcedSets_;
    std::set<int32_t> arrivedSets_;
};
