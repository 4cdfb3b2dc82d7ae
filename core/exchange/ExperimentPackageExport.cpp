#include "core/exchange/ExperimentPackage.h"

#include "core/analysisset/AnalysisSetRowStore.h"
#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/spot/DetailedSpot.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentMultiMatch.h"
#include "core/multimatch/MultiMatch.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelImageFile.h"
#include "core/gel/GelImageStore.h"
#include "core/helpers/GroupColour.h"
#include "core/base/LittleEndian.h"
#include "core/match/MatchRows.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/exchange/PackageMetadata.h"
#include "core/exchange/PackageRecords.h"
#include "core/exchange/PackageRows.h"
#include "core/exchange/PackageTags.h"
#include "core/base/ProgressScope.h"
#include "core/base/SaturatingCast.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/SuperSpotMetadataLoading.h"
#include "core/multimatch/SuperSpot.h"
#include "core/match/TransformMesh.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace fs = std::filesystem;
namespace tag = packagetag;

namespace {

// Removes a temporary package folder on every way out unless released.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string path) : path_(std::move(path)) {}
    ~TemporaryFolder()
    {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

// A fresh hidden folder beside the target; empty when none can be made.
std::string MakeTemporaryFolder(const std::string& folder, const std::string& name)
{
    std::string pattern = folder + "/." + name + ".partial-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

// Moves the finished folder into place, never over something that appeared
// there meanwhile.
bool MoveIntoPlace(const std::string& from, const std::string& to)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

void AppendDouble(std::vector<uint8_t>& out, double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    uint8_t b[8];
    StoreU32le(static_cast<uint32_t>(bits), b);
    StoreU32le(static_cast<uint32_t>(bits >> 32), b + 4);
    out.insert(out.end(), b, b + 8);
}

// The used nodes of a mesh, row after row, four doubles each.
std::vector<uint8_t> EncodeMeshNodes(const TransformMesh& mesh)
{
    std::vector<uint8_t> out;
    if (mesh.IsEmpty())
        return out;
    out.reserve(static_cast<std::size_t>(mesh.rows) * static_cast<std::size_t>(mesh.columns) * tag::kMeshNodeBytes);
    for (int32_t r = 0; r < mesh.rows; ++r) {
        for (int32_t c = 0; c < mesh.columns; ++c) {
            const MeshNode& node = mesh.At(r, c);
            AppendDouble(out, node.mappedX);
            AppendDouble(out, node.mappedY);
            AppendDouble(out, node.gridX);
            AppendDouble(out, node.gridY);
        }
    }
    return out;
}

// The superspots of an experiment with their texts and nothing else. The
// experiment's own multi-match also connects every superspot to its spots,
// which loads the spot list of every gel at once; the package needs only
// the texts, and reads the spots one gel at a time.
class SuperSpotTexts : public MultiMatch {
public:
    explicit SuperSpotTexts(Experiment& experiment) : MultiMatch(&experiment) {}
    void RecomputeMatches(int, bool) override {}

protected:
    bool DoLoad() override
    {
        Experiment* experiment = GetExperiment();
        DatabaseManager* db = experiment != nullptr ? experiment->GetOpenDatabase() : nullptr;
        if (db != nullptr && experiment->DatabaseId() != 0)
            SuperSpotMetadataLoader(*db).LoadSuperSpotMetadata(*experiment, *this);
        return true;
    }
};

}  // namespace

// Writes the records of one export into an open package file.
class ExpExchanger::Writer {
public:
    Writer(Core& core, PackageRecordStream& stream, PackageFile& file, Experiment& experiment,
           const std::string& folder)
        : core_(core),
          stream_(stream),
          file_(file),
          experiment_(experiment),
          db_(*experiment.GetOpenDatabase()),
          folder_(folder),
          metadata_(GetPackageMetadata())
    {
    }

    // False when cancelled or when a write failed (a gel image among them).
    bool Write()
    {
        experiment_.EnsureLoaded();
        WriteFileMagic(tag::kMagic, file_);
        WriteIntRecord(tag::kVersionTag, file_, tag::kVersion);
        WriteTextRecord(tag::kName, file_, experiment_.Name());
        WriteTextRecord(tag::kAnnotation, file_, experiment_.Attributes().Annotation());

        SetProgressText("Exporting metadata keys...");
        if (metadata_ != nullptr) {
            WriteUnlessEmpty(tag::kMetadataKeys, metadata_->ExportKeys());
            WriteAnnotations(tag::kExperimentAnnotations, 0, PackageMetadata::kExperiment);
        }

        SetProgressText("Exporting super spots...");
        currentSuperSpots_ = PackageRows(db_).CurrentSuperSpotIds(experiment_.DatabaseId());
        // The superspots give their three texts (the experiment's own when
        // they are loaded already); the rows give the set and its order.
        SuperSpotTexts texts(experiment_);
        MultiMatch* superSpots = &experiment_.GetMultiMatch();
        if (!superSpots->IsLoaded()) {
            texts.EnsureLoaded();
            superSpots = &texts;
        }
        for (int32_t id : currentSuperSpots_) {
            if (const SuperSpot* superSpot = superSpots->FindSuperSpot(id)) {
                WriteUnlessEmpty(tag::kSuperSpotName, superSpot->Name());
                WriteUnlessEmpty(tag::kSuperSpotUrl, superSpot->Url());
                WriteUnlessEmpty(tag::kSuperSpotComment, superSpot->Annotation());
            }
            WriteAnnotations(tag::kSuperSpotAnnotations, id, PackageMetadata::kSuperSpot);
            WriteIntRecord(tag::kSuperSpot, file_, id);
        }
        if (!Continue())
            return false;

        if (!WriteGroups())
            return false;
        if (!WriteMatches())
            return false;

        SetProgressText("Exporting experiment info...");
        const std::vector<ObjectInfoRow> experimentRows = ReadDump("EXPERIMENT", experiment_.DatabaseId(), 0);
        WriteDump("EXPERIMENT", experimentRows, false);
        if (!Continue())
            return false;

        SetProgressText("Exporting analysis sets...");
        const std::vector<ObjectInfoRow> setRows = ReadDump("ANALYS_SET", experiment_.DatabaseId(), -1);
        WriteDump("ANALYS_SET", setRows, false);
        WriteSetMembers();
        return file_.Ok();
    }

private:
    bool Continue()
    {
        YieldForProgress();
        return ProgressShouldContinue() && file_.Ok();
    }

    void WriteUnlessEmpty(uint8_t t, const std::string& text)
    {
        if (!text.empty())
            WriteTextRecord(t, file_, text);
    }

    // The object's annotations, when the metadata layer is there and has any.
    void WriteAnnotations(uint8_t t, int objectId, int entity)
    {
        if (metadata_ != nullptr)
            WriteUnlessEmpty(t, metadata_->ExportObjectAnnotations(experiment_.DatabaseId(),
                                                                   objectId == 0 ? experiment_.DatabaseId() : objectId,
                                                                   entity));
    }

    bool WriteGroups()
    {
        const int groups = experiment_.GetCount();
        for (int g = 0; g < groups; ++g) {
            GelGroup* group = experiment_.Item(g);
            group->EnsureLoaded();
            WriteIntRecord(tag::kGroupPosition, file_, g + 1);
            WriteTextRecord(tag::kGroupName, file_, group->Name());
            WriteIntRecord(tag::kGroupColour, file_, PackGroupColour(group->Colour()));
            WriteTextRecord(tag::kGroupAnnotation, file_, group->Annotation());
            WriteAnnotations(tag::kGroupAnnotations, group->Id(), PackageMetadata::kGroup);
            WriteIntRecord(tag::kGroupId, file_, group->Id());
            for (int i = 0; i < group->GetCount(); ++i) {
                Gel* gel = group->Item(i);
                SetProgressText("Exporting " + gel->GetName() + "...");
                const std::optional<std::string> imageName = WriteGelImage(*gel);
                // A package without one of its gels would import only up to
                // that gel: the export fails, and nothing of it stays.
                if (!imageName)
                    return false;
                WriteTextRecord(tag::kGelFile, file_, *imageName);
                WriteIntRecord(tag::kGelTime, file_, gel->ImageModificationTime());
                WriteGelBlock(*gel);
                if (!Continue())
                    return false;
            }
        }
        return true;
    }

    // Writes the gel's image file into the package folder under a name no
    // other gel of the package has; the name, or nothing after the warning
    // "Cannot save gel: ..." when the image could not be written.
    std::optional<std::string> WriteGelImage(Gel& gel)
    {
        const std::string staging = folder_ + "/.staging";
        std::error_code ec;
        fs::create_directory(staging, ec);
        std::string target = staging + "/gel";
        std::optional<std::string> cause = WriteGelImageFileOfGel(-1, gel, &target);
        if (!cause) {
            const std::string name = UniqueImageName(fs::path(target).filename().string());
            fs::rename(target, folder_ + "/" + name, ec);
            if (!ec)
                return name;
            cause = "cause[#3]: '" + ec.message() + "', gel path='" + folder_ + "/" + name + "'";
        }
        core_.Ask("Cannot save gel: " + gel.GetName() + "\n(" + *cause + ")", true, false);
        return std::nullopt;
    }

    // A gel takes its name from its image file's (GelNameFromPath), so the
    // second "gelA.tif" of a package becomes "gelA.id_2.tif", which names
    // its gel "gelA" again when imported ("gelA_2.tif" would rename it), as
    // in an experiment's images folder (FreeGelImageFileName).
    std::string UniqueImageName(const std::string& name)
    {
        std::string candidate = name;
        const fs::path p(name);
        for (int n = 2; usedImageNames_.count(candidate) != 0; ++n)
            candidate = p.stem().string() + ".id_" + std::to_string(n) + p.extension().string();
        usedImageNames_.insert(candidate);
        return candidate;
    }

    void WriteGelBlock(Gel& gel)
    {
        GelInfo& info = gel.Info();
        WriteTextRecord(tag::kGelAnnotation, file_, info.Annotation());
        WriteTextRecord(tag::kGelTechNotes, file_, info.TechNotes());
        WriteByteRecord(tag::kGelAverage, file_, gel.IsAverageGel() ? 1 : 0);
        WriteAnnotations(tag::kGelAnnotations, gel.DatabaseId(), PackageMetadata::kGel);
        WriteIntRecord(tag::kGelId, file_, gel.DatabaseId());

        // The stored spots with their data records, ascending id: one gel's
        // spots in memory at a time.
        std::vector<std::unique_ptr<DetailedSpot>> spots;
        SpotRowStore(db_).LoadSpots(gel.GetExperimentId(), gel.DatabaseId(), spots);
        const auto links = PackageRows(db_).SpotSuperSpots(gel.GetExperimentId(), gel.DatabaseId(), currentSuperSpots_);
        stream_.SetFile(&file_);
        stream_.SetWriting(true);
        for (const auto& spot : spots) {
            const auto link = links.find(spot->id);
            WriteIntRecord(tag::kSpotSuperSpot, file_, link == links.end() ? 0 : link->second);
            file_.WriteBytes(&tag::kSpot, 1);
            // A write fault stays in the file, whose Ok() ends the export.
            static_cast<void>(spot->Serialize(stream_));
        }
        stream_.SetFile(nullptr);

        const std::vector<ObjectInfoRow> rows = ReadDump("GEL", gel.GetExperimentId(), gel.DatabaseId());
        WriteDump("GEL", rows, true);
    }

    bool WriteMatches()
    {
        MatchRowStore rows(db_);
        Gel* lastA = nullptr;
        for (const OrderedMatch& match : CollectMatchesInGelOrder(experiment_, db_)) {
            if (match.gel0 != lastA) {
                lastA = match.gel0;
                SetProgressText("Exporting matches to " + lastA->GetName() + "...");
            }
            if (!WriteMatchBlock(rows, match.matchId, *match.gel0, *match.gel1) || !Continue())
                return false;
        }
        return true;
    }

    // False when the match's rows could not be read (the manager has shown
    // why): a package without them would look whole.
    bool WriteMatchBlock(MatchRowStore& rows, int matchId, Gel& a, Gel& b)
    {
        WriteIntRecord(tag::kMatchGroupA, file_, a.Group()->Id());
        WriteIntRecord(tag::kMatchGelA, file_, a.DatabaseId());
        WriteIntRecord(tag::kMatchGroupB, file_, b.Group()->Id());
        WriteIntRecord(tag::kMatchGelB, file_, b.DatabaseId());
        std::vector<StoredVector> vectors;
        if (!rows.LoadVectors(matchId, vectors))
            return false;
        for (const StoredVector& v : vectors) {
            WriteByteRecord(tag::kVectorKind, file_, v.kind);
            WriteIntRecord(tag::kVectorSpotA, file_, v.spot0Id - 1);
            WriteIntRecord(tag::kVectorSpotB, file_, v.spot1Id - 1);
        }
        TransformMesh forward;
        TransformMesh inverse;
        if (!rows.LoadMeshCoords(matchId, forward, inverse))
            return false;
        WriteMesh(forward, tag::kForwardMesh);
        WriteMesh(inverse, tag::kInverseMesh);
        WriteTextRecord(tag::kMatchEnd, file_, "");
        return true;
    }

    void WriteMesh(const TransformMesh& mesh, uint8_t nodesTag)
    {
        const bool empty = mesh.IsEmpty();
        WriteIntRecord(tag::kMeshRows, file_, empty ? 0 : mesh.rows);
        WriteIntRecord(tag::kMeshColumns, file_, empty ? 0 : mesh.columns);
        if (!empty)
            WriteRawRecord(nodesTag, file_, EncodeMeshNodes(mesh));
    }

    // The entity's values of one object (0: the experiment's own, -1: every
    // object), ascending id so that every parent precedes its children.
    std::vector<ObjectInfoRow> ReadDump(const std::string& entity, int experimentId, int objectId)
    {
        ObjectInfoQuery query;
        query.experiment = experimentId;
        query.objectType = entity;
        query.objectId = objectId;
        query.parent = -1;
        query.levels = 1;
        std::vector<ObjectInfoRow> rows = ObjectInfoStore(db_).ReadObjectInfo(query);
        std::sort(rows.begin(), rows.end(), [](const ObjectInfoRow& x, const ObjectInfoRow& y) { return x.id < y.id; });
        return rows;
    }

    void WriteDump(const std::string& entity, const std::vector<ObjectInfoRow>& rows, bool gelDump)
    {
        WriteTextRecord(tag::kDumpEntity, file_, entity);
        for (const ObjectInfoRow& row : rows) {
            WriteIntRecord(gelDump ? tag::kGelValueStart : tag::kValueStart, file_, row.id);
            if (!gelDump && row.objectId != 0)
                WriteIntRecord(tag::kValueObject, file_, row.objectId);
            switch (row.kind) {
            case ObjectInfoRow::Text:
                WriteTextRecord(gelDump ? tag::kGelValueText : tag::kValueText, file_, row.text);
                break;
            case ObjectInfoRow::Real:
                WriteDoubleRecord(gelDump ? tag::kGelValueReal : tag::kValueReal, file_, row.number);
                break;
            case ObjectInfoRow::Integer:
                WriteIntRecord(gelDump ? tag::kGelValueInteger : tag::kValueInteger, file_,
                               SaturateTo<int32_t>(row.number));
                break;
            }
            if (row.parentId != 0)
                WriteIntRecord(gelDump ? tag::kGelValueParent : tag::kValueParent, file_, row.parentId);
            WriteTextRecord(gelDump ? tag::kGelValueKey : tag::kValueKey, file_, row.infoType);
        }
        WriteTextRecord(tag::kDumpEnd, file_, "");
    }

    // The members of each set the experiment has information for, in
    // ascending set and superspot id, so that equal experiments give equal
    // packages.
    void WriteSetMembers()
    {
        AnalysisSetRowStore rows(db_);
        const int experimentId = experiment_.DatabaseId();
        std::vector<int32_t> ids;
        rows.ListAnalysisSetIds(experimentId, ids);
        std::sort(ids.begin(), ids.end());
        for (int32_t id : ids) {
            WriteIntRecord(tag::kSetId, file_, id);
            for (const bool removed : {false, true}) {
                std::vector<int32_t> members;
                rows.LoadAnalysisSetMembers(experimentId, id, removed, members);
                std::sort(members.begin(), members.end());
                for (int32_t member : members)
                    WriteIntRecord(tag::kSetMember, file_, member);
                WriteTextRecord(removed ? tag::kSetRemovedEnd : tag::kSetAddedEnd, file_, "");
            }
        }
    }

    Core& core_;
    PackageRecordStream& stream_;
    PackageFile& file_;
    Experiment& experiment_;
    DatabaseManager& db_;
    std::string folder_;
    PackageMetadata* metadata_;
    std::vector<int32_t> currentSuperSpots_;
    std::set<std::string> usedImageNames_;
};

ExpExchanger::ExpExchanger(Core& core) : core_(core) {}

ExpExchanger::~ExpExchanger() = default;

void ExpExchanger::PackagePaths(const std::string& path, std::string& folder, std::string& name)
{
    fs::path p(path);
    std::string extension = p.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".exp")
        p = fs::path(path + ".exp");
    folder = p.parent_path().string();
    if (folder.empty())
        folder = ".";
    name = p.stem().string();
}

bool ExpExchanger::Export(Experiment& experiment, const std::string& path)
{
    if (experiment.GetOpenDatabase() == nullptr)
        return false;
    std::string folder;
    std::string name;
    PackagePaths(path, folder, name);
    const std::string packageFolder = folder + "/" + name;
    const std::string fileName = name + ".exp";
    std::error_code ec;
    if (name.empty() || fs::exists(packageFolder, ec) || !fs::is_directory(folder, ec)) {
        core_.Ask("Cannot create folder in " + folder, true, false);
        return false;
    }
    TemporaryFolder temporary(MakeTemporaryFolder(folder, name));
    if (temporary.Path().empty()) {
        core_.Ask("Cannot create folder in " + folder, true, false);
        return false;
    }
    PackageFile file;
    if (!file.OpenForWriting(temporary.Path() + "/" + fileName)) {
        core_.Ask("Cannot open " + packageFolder + "/" + fileName + " for saving", true, false);
        return false;
    }
    Writer writer(core_, stream_, file, experiment, temporary.Path());
    const bool written = writer.Write();
    // Cancelled, or a gel image was not written (the user was told): the
    // temporary folder goes, the unfinished package file with it.
    if (!written && file.Ok())
        return false;
    if (!written || !file.Close()) {
        core_.Ask("Cannot save " + packageFolder + "/" + fileName + "\n(" + file.Error() + ")", true, false);
        return false;
    }
    fs::remove_all(temporary.Path() + "/.staging", ec);
    if (!MoveIntoPlace(temporary.Path(), packageFolder)) {
        core_.Ask("Cannot create folder in " + folder, true, false);
        return false;
    }
    temporary.Release();
    return true;
}
