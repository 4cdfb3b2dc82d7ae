#include "core/exchange/ExperimentPackage.h"

#include "core/analysisset/AnalysisSetRowStore.h"
#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/spot/DetailedSpot.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelImageStore.h"
#include "core/gel/GelLists.h"
#include "core/helpers/GroupColour.h"
#include "core/experiment/GroupRows.h"
#include "core/base/LittleEndian.h"
#include "core/match/MatchRows.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/OperationJournal.h"
#include "core/exchange/PackageCompleteness.h"
#include "core/exchange/PackageMetadata.h"
#include "core/exchange/PackageRecords.h"
#include "core/exchange/PackageTags.h"
#include "core/exchange/UnfinishedImports.h"
#include "core/base/ProgressScope.h"
#include "core/database/QueryRows.h"
#include "core/base/SaturatingCast.h"
#include "core/helpers/NumberText.h"
#include "core/settings/CoreSettings.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/SuperSpotRowStore.h"
#include "core/match/TransformMesh.h"

#include <array>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace fs = std::filesystem;
namespace tag = packagetag;

namespace {

// The key under which a gel of the package is found: its old group and gel
// ids.
std::string GelKey(int32_t groupId, int32_t gelId)
{
    char key[20];
    std::snprintf(key, sizeof key, "%08X:%08X", static_cast<unsigned>(groupId), static_cast<unsigned>(gelId));
    return key;
}

// A text as a quoted field of an annotation record.
std::string QuotedField(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\";";
}

double LoadDoubleLe(const uint8_t* b)
{
    return std::bit_cast<double>(uint64_t{LoadU32le(b)} | (uint64_t{LoadU32le(b + 4)} << 32));
}

// Node counts of a stored mesh are row and column numbers of small integer
// columns.
constexpr int32_t kMaxMeshEdge = 32767;

}  // namespace

// The record reader of one import (package mode). Every table lives for that
// one import.
class ExpExchanger::Reader {
public:
    Reader(PackageRecordStream& stream, PackageFile& file, const std::string& folder, const std::string& fileName,
           int operation, Experiment& experiment)
        : stream_(stream),
          file_(file),
          folder_(folder),
          packageFileName_(fileName),
          operation_(operation),
          experiment_(experiment),
          experimentId_(experiment.DatabaseId()),
          db_(*experiment.GetOpenDatabase()),
          superSpotRows_(db_),
          metadata_(GetPackageMetadata())
    {
    }

    // False when the reading stopped early or was cancelled.
    bool Run()
    {
        bool complete = true;
        uint8_t t = 0;
        for (;;) {
            recordStart_ = file_.Position();
            if (!ReadTag(file_, t))
                break;
            completeness_.OnTag(t);
            if (!HandleRecord(t)) {
                complete = false;
                break;
            }
        }
        // A package cut between two records reads to its end: only what its
        // records announce tells that something is missing.
        if (!file_.Ok() || !completeness_.Complete())
            complete = false;
        FlushSpots();
        FlushVectors();
        SetProgressText("..");
        YieldForProgress();
        return complete && ProgressShouldContinue();
    }

    // Why the reader stopped when the package itself is sound (a gel image
    // that could not be stored); empty otherwise.
    const std::string& Failure() const { return failure_; }
    // The gel image files the import wrote into the experiment's folder.
    const std::vector<std::string>& StoredImages() const { return storedImages_; }

private:
    struct Value {
        int32_t oldId = 0;
        int32_t objectId = 0;
        int32_t parentOldId = 0;
        std::string text;
        double number = 0;
        bool integer = false;
    };

    // ---- Payload helpers -------------------------------------------------------

    std::optional<int32_t> Int()
    {
        int32_t v = 0;
        return ReadIntPayload(file_, v) ? std::optional<int32_t>(v) : std::nullopt;
    }
    std::optional<std::string> Text()
    {
        std::string text;
        return ReadTextPayload(text, file_) ? std::optional<std::string>(std::move(text)) : std::nullopt;
    }

    void ImportAnnotations(const std::string& text, int objectId, int entity)
    {
        if (metadata_ != nullptr && !text.empty())
            metadata_->ImportObjectAnnotations(operation_, text, objectId, experimentId_, entity);
    }

    // ---- Ids the package defines ----------------------------------------------------

    // Notes that the record being read defines `id` among `defined`. An id
    // defined twice is damage: the reader maps ids to the new rows, so the
    // second would silently take the first one's place (a second gel with
    // the first one's id got its matches). False, with the damage and both
    // byte offsets remembered by the file, for a repeat.
    template <typename Id>
    bool Define(std::map<Id, uint64_t>& defined, const Id& id, const std::string& what)
    {
        const auto [at, added] = defined.emplace(id, recordStart_);
        if (added)
            return true;
        return file_.Fail(what + " is defined a second time by the record at byte " + std::to_string(recordStart_) +
                          " (first at byte " + std::to_string(at->second) + ")");
    }

    // ---- The records -------------------------------------------------------------

