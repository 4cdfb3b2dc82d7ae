#pragma once

#include "core/gel/Gel.h"
#include "core/gel/GelContext.h"
#include "core/helpers/GroupColour.h"
#include "core/base/LazyObject.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/base/ObjectList.h"

#include <optional>
#include <string>

class Experiment;
class Gel;

// GelGroup: one group of gels of an experiment (the gels of one condition,
// say), shown with its name and colour wherever gels are compared.
//
// It is the owning list of its gels and loads itself on first access to that
// list: the gel ids of its source group, then its attributes. A group may
// stand for a group of another experiment (in an experiment built from
// others): its gels are then those of the source experiment's source group.
// Its attributes are object info of type "GEL_GROUP" (the owning experiment,
// object id = group id): NAME, POSITION (1-based place in the experiment),
// COLOR (0x02BBGGRR, 0 none) and ANNOT. An unload keeps the gels and the
// colour and forgets name and annotation. Owned by its experiment's list and
// deleted through the virtual destructor.
class GelGroup : public ObjectArrayList<Gel>, public LazyObject, public GelGroupLink {
public:
    // SaveAttributes bits.
    static constexpr unsigned kNameBit = 1;
    static constexpr unsigned kPositionBit = 2;
    static constexpr unsigned kColourBit = 4;
    static constexpr unsigned kAnnotationBit = 8;

    // A source experiment id of 0 means the experiment's own, a source group
    // id of 0 the group id.
    GelGroup(Experiment* experiment, int id, int sourceExperimentId, int sourceGroupId);
    ~GelGroup() override;

    GelGroup(const GelGroup&) = delete;
    GelGroup& operator=(const GelGroup&) = delete;

    Experiment* GetExperiment() const { return experiment_; }
    int Id() const { return id_; }
    // The experiment whose gels the group shows: its own unless borrowed.
    int SourceExperimentId() const;
    int SourceGroupId() const { return sourceGroupId_; }
    bool IsBorrowed() const;

    const std::optional<RgbColour>& Colour() const { return colour_; }
    void SetColour(const std::optional<RgbColour>& colour) { colour_ = colour; }
    const std::string& Name() const { return name_; }
    const std::string& Annotation() const { return annotation_; }

    // Sets the name; with `store` also stores NAME under its own change
    // "MODIFY_GROUP_NAME". A store is refused (the user is told) when the
    // experiment is read-only; false then. A store that fails (reported)
    // stores nothing and leaves the name as it was.
    [[nodiscard]] bool SetName(const std::string& name, bool store);
    // Sets the annotation and stores ANNOT under "MODIFY_GROUP_ANNOT";
    // refused and failing like SetName.
    [[nodiscard]] bool SetAnnotation(const std::string& text);
    // For each selected key, in the order NAME, POSITION, COLOR, ANNOT: ends
    // the current value and writes the new one, under the caller's
    // operation, whose commit stores them. Loads the group first. False at
    // the first failed write (reported), which fails the operation.
    [[nodiscard]] bool SaveAttributes(int operation, unsigned bits);
    // Reads NAME, ANNOT and COLOR; an old annotation moves to the group's
    // "Description" annotation once (MoveOldAnnotation): with ANNOT stored
    // empty under "GRP_ANNOT_UPDATE", or, in a read-only experiment, shown
    // there only. A load that finds ANNOT empty stores nothing.
    void LoadAttributes();

    // The gel with that database id, from the last gel to the first.
    Gel* FindGel(int gelId);
    int GetGelCount() { return GetCount(); }
    // With `countAverageToCome`, one more for a group of at least two gels
    // without an average gel: the average gel that averaging will add.
    int GetGelCount(bool countAverageToCome);
    // Ends the gel's stored data under the operation, closes its image file
    // and removes and deletes it.
    void DeleteGel(int operation, Gel* gel);
    // The group's place in its experiment (0-based), or -1.
    int GetIndex() const;

    // Makes a gel of this group with that id (0: not stored yet) and
    // appends it.
    Gel* AddNewGel(int gelId);
    // A new gel for an image file, stored by the ADD_GEL operation; null,
    // with no gel left behind, when the operation was refused or failed.
    // `imageStored`, when given, tells whether the image was written into
    // the experiment's folder (the gel keeps pointing at its file if not).
    Gel* AddGelForFile(const std::string& path, bool* imageStored = nullptr);

    // ---- What its gels need of it (GelGroupLink) ---------------------------------

    Experiment* GroupExperiment() const override { return experiment_; }
    int GroupDatabaseId() const override { return id_; }
    int GroupSourceExperimentId() const override { return SourceExperimentId(); }
    int IndexOfGel(const Gel* gel) override { return IndexOf(gel); }

protected:
    void OnAccess() override;
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override;
    std::string GetLoadingText() const override;

private:
    class Record : public ObjectInfoRecord {
    public:
        explicit Record(const GelGroup& group);
        int GetExperimentId() const override;
        int GetObjectId() const override { return group_.id_; }

    private:
        const GelGroup& group_;
    };

    // Whether a store may go on; tells the user when the experiment is
    // read-only.
    bool MayStore() const;
    // Stores the selected attributes under their own journaled change, all
    // or nothing; false when nothing was stored (reported).
    [[nodiscard]] bool StoreChange(const std::string& changeName, unsigned bits);

    Experiment* experiment_;
    std::optional<RgbColour> colour_;
    std::string name_;
    std::string annotation_;
    int id_;
    int sourceExperimentId_;
    int sourceGroupId_;
    bool destroying_ = false;
};