    // False stops the reader.
    bool HandleRecord(uint8_t t)
    {
        switch (t) {
        case tag::kVersionTag:
            if (const auto v = Int())
                return *v == tag::kVersion;
            return file_.Ok();
        case tag::kName:
            if (const auto name = Text())
                SetProgressText("Importing experiment " + *name + "... ");
            return file_.Ok();
        case tag::kAnnotation:
            if (const auto text = Text()) {
                experiment_.Attributes().SetAnnotationText(*text);
                // A refusal was reported; the import counts it and fails.
                static_cast<void>(experiment_.Attributes().SaveAnnotation(operation_));
            }
            return file_.Ok();
        case tag::kMetadataKeys:
            if (const auto text = Text(); text && metadata_ != nullptr)
                // Key text that cannot be parsed merges nothing; the
                // experiment is imported without those keys.
                static_cast<void>(metadata_->ImportKeys(*text));
            return file_.Ok();
        case tag::kExperimentAnnotations:
            if (const auto text = Text())
                ImportAnnotations(*text, experimentId_, PackageMetadata::kExperiment);
            return file_.Ok();
        case tag::kGroupAnnotations:
        case tag::kSuperSpotAnnotations:
        case tag::kGelAnnotations:
            pendingAnnotation_ = Text();
            return file_.Ok();
        case tag::kSuperSpotName:
            return ReadInto(superSpotTexts_[0]);
        case tag::kSuperSpotComment:
            return ReadInto(superSpotTexts_[2]);
        case tag::kSuperSpotUrl:
            return ReadInto(superSpotTexts_[1]);
        case tag::kSuperSpot:
            return OnSuperSpot();
        case tag::kGroupPosition:
            return OnGroupStart();
        case tag::kGroupName:
            return OnGroupName();
        case tag::kGroupColour:
            if (const auto colour = Int(); colour && group_ != nullptr)
                group_->SetColour(UnpackGroupColour(static_cast<uint32_t>(*colour)));
            return file_.Ok();
        case tag::kGroupAnnotation:
            return OnGroupAnnotation();
        case tag::kGroupId:
            return OnGroupId();
        case tag::kGelFile:
            return OnGelFile();
        case tag::kGelAnnotation:
            if (const auto text = Text(); text && gel_ != nullptr)
                gel_->Info().SetAnnotation(*text);
            return file_.Ok();
        case tag::kGelTechNotes:
            if (const auto text = Text(); text && gel_ != nullptr)
                gel_->Info().SetTechNotes(*text, operation_);
            return file_.Ok();
        case tag::kGelAverage: {
            uint8_t average = 0;
            if (ReadBytePayload(file_, average) && gel_ != nullptr)
                gel_->SetAverageGel(average != 0);
            return file_.Ok();
        }
        case tag::kGelId:
            return OnGelId();
        case tag::kSpotSuperSpot:
            if (const auto id = Int())
                waitingSuperSpot_ = *id;
            return file_.Ok();
        case tag::kSpot:
            return OnSpot();
        case tag::kDumpEntity:
            if (const auto entity = Text()) {
                entity_ = *entity;
                completeness_.OnDumpEntity(*entity);
                SetProgressText("Importing object info... ");
            }
            return file_.Ok();
        case tag::kValueStart:
        case tag::kGelValueStart:
            if (const auto id = Int()) {
                value_ = Value{*id, 0, 0, {}, 0, false};
                // Value ids are those of the stored rows: one per value in
                // the experiment and set dumps, and in each gel's dump.
                if (t == tag::kValueStart && !Define(definedValues_, *id, "value id " + std::to_string(*id)))
                    return false;
                if (t == tag::kGelValueStart &&
                    !Define(definedGelValues_, *id, "value id " + std::to_string(*id) + " of a gel's information"))
                    return false;
            }
            return file_.Ok();
        case tag::kValueObject:
            if (const auto id = Int()) {
                value_.objectId = *id;
                completeness_.OnValueObject(*id);
            }
            return file_.Ok();
        case tag::kValueText:
        case tag::kGelValueText:
            return ReadInto(value_.text);
        case tag::kValueReal:
        case tag::kGelValueReal:
            // A value of another length is skipped as other fixed records are; faults show in Ok().
            static_cast<void>(ReadDoublePayload(file_, value_.number));
            return file_.Ok();
        case tag::kValueInteger:
        case tag::kGelValueInteger:
            if (const auto v = Int()) {
                value_.number = *v;
                value_.integer = true;
            }
            return file_.Ok();
        case tag::kValueParent:
        case tag::kGelValueParent:
            if (const auto id = Int())
                value_.parentOldId = *id;
            return file_.Ok();
        case tag::kGelValueKey:
            return OnGelValueKey();
        case tag::kValueKey:
            return OnValueKey();
        case tag::kMatchGroupA:
        case tag::kMatchGroupB:
            if (const auto id = Int())
                groupOldId_ = *id;
            return file_.Ok();
        case tag::kMatchGelA:
            if (const auto id = Int())
                gelA_ = FindGel(GelKey(groupOldId_, *id));
            return file_.Ok();
        case tag::kMatchGelB:
            if (const auto id = Int()) {
                FlushSpots();
                gelB_ = FindGel(GelKey(groupOldId_, *id));
                BeginMatch(false);
            }
            return file_.Ok();
        case tag::kVectorKind: {
            uint8_t kind = 0;
            if (ReadBytePayload(file_, kind)) {
                vectorKind_ = kind;
                ++counts_[kind == 1 ? 0 : kind == 2 ? 2 : 1];
            }
            return file_.Ok();
        }
        case tag::kVectorSpotA:
            if (const auto id = Int())
                vectorSpotA_ = int64_t{*id} + 1;
            return file_.Ok();
        case tag::kVectorSpotB:
            if (const auto id = Int())
                OnVector(int64_t{*id} + 1);
            return file_.Ok();
        case tag::kMeshRows:
            if (const auto rows = Int()) {
                StoreMatchCounts();
                meshRows_ = *rows;
            }
            return file_.Ok();
        case tag::kMeshColumns:
            if (const auto columns = Int()) {
                meshColumns_ = *columns;
                completeness_.OnMeshSize(meshRows_, meshColumns_);
            }
            return file_.Ok();
        case tag::kForwardMesh:
        case tag::kInverseMesh:
            return OnMesh(t == tag::kInverseMesh);
        case tag::kMatchEnd:
            StoreMatchCounts();
            FlushVectors();
            return SkipRecordPayload(file_);
        case tag::kSetId:
            if (const auto id = Int()) {
                if (!Define(definedSets_, *id, "analysis set id " + std::to_string(*id)))
                    return false;
                completeness_.OnSetId(*id);
                setId_ = *id;
                setMembers_.clear();
                setRemoved_ = false;
                SetProgressText("Importing analysis sets... ");
            }
            return file_.Ok();
        case tag::kSetMember:
            if (const auto id = Int()) {
                const auto mapped = superSpotIds_.find(*id);
                if (mapped != superSpotIds_.end())
                    setMembers_.push_back(mapped->second);
            }
            return file_.Ok();
        case tag::kSetAddedEnd:
        case tag::kSetRemovedEnd:
            StoreSetMembers();
            if (t == tag::kSetAddedEnd)
                setRemoved_ = true;
            return SkipRecordPayload(file_);
        case tag::kLegacySetName:
            if (const auto name = Text()) {
                StoreSetMembers();
                WriteSetHead(setId_, *name);
            }
            return file_.Ok();
        case tag::kLegacyMatchFileA:
        case tag::kLegacyMatchFileB:
            return OnLegacyMatchFile(t == tag::kLegacyMatchFileB);
        case tag::kLegacySpotAnnotation:
            return OnLegacySpotAnnotation();
        case tag::kLegacyFourierOrder:
            if (const auto n = Int())
                fourierOrder_ = *n;
            return file_.Ok();
        case tag::kLegacyFourierShape:
            return OnLegacyFourierShape();
        default:
            // Tags without a meaning here (the image records of older
            // packages, calibration, crop and histogram records among them)
            // are passed over.
            return SkipRecordPayload(file_);
        }
    }

    bool ReadInto(std::string& target)
    {
        if (auto text = Text())
            target = std::move(*text);
        return file_.Ok();
    }

    // ---- Superspots ----------------------------------------------------------

    bool OnSuperSpot()
    {
        const auto oldId = Int();
        if (!oldId)
            return file_.Ok();
        if (!Define(definedSuperSpots_, *oldId, "superspot id " + std::to_string(*oldId)))
            return false;
        if (!superSpotsStarted_)
            SetProgressText("Importing super spots... ");
        const int newId = superSpotRows_.InsertSuperSpot(operation_, experimentId_, superSpotsStarted_);
        superSpotsStarted_ = true;
        if (newId != 0) {
            superSpotIds_[*oldId] = newId;
            if (pendingAnnotation_) {
                ImportAnnotations(*pendingAnnotation_, newId, PackageMetadata::kSuperSpot);
            } else if (!superSpotTexts_[0].empty() || !superSpotTexts_[1].empty() || !superSpotTexts_[2].empty()) {
                // The three texts of older packages: one "Description"
                // value, with the name, the comment and the URL suffix.
                ImportAnnotations("Description;" + QuotedField(superSpotTexts_[0]) + QuotedField(superSpotTexts_[2]) +
                                      QuotedField(superSpotTexts_[1]),
                                  newId, PackageMetadata::kSuperSpot);
            }
        }
        pendingAnnotation_.reset();
        superSpotTexts_ = {};
        return true;
    }

    // A superspot of the package by its old id, made on first use; 0 for
    // none.
    int32_t MapSuperSpot(int32_t oldId)
    {
        if (oldId == 0)
            return 0;
        const auto found = superSpotIds_.find(oldId);
        if (found != superSpotIds_.end())
            return found->second;
        const int newId = superSpotRows_.InsertSuperSpot(operation_, experimentId_, superSpotsStarted_);
        superSpotsStarted_ = true;
        if (newId != 0)
            superSpotIds_[oldId] = newId;
        return newId;
    }

    // ---- Groups ----------------------------------------------------------------

    bool OnGroupStart()
    {
        if (!SkipRecordPayload(file_))
            return false;
        group_ = nullptr;
        const int id = GroupRowStore(db_).AddGroupRow(operation_, experimentId_, 0, 0);
        if (id != 0)
            group_ = experiment_.AddGroup(id, 0, 0, -1);
        groupOldId_ = 0;
        return db_.Commit();
    }

    bool OnGroupName()
    {
        const auto name = Text();
        if (name && group_ != nullptr) {
            group_->EnsureLoaded();
            static_cast<void>(group_->SetName(*name, false));  // without a store the name cannot be refused
            SetProgressText("Importing group " + *name + "... ");
        }
        return file_.Ok();
    }

    bool OnGroupAnnotation()
    {
        const auto text = Text();
        if (!text || group_ == nullptr)
            return file_.Ok();
        group_->EnsureLoaded();
        // A stored group is present through its POSITION, so it is stored
        // along with the name and the colour.
        if (!group_->SaveAttributes(operation_, GelGroup::kNameBit | GelGroup::kPositionBit | GelGroup::kColourBit))
            return false;
        if (!text->empty() && ObjectInfoStore(db_).InsertObjectInfo(operation_, 0, experimentId_, "GEL_GROUP",
                                                                   group_->Id(), "ANNOT", 0, &*text, false) < 0)
            return false;
        return true;
    }

    bool OnGroupId()
    {
        const auto oldId = Int();
        if (!oldId)
            return file_.Ok();
        groupOldId_ = *oldId;
        if (group_ != nullptr) {
            if (!Define(definedGroups_, *oldId, "group id " + std::to_string(*oldId)))
                return false;
            groups_[*oldId] = group_;
            if (pendingAnnotation_)
                ImportAnnotations(*pendingAnnotation_, group_->Id(), PackageMetadata::kGroup);
        }
        pendingAnnotation_.reset();
        return true;
    }

    // ---- Gels --------------------------------------------------------------------

    Gel* FindGel(const std::string& key) const
    {
        const auto found = gelsByKey_.find(key);
        return found == gelsByKey_.end() ? nullptr : found->second;
    }

    bool OnGelFile()
    {
        const auto name = Text();
        if (!name)
            return false;
        FlushSpots();
        gel_ = nullptr;
        spotsWanted_ = false;
        // The image must be a file of the package folder itself.
        if (group_ == nullptr || !IsPlainImageName(*name, packageFileName_))
            return false;
        const std::string path = folder_ + "/" + *name;
        std::error_code ec;
        if (fs::is_symlink(path, ec) || !fs::is_regular_file(path, ec))
            return false;
        SetProgressText("Importing gel " + *name + "... ");
        Gel* gel = group_->AddNewGel(0);
        gel->SetFilePath(path);
        if (!ReadGelImageFileOfGel(*gel)) {
            group_->Remove(gel, true);
            return false;
        }
        if (!db_.Commit())
            return false;
        GroupRowStore(db_).AddGelRow(operation_, *gel);
        // Without its stored image the gel would point into the package
        // folder, which the user may remove: the import fails instead
        // (SaveGelImage has told why).
        if (!SaveGelImage(operation_, *gel)) {
            failure_ = "the image of gel " + gel->GetName() + " could not be stored in the experiment's folder";
            return false;
        }
        storedImages_.push_back(gel->InfoRecord().FilePath());
        gel->ImageFileMapping().Close();
        gel_ = gel;
        spotsWanted_ = !gel->HasSpots();
        gelsByFile_[*name] = gel;
        gelInfoIds_.clear();
        definedGelValues_.clear();
        definedSpots_.clear();
        return true;
    }

    bool OnGelId()
    {
        const auto oldId = Int();
        if (!oldId)
            return file_.Ok();
        if (gel_ != nullptr) {
            if (!Define(definedGels_, GelKey(groupOldId_, *oldId),
                        "gel id " + std::to_string(*oldId) + " of group " + std::to_string(groupOldId_)))
                return false;
            gelsByKey_[GelKey(groupOldId_, *oldId)] = gel_;
            if (pendingAnnotation_)
                ImportAnnotations(*pendingAnnotation_, gel_->DatabaseId(), PackageMetadata::kGel);
        }
        pendingAnnotation_.reset();
        return true;
    }

    // ---- Spots -----------------------------------------------------------------

    bool OnSpot()
    {
        if (!spotsWanted_ || gel_ == nullptr)
            return SkipRecordPayload(file_);
        stream_.SetFile(&file_);
        stream_.SetWriting(false);
        auto spot = std::make_unique<DetailedSpot>(gel_);
        const bool read = spot->Serialize(stream_);
        stream_.SetFile(nullptr);
        if (!file_.Ok())
            return false;
        const int32_t superSpot = waitingSuperSpot_;
        waitingSuperSpot_ = 0;
        if (!read || gel_->DatabaseId() == 0 || (gel_->IsAverageGel() && spot->id == 0))
            return true;
        // A spot is found by its id within its gel.
        if (!Define(definedSpots_, spot->id,
                    "spot id " + std::to_string(spot->id) + " of gel " + gel_->GetName()))
            return false;
        if (spot->legacySetMask != 0)
            StoreLegacySets(*spot);
        spot->SetSuperSpotIdLink(MapSuperSpot(superSpot));
        waitingSpots_.push_back(std::move(spot));
        lastSpot_ = waitingSpots_.back().get();
        lastSpotStored_ = false;
        return true;
    }

    // The set mask of older spot records: a superspot of just this spot
    // becomes a member of every set whose bit is set.
    void StoreLegacySets(DetailedSpot& spot)
    {
        const int32_t id = SuperSpotOfSpotAlone(spot);
        if (id == 0)
            return;
        AnalysisSetRowStore rows(db_);
        for (int k = 1; k <= 32; ++k) {
            if ((spot.legacySetMask & (1u << (k - 1))) == 0)
                continue;
            const int32_t member = id;
            rows.StoreAnalysisSetMembers(operation_, experimentId_, k, {&member, 1}, false);
            if (legacySets_.insert(k).second)
                WriteSetHead(k, "Set " + std::to_string(k));
        }
        SuperSpotRowStore(db_).RemoveSuperSpotFromSet(operation_, experimentId_, id);
    }

    // Stores a superspot holding only the spot in the current set; its id.
    // The spot's link is left as it was.
    int32_t SuperSpotOfSpotAlone(DetailedSpot& spot)
    {
        const uintptr_t link = spot.superSpotLink;
        SuperSpot superSpot;
        superSpot.AddSpot(gel_, static_cast<Spot*>(&spot));
        SuperSpot* list[] = {&superSpot};
        const bool stored = SuperSpotRowStore(db_).StoreSuperSpotSet(operation_, experimentId_, list, false);
        spot.superSpotLink = link;
        return stored ? superSpot.DatabaseId() : 0;
    }

    void WriteSetHead(int32_t setId, const std::string& name)
    {
        ObjectInfoStore store(db_);
        store.InsertObjectInfo(operation_, 0, experimentId_, "ANALYS_SET", setId, "NAME", 0, &name, false);
        store.InsertObjectInfo(operation_, 0, experimentId_, "ANALYS_SET", setId, "FLAG", 132, nullptr, true);
    }

    void FlushSpots()
    {
        if (waitingSpots_.empty() || gel_ == nullptr)
            return;
        SetProgressText("Saving spots... ");
        std::vector<DetailedSpot*> spots;
        spots.reserve(waitingSpots_.size());
        for (const auto& spot : waitingSpots_)
            spots.push_back(spot.get());
        // A refusal was reported, and a reported error fails the import.
        (void)SpotRowStore(db_).StoreSpots(operation_, *gel_, spots, false);
        (void)db_.Commit();  // a refusal was reported, and a reported error fails the import
        // The last spot stays for the older records that change it.
        lastSpotHolder_ = std::move(waitingSpots_.back());
        lastSpot_ = lastSpotHolder_.get();
        lastSpotStored_ = true;
        lastSpotGel_ = gel_;
        waitingSpots_.clear();
    }

    // ---- Gel and experiment information --------------------------------------------

    bool OnGelValueKey()
    {
        const auto key = Text();
        if (!key)
            return file_.Ok();
        if (gel_ == nullptr || entity_ != "GEL")
            return true;
        if (!gelInfoStarted_) {
            gelInfoStarted_ = true;
            SetProgressText("Importing gel info... ");
        }
        int32_t parent = 0;
        if (value_.parentOldId != 0) {
            const auto found = gelInfoIds_.find(value_.parentOldId);
            if (found == gelInfoIds_.end())
                return true;
            parent = found->second;
        }
        if (*key == "FILEPATH" || IsUnfinishedImportKey(*key))
            return true;
        if (*key == "GROUP_ID")
            value_.number = NewGroupId(value_.number);
        // A top-level key the import wrote already (TECH_NOTES) keeps one
        // current value.
        if (parent == 0)
            // A refusal is reported and fails a batch line, which the import counts.
            static_cast<void>(gel_->Info().DeleteKey(operation_, 0, *key));
        const int id = gel_->Info().WriteValue(operation_, parent, *key, value_.number, value_.integer,
                                               value_.text.empty() ? nullptr : &value_.text);
        if (id > 0)
            gelInfoIds_[value_.oldId] = id;
        return true;
    }

    bool OnValueKey()
    {
        const auto key = Text();
        if (!key)
            return file_.Ok();
        // Only the experiment's own values and the analysis sets are taken,
        // never the program's own mark of an unfinished import (nor what
        // hangs below one).
        if (!((entity_ == "EXPERIMENT" && value_.objectId == 0) || entity_ == "ANALYS_SET") ||
            IsUnfinishedImportKey(*key))
            return true;
        if (*key == "GRP_ID") {
            lastGroupOldId_ = SaturateTo<int32_t>(value_.number);
            value_.number = NewGroupId(value_.number);
        } else if (*key == "GEL_ID") {
            const Gel* gel = FindGel(GelKey(lastGroupOldId_, SaturateTo<int32_t>(value_.number)));
            value_.number = gel != nullptr ? gel->DatabaseId() : 0;
        }
        // The import gives the experiment its own name, folder, images
        // folder and annotation.
        if (entity_ == "EXPERIMENT" && value_.parentOldId == 0 &&
            (*key == "NAME" || *key == "FOLDER_ID" || *key == "GELS_PATH" || *key == "ANNOT"))
            return true;
        int32_t parent = 0;
        if (value_.parentOldId != 0) {
            const auto found = infoIds_.find(value_.parentOldId);
            if (found == infoIds_.end())
                return true;
            parent = found->second;
        }
        const int id = ObjectInfoStore(db_).InsertObjectInfo(operation_, parent, experimentId_, entity_,
                                                             value_.objectId, *key, value_.number,
                                                             value_.text.empty() ? nullptr : &value_.text,
                                                             value_.integer);
        if (id > 0)
            infoIds_[value_.oldId] = id;
        return true;
    }

    double NewGroupId(double oldId) const
    {
        const auto found = groups_.find(SaturateTo<int32_t>(oldId));
        return found == groups_.end() ? 0 : found->second->Id();
    }

    // ---- Matches -------------------------------------------------------------------

    // A new match row for gels A and B when both are known; with `ownIds`
    // (older packages) the experiment's own id names both sides.
    void BeginMatch(bool ownIds)
    {
        FlushVectors();
        matchId_ = 0;
        counts_ = {};
        countsStored_ = false;
        meshRows_ = 0;
        meshColumns_ = 0;
        if (gelA_ == nullptr || gelB_ == nullptr)
            return;
        (void)db_.Commit();  // a refusal was reported, and a reported error fails the import
        SetProgressText("Importing match (" + gelA_->GetName() + " -> " + gelB_->GetName() + ")... ");
        matchId_ = MatchRowStore(db_).InsertMatch(operation_, ownIds ? experimentId_ : gelA_->GetExperimentId(),
                                                  gelA_->DatabaseId(),
                                                  ownIds ? experimentId_ : gelB_->GetExperimentId(),
                                                  gelB_->DatabaseId());
    }

    bool MatchKnown() const { return matchId_ != 0 && gelA_ != nullptr && gelB_ != nullptr; }

    void OnVector(int64_t spotB)
    {
        // Ids outside 1.. refer to no spot.
        if (!MatchKnown() || vectorSpotA_ < 1 || spotB < 1 || vectorSpotA_ > INT32_MAX || spotB > INT32_MAX)
            return;
        vectors_.push_back({static_cast<int32_t>(vectorSpotA_), static_cast<int32_t>(spotB), vectorKind_});
    }

    void FlushVectors()
    {
        if (!vectors_.empty() && matchId_ != 0)
            // A refusal is reported and fails a batch line, which the import counts.
            static_cast<void>(MatchRowStore(db_).InsertVectors(operation_, matchId_, vectors_));
        vectors_.clear();
    }

    // counts_: primary, secondary, hand.
    void StoreMatchCounts()
    {
        if (!MatchKnown() || countsStored_)
            return;
        FlushVectors();
        countsStored_ = true;
        MatchInfoValues values;
        values.primaryCount = counts_[0];
        values.secondaryCount = counts_[1];
        values.handCount = counts_[2];
        values.valid = 1;
        // A refusal is reported and fails a batch line, which the import counts.
        static_cast<void>(MatchRowStore(db_).StoreMatchInfo(operation_, matchId_, values));
    }

    bool OnMesh(bool inverse)
    {
        int32_t length = 0;
        if (!ReadRecordLength(file_, length))
            return false;
        // The size is computed in 64 bits and must be the payload's.
        const bool sized = meshRows_ > 0 && meshColumns_ > 0 && meshRows_ <= kMaxMeshEdge &&
                           meshColumns_ <= kMaxMeshEdge &&
                           uint64_t(meshRows_) * uint64_t(meshColumns_) * tag::kMeshNodeBytes == uint64_t(length);
        if (!MatchKnown() || !sized)
            return file_.SkipBytes(static_cast<uint64_t>(length));
        std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
        if (!file_.ReadBytes(bytes.data(), bytes.size()))
            return false;
        TransformMesh mesh;
        mesh.Allocate(meshRows_, meshColumns_, meshColumns_);
        const uint8_t* p = bytes.data();
        for (MeshNode& node : mesh.nodes) {
            node.mappedX = LoadDoubleLe(p);
            node.mappedY = LoadDoubleLe(p + 8);
            node.gridX = LoadDoubleLe(p + 16);
            node.gridY = LoadDoubleLe(p + 24);
            p += tag::kMeshNodeBytes;
        }
        // A refusal is reported and fails a batch line, which the import counts.
        static_cast<void>(MatchRowStore(db_).InsertMeshCoords(operation_, matchId_, mesh, inverse));
        return true;
    }

    bool OnLegacyMatchFile(bool isB)
    {
        const auto name = Text();
        if (!name)
            return file_.Ok();
        const auto found = gelsByFile_.find(*name);
        Gel* gel = found == gelsByFile_.end() ? nullptr : found->second;
        (isB ? gelB_ : gelA_) = gel;
        if (!isB)
            return true;
        if (gelA_ == nullptr || gelB_ == nullptr || gelA_->IsAverageGel() || gelB_->IsAverageGel()) {
            FlushVectors();
            gelA_ = gelB_ = nullptr;
            matchId_ = 0;
            return true;
        }
        FlushSpots();
        BeginMatch(true);
        return true;
    }

    // ---- Analysis sets ---------------------------------------------------------------

    void StoreSetMembers()
    {
        if (setMembers_.empty())
            return;
        AnalysisSetRowStore(db_).StoreAnalysisSetMembers(operation_, experimentId_, setId_, setMembers_, setRemoved_);
        setMembers_.clear();
    }

    // ---- Older spot records -----------------------------------------------------------

    bool OnLegacySpotAnnotation()
    {
        const auto text = Text();
        if (!text || lastSpot_ == nullptr || lastSpot_->id == 0)
            return file_.Ok();
        Gel* gel = lastSpotStored_ ? lastSpotGel_ : gel_;
        if (gel == nullptr)
            return true;
        const uintptr_t link = lastSpot_->superSpotLink;
        SuperSpot superSpot;
        superSpot.AddSpot(gel, static_cast<Spot*>(lastSpot_));
        SuperSpot* list[] = {&superSpot};
        const bool stored = SuperSpotRowStore(db_).StoreSuperSpotSet(operation_, experimentId_, list, false);
        lastSpot_->superSpotLink = link;
        if (stored && superSpot.DatabaseId() != 0) {
            // A spot's note has always become the superspot's comment. A
            // refusal was told; the import counts it and fails.
            static_cast<void>(superSpot.SetAnnotationComment(operation_, *text));
            SuperSpotRowStore(db_).RemoveSuperSpotFromSet(operation_, experimentId_, superSpot.DatabaseId());
        }
        return true;
    }

    bool OnLegacyFourierShape()
    {
        int32_t length = 0;
        if (!ReadRecordLength(file_, length))
            return false;
        const int64_t order = fourierOrder_;
        const bool sized = order >= 0 && uint64_t(2 * order + 2) * 4 == uint64_t(length);
        if (lastSpot_ == nullptr || !sized)
            return file_.SkipBytes(static_cast<uint64_t>(length));
        std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
        if (!file_.ReadBytes(bytes.data(), bytes.size()))
            return false;
        std::vector<float> descriptor(bytes.size() / 4);
        for (std::size_t i = 0; i < descriptor.size(); ++i)
            descriptor[i] = static_cast<float>(static_cast<int32_t>(LoadU32le(bytes.data() + 4 * i)));
        SpotOutline shape;
        shape.FromFourierShape(lastSpot_->x, lastSpot_->y, descriptor, static_cast<int>(order), 2.0f);
        lastSpot_->outline.Assign(shape);
        lastSpot_->outline.RemovePoint(lastSpot_->outline.Count() - 1);
        if (lastSpotStored_ && lastSpotGel_ != nullptr) {
            DetailedSpot* spots[] = {lastSpot_};
            // A refusal was reported, and a reported error fails the import.
            (void)SpotRowStore(db_).UpdateSpots(operation_, *lastSpotGel_, spots);
        }
        return true;
    }

    PackageRecordStream& stream_;
    PackageFile& file_;
    std::string folder_;
    std::string packageFileName_;
    int operation_;
    Experiment& experiment_;
    int experimentId_;
    DatabaseManager& db_;
    SuperSpotRowStore superSpotRows_;  // one batch of superspot inserts
    PackageMetadata* metadata_;

    std::optional<std::string> pendingAnnotation_;
    std::array<std::string, 3> superSpotTexts_;  // name, URL, comment
    bool superSpotsStarted_ = false;
    std::map<int32_t, int32_t> superSpotIds_;

    GelGroup* group_ = nullptr;
    int32_t groupOldId_ = 0;
    std::map<int32_t, GelGroup*> groups_;

    Gel* gel_ = nullptr;
    bool spotsWanted_ = true;
    int32_t waitingSuperSpot_ = 0;
    std::vector<std::unique_ptr<DetailedSpot>> waitingSpots_;
    DetailedSpot* lastSpot_ = nullptr;
    std::unique_ptr<DetailedSpot> lastSpotHolder_;
    bool lastSpotStored_ = false;
    Gel* lastSpotGel_ = nullptr;
    int32_t fourierOrder_ = -1;
    std::set<int> legacySets_;
    std::map<std::string, Gel*> gelsByKey_;
    std::map<std::string, Gel*> gelsByFile_;

    std::string failure_;
    std::vector<std::string> storedImages_;
    // Where the record being read begins, and where each id the package
    // defines was defined.
    uint64_t recordStart_ = 0;
    std::map<int32_t, uint64_t> definedSuperSpots_;
    std::map<int32_t, uint64_t> definedGroups_;
    std::map<std::string, uint64_t> definedGels_;
    std::map<int32_t, uint64_t> definedValues_;
    std::map<int32_t, uint64_t> definedGelValues_;  // of the current gel
    std::map<int32_t, uint64_t> definedSpots_;      // of the current gel
    std::map<int32_t, uint64_t> definedSets_;
    std::string entity_;
    PackageCompleteness completeness_;
    Value value_;
    bool gelInfoStarted_ = false;
    std::map<int32_t, int32_t> infoIds_;
    std::map<int32_t, int32_t> gelInfoIds_;
    int32_t lastGroupOldId_ = 0;

    Gel* gelA_ = nullptr;
    Gel* gelB_ = nullptr;
    int matchId_ = 0;
    std::array<int, 3> counts_{};
    bool countsStored_ = false;
    uint8_t vectorKind_ = 0;
    int64_t vectorSpotA_ = 0;
    std::vector<StoredVector> vectors_;
    int32_t meshRows_ = 0;
    int32_t meshColumns_ = 0;

    int32_t setId_ = 0;
    std::vector<int32_t> setMembers_;
    bool setRemoved_ = false;
};

std::string ExpExchanger::ExperimentNameOf(const std::string& path)
{
    const std::string file = fs::path(path).filename().string();
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(0, dot);
}

bool ExpExchanger::IsPlainImageName(const std::string& name, const std::string& packageFileName)
{
    return !name.empty() && name != "." && name != ".." && name != packageFileName &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

namespace {

// What an import wrote besides the experiment's name, folder and images
// folder.
const char* const kEndImportedRows =
    "UPDATE tqt_object_info SET valid_to = $2 WHERE exper_id = $1 AND valid_to IS NULL AND NOT (object_type = "
    "'EXPERIMENT' AND info_type IN ('NAME','FOLDER_ID','GELS_PATH')) $/"
    "UPDATE tqt_analysis_sets SET valid_to = $2 WHERE exper_id = $1 AND valid_to IS NULL $/"
    "UPDATE tqt_superspot_sets SET valid_to = $2 WHERE exper_id = $1 AND valid_to IS NULL $/";

// An import that did not read the whole package keeps nothing of it: a
// shorter experiment that looks whole would be taken for the real one. The
// rows end under the import's own operation; only the named, empty
// "[aborted]" experiment stays to say what happened.
void DiscardImportedContents(DatabaseManager& db, int operation, int experimentId)
{
    // Gel by gel from the gel rows: a gel whose attributes were not stored
    // yet is in no group's list.
    std::vector<int> gels;
    int gel = 0;
    if (ForEachRow(db, "SELECT id FROM tqt_gels WHERE exper_id = ?", {SqlParam::Int(experimentId)}, [&] {
            if (!ReadIntOrZero(db, 1, gel))
                return false;
            gels.push_back(gel);
            return true;
        }) != QueryOutcome::Done)
        db.ReportError("", true);
    // Every match the import stored, also one whose counts never came (the
    // package stopped among its vectors or mesh rows): the gels' deletion
    // below finds a match only by its counts.
    std::vector<int> matches;
    int match = 0;
    if (ForEachRow(db, "SELECT id FROM tqt_matches WHERE exper0_id = ? OR exper1_id = ?",
                   {SqlParam::Int(experimentId), SqlParam::Int(experimentId)}, [&] {
                       if (!ReadIntOrZero(db, 1, match))
                           return false;
                       matches.push_back(match);
                       return true;
                   }) != QueryOutcome::Done)
        db.ReportError("", true);
    MatchRowStore matchRows(db);
    for (const int id : matches)
        matchRows.DeleteMatch(operation, id);
    ExperimentStore store(db);
    for (const int id : gels)
        store.DeleteGel(operation, experimentId, id);
    std::vector<int> groups;
    GroupRowStore(db).LoadGroups(experimentId, groups, nullptr, nullptr, false);
    for (const int group : groups)
        store.DeleteGelGroup(operation, experimentId, group);
    if (!db.ExecuteScript(false, kEndImportedRows, experimentId, operation))
        db.ReportError("", true);
    (void)db.Commit();  // a refusal was reported; the import has failed already
}

// The image files go with the rows: no row refers to them any more, and
// nothing else would ever remove them. Gone only after the commit, so that
// a stop between the two leaves files without rows, never rows without
// their files.
void RemoveImportedImages(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        std::error_code error;
        fs::remove(file, error);
    }
}

}  // namespace

void ExpExchanger::KeepDefaultsOfRefusedSettings(Experiment& experiment, int operation)
{
    // The package's settings as the experiment will load them; every value
    // the settings pages would refuse is named and its stored row ended, so
    // that the experiment keeps that setting's default. The rest of the
    // package is sound and stays: one bad value is no reason to lose the
    // gels, spots and matches, and the default is what a new experiment
    // starts from.
    CoreSettings check(&experiment);
    check.EnsureLoaded();
    const std::vector<RefusedSetting>& refused = check.RefusedOnLoad();
    if (refused.empty())
        return;
    // A refusal is reported and fails a batch line, which the import counts.
    static_cast<void>(check.DropRefusedValues(operation));
    experiment.Settings().Unload();
    std::string text = "Settings of the package that are out of range keep their defaults:";
    for (const RefusedSetting& r : refused)
        text += "\n" + r.reason + " The package says " + FormatG(r.value) + ".";
    core_.Ask(text, true, false);
}

bool ExpExchanger::Import(const std::string& path, Experiment& experiment, int folderId)
{
    importError_.clear();
    DatabaseManager* db = experiment.GetOpenDatabase();
    if (db == nullptr) {
        importError_ = "no database is open";
        return false;
    }
    PackageFile file;
    if (!file.OpenForReading(path)) {
        importError_ = "the file cannot be opened for reading";
        return false;
    }
    std::string folder = fs::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    if (!CheckFileMagic(tag::kMagic, file)) {
        importError_ = "it is not an experiment package (its first bytes are not the package mark)";
        return false;
    }
    const std::string name = experiment.Name();
    // The rows are committed as they come, so a stop of any kind (a crash,
    // a kill, the power) leaves what was stored so far. The experiment is
    // therefore made under a name that says so, and gets its own name only
    // in the last commit, when the import is complete.
    experiment.SetName(ExperimentStore(*db).MakeUniqueExperimentName(ImportingExperimentName(name), folderId));
    // The rows of one import are its own until the import has ended: the
    // periodic commit leaves them alone while a message shows.
    const DatabaseManager::WorkHold hold(db);
    const int operation = db->BeginOperation("IMPORT_EXPERIMENT", 0);
    if (operation < 1) {
        importError_ = "the database did not take the new experiment";
        return false;
    }
    // The journal row, the experiment and its mark are one commit: an import
    // that cannot make its experiment leaves nothing.
    std::string failure;
    if (!ExperimentStore(*db).CreateExperiment(operation, experiment, &failure)) {
        static_cast<void>(db->Rollback());  // the import fails either way
        importError_ = "the new experiment could not be made: " + failure;
        return false;
    }
    const int id = experiment.DatabaseId();
    // Stored in the commit that makes the experiment: from then on any stop
    // leaves an experiment that is known as unfinished.
    const bool marked =
        FolderStore(*db).MoveExperiment(operation, id, folderId) && MarkImportUnfinished(experiment, operation);
    if (!marked) {
        static_cast<void>(db->Rollback());  // the import fails either way
        importError_ = "the database did not take the new experiment";
        return false;
    }
    if (!db->Commit()) {
        importError_ = "the database did not take the new experiment";
        return false;
    }
    experiment.EnsureLoaded();

    Reader reader(stream_, file, folder, fs::path(path).filename().string(), operation, experiment);
    const int databaseErrors = db->ReportedErrorCount();
    bool complete = reader.Run();
    static_cast<void>(file.Close());  // a file read to its end loses nothing at its close
    // A row the database refused (reported when it happened) leaves the
    // experiment short of what the package holds.
    const bool refused = db->ReportedErrorCount() != databaseErrors;
    complete = complete && !refused;
    if (complete) {
        for (Gel* gel : CollectExperimentGels(experiment)) {
            if (gel->DatabaseId() == 0)
                continue;
            gel->Info().SaveAttributes(operation);
            gel->Info().SetFilePath(operation, gel->GetFilePath());
        }
        KeepDefaultsOfRefusedSettings(experiment, operation);
    }
    std::string finalName = name;
    if (!complete) {
        // What the reader sent after its last commit goes; what it
        // committed is ended below, which writes again after a refusal
        // stopped the import's writes.
        static_cast<void>(db->RollbackAndResume());  // the import fails either way
        finalName = ExperimentStore(*db).MakeUniqueExperimentName(name + " [aborted]", folderId);
        if (refused)
            importError_ = "the database refused part of it";
        else if (!reader.Failure().empty())
            importError_ = reader.Failure();
        else if (!file.Ok())
            importError_ = file.Error();
        else if (!ProgressShouldContinue())
            importError_ = "the import was cancelled";
        else if (file.Position() < file.Size())
            importError_ = "a record before byte " + std::to_string(file.Position()) + " of " +
                           std::to_string(file.Size()) + " could not be read";
        else
            importError_ = "the package ends at byte " + std::to_string(file.Size()) +
                           " before all that its records announce arrived";
        importError_ += "; nothing of it is kept, the empty experiment '" + finalName + "' marks the attempt";
        DiscardImportedContents(*db, operation, id);
        RemoveImportedImages(reader.StoredImages());
    }
    // Ended in the last commit (CloseOperation), with the experiment's own
    // name: until then a stop leaves it marked. The database has shown why
    // the end was refused; the experiment then stays known as unfinished.
    const bool ended = EndImportUnfinishedMark(experiment, operation);
    if (!ended && complete)
        importError_ = "the database did not take the end of the import; the experiment stays marked as unfinished";
    FolderStore folders(*db);
    // A refusal was reported; the close below then fails as well.
    static_cast<void>(folders.RenameExperiment(operation, id, finalName) &&
                      folders.MoveExperiment(operation, id, folderId));
    // A refusal was reported; the close below then fails as well.
    static_cast<void>(experiment.Attributes().SaveGelsPath(operation));
    if (!OperationJournal(*db).CloseOperation(operation, id)) {
        importError_ = "the database did not store the end of the import";
        return false;
    }
    return complete && ended;
}

bool ImportExperimentPackage(Core& core, const std::string& path, const std::string& name, int folderId,
                             std::string* reason)
{
    Experiment* experiment = core.NewExperiment();
    experiment->SetName(name);
    ExpExchanger exchanger(core);
    const bool imported = exchanger.Import(path, *experiment, folderId);
    core.Experiments().Remove(experiment, true);
    if (reason != nullptr)
        *reason = exchanger.ImportError();
    return imported;
}

int FindOrCreateImportFolder(DatabaseManager& db)
{
    static const std::string kName = "Imported Experiments";
    FolderStore folders(db);
    std::vector<std::string> names;
    std::vector<int> ids;
    folders.ListFolders(names, ids, 0, &kName);
    if (!ids.empty())
        return ids.front();
    const int id = folders.CreateFolder(kName, 0);
    if (!db.Commit())
        return 0;
    return id > 0 ? id : 0;
}
