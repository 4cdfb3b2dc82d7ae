/*
 * Carries spots and results between a gel and the identification server. A cut-list import parses
 * a tab-separated file, finds each row's superspot on the gel and fills the session's export with
 * spots, wells and gel data, which a later send delivers. The hit import goes the other way: the
 * same export object receives the results of one gel after another, and they are written to the
 * superspots inside a journal entry per gel. Both directions name a gel through MakeGelUserId, so
 * its format must stay the same for sending and fetching. The server address is read from the
 * settings on each call, so a changed setting takes effect without a new session.
 */
#include "export/SarnoquelSession.h"

#include "core/base/ConfigStore.h"
#include "core/base/ProgressScope.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/journal/StoredChange.h"
#include "core/settings/CoreSettings.h"
#include "core/multimatch/MultiMatch.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"
#include "export/GelJpeg.h"
#include "export/CMVIdServerConnection.h"
#include "export/IdServerOperations.h"
#include "export/SarnoquelSettings.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kNoServerSetUp =
    "No Sarnoquel server is set up.\n\nEnter its address and port under Options > Setup Sarnoquel Connection...";

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // The first call only measures: it returns the length without the terminating null. "Wrong
    // number of values in line %d." with 12 gives 34, so the string gets 34 characters and the
    // second call may write 35 bytes, the last being the string's own terminator. Strings must be
    // passed as c_str(), as the arguments go to a C variadic function.
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// The number of the field's leading digits; 0 when there are none.
long LeadingNumber(const std::string& text)
{
    // "12a7" gives 12: 1, then 1 * 10 + 2, then the loop stops at the letter.
    long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Checked before the multiplication: up to this bound, number * 10 + 9 still fits in a
        // long. A longer run of digits ends at LONG_MAX instead of overflowing.
        if (number > (LONG_MAX - 9) / 10)
            return LONG_MAX;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The columns of the header's keywords (the last of a repeated one), -1
// when missing.
struct CutListColumns {
    int mtp = -1;
    int barcode = -1;
    int well = -1;
    int spotnum = -1;
};

// The indexes count fields as ReadTabSeparatedLine cuts them, not tabs in the file, so they fit a
// data row only if it is read by the same function and has as many fields as the header.
CutListColumns FindColumns(const std::vector<std::string>& header)
{
    CutListColumns columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::string lower = header[i];
        // Only ASCII letters are lowered, whatever the locale, so "MTP" and "SpotNum" are found
        // too.
        for (char& c : lower)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const int index = static_cast<int>(i);
        if (lower == "mtp")
            columns.mtp = index;
        else if (lower == "barcode")
            columns.barcode = index;
        else if (lower == "well")
            columns.well = index;
        else if (lower == "spotnum")
            columns.spotnum = index;
    }
    return columns;
}

// The calibrated pI and molecular weight at a gel position (0 without the
// axis). pI is read along x and the weight along y unless the gel's axes
// are swapped.
void CalibratedValues(Calibration& calibration, bool swapped, float x, float y, float& pi, float& mr)
{
    // Swapping exchanges only the coordinate that is passed; axis 0 remains pI and axis 1 the
    // weight.
    pi = calibration.HasIsoelectricAxis() ? calibration.Evaluate(swapped ? y : x, 0) : 0.0f;
    mr = calibration.HasMwAxis() ? calibration.Evaluate(swapped ? x : y, 1) : 0.0f;
}

}  // namespace

std::string MakeGelUserId(Gel& gel)
{
    // A gel without an experiment gets an empty name and id 0, so its identifier starts with
    // "_0_".
    Experiment* experiment = gel.GetExperiment();
    const std::string name = experiment ? experiment->Name() : std::string();
    const long id = experiment ? experiment->DatabaseId() : 0;
    return name + "_" + std::to_string(id) + "_" + gel.GetEuid();
}

bool ReadTabSeparatedLine(std::istream& in, std::vector<std::string>& fields)
{
    fields.clear();
    std::string line;
    // Tells an empty line from the end of the input: an empty line returns true with no fields,
    // while false means that not one character was left.
    bool any = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            // Takes the LF of a CR LF pair along; left in the stream, it would be read as an
            // additional empty line.
            if (in.peek() == '\n')
                in.get();
            break;
        }
        line += static_cast<char>(c);
    }
    if (!any)
        return false;
    std::size_t at = 0;
    while (at < line.size()) {
        // Skips the whole run of tabs before a field, so no empty field arises between two tabs. A
        // tab, A1, two tabs and "P 1" in quotes give the two fields A1 and P 1.
        const std::size_t start = line.find_first_not_of('\t', at);
        if (start == std::string::npos)
            break;
        std::size_t end = line.find('\t', start);
        if (end == std::string::npos)
            end = line.size();
        std::string field = line.substr(start, end - start);
        if (!field.empty() && field.front() == '"')
            field.erase(0, 1);
        // Tested for emptiness again because a field of one lone quote is already empty here. It
        // is still added, as an empty field that counts as a column.
        if (!field.empty() && field.back() == '"')
            field.pop_back();
        fields.push_back(std::move(field));
        at = end;
    }
    return true;
}

// export_ is set from the start and ResetExport replaces it in one step, so Export() can
// dereference it without a check.
SarnoquelSession::SarnoquelSession() : export_(std::make_unique<CMVIdServerExport>()) {}

SarnoquelSession::~SarnoquelSession()
{
    RemoveImage();
}

void SarnoquelSession::RemoveImage()
{
    // The error_code overload reports a failed removal without throwing, which matters because the
    // destructor comes through here. The path is forgotten even if the file could not be removed.
    if (!imagePath_.empty()) {
        std::error_code error;
        std::filesystem::remove(imagePath_, error);
        imagePath_.clear();
    }
}

void SarnoquelSession::ResetExport()
{
    // Destroys the old export: references obtained from Export() before this call must not be used
    // afterwards.
    export_ = std::make_unique<CMVIdServerExport>();
}

bool SarnoquelSession::TestConnection()
{
    const ConfigStore& config = GetConfigStore();
    const std::string server = GetSarnoquelServer(config);
    const std::string port = GetSarnoquelServerPort(config);
    if (server.empty() || port.empty())
        return false;
    std::string message;
    // The server's message is dropped, as callers get only the yes or no. This calls TestIdServer
    // directly, so a test installed with SetSarnoquelConnectionTest has no effect here.
    return TestIdServer(server, port, message);
}

bool SarnoquelSession::SendPlates(std::string& message)
{
    const ConfigStore& config = GetConfigStore();
    const std::string server = GetSarnoquelServer(config);
    const std::string port = GetSarnoquelServerPort(config);
    // Without an address the client cannot even try, and its answer would
    // be the "Unknown export error." of a failure it does not know.
    if (server.empty() || ParsePortText(port) == 0) {
        message = kNoServerSetUp;
        return false;
    }
    return ExportToIdServer(*export_, server, port, message);
}

bool SarnoquelSession::ImportIdentificationHits(Experiment& experiment, int& count)
{
    // Set before anything can fail, so that after a false return it still tells how many
    // annotations the earlier gels stored.
    count = 0;
    ConfigStore& config = GetConfigStore();
    const std::string server = GetSarnoquelServer(config);
    const std::string port = GetSarnoquelServerPort(config);
    const std::string url = GetSarnoquelUrl(config);
    // The URL comes without its trailing '/', and the default suffixes begin with one, so the two
    // can simply be joined.
    const std::string sampleLink = url + GetSarnoquelSampleSuffix(config);
    const std::string hitLink = url + GetSarnoquelHitSuffix(config);
    DatabaseManager* db = experiment.GetDatabase();
    // A group that cannot be loaded shows no gels; the manager has reported why.
    static_cast<void>(experiment.EnsureGroupsLoaded());
    for (int g = 0; g < experiment.GetCount(); ++g) {
        GelGroup* group = experiment.Item(g);
        for (int i = 0; group != nullptr && i < group->GetCount(); ++i) {
            Gel* gel = group->Item(i);
            if (gel == nullptr)
                continue;
            std::string message;
            const bool fetched = ImportIdServerHits(*export_, MakeGelUserId(*gel), server, port, message);
            // Cancel in the progress dialog ends the import; what earlier
            // gels brought stays.
            if (!ProgressShouldContinue())
                return true;
            if (!fetched || export_->Hits().empty())
                continue;
            // A journal entry of its own per gel, stored with all its
            // annotations or with none of them. The first refusal (told by
            // the database's dialog) ends the import: the gels before it
            // stay stored, the next would meet the same refusal.
            if (db == nullptr)
                return false;
            StoredChange change(db, "IMP_ANNOT_SARNOQUEL", 0);
            if (!change.Begun())
                return false;
            MultiMatch& superSpots = experiment.GetMultiMatch();
            superSpots.GetSuperSpotCount();
            int written = 0;
            for (const IdServerHit& hit : export_->Hits()) {
                SuperSpot* superSpot = superSpots.FindSuperSpot(static_cast<int32_t>(hit.number));
                // A result whose number is not positive or has no superspot in this experiment is
                // passed over and not counted.
                if (superSpot == nullptr || hit.number <= 0)
                    continue;
                // A sample without a hit gets its state as the description, no entry, and a link
                // to the sample page instead of the hit page.
                const bool stored =
                    hit.hasHit
                        ? superSpot->SaveAnnotations(change.Operation(), hit.description, hit.entry, hitLink + hit.hitId)
                        : superSpot->SaveAnnotations(change.Operation(), "Processing: " + hit.status, "",
                                                     sampleLink + hit.sampleId);
                // The first refused text ends this gel's loop; the outcome of Commit below then
                // decides whether the gel counts.
                if (!stored)
                    break;
                ++written;
            }
            if (!change.Commit()) {
                // The texts the gel's hits set are not stored: the
                // superspots show what is.
                for (SuperSpot* superSpot : superSpots.SuperSpots())
                    superSpot->ReadAnnotations();
                return false;
            }
            // Added only after the commit, so a refused gel does not show in the total. Five
            // results of which one has no superspot add 4.
            count += written;
        }
    }
    return true;
}

bool SarnoquelSession::ImportCutList(const std::string& path, Gel& gel, std::string& message)
{
    message.clear();
    // Starts from an empty export so that no rows of an earlier file remain. A row refused later
    // leaves the rows before it in the export, so a caller must not send after a false return.
    ResetExport();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        message = "Could not find file: \n" + path;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = "Unable to open file: \n" + path;
        return false;
    }
    std::vector<std::string> fields;
    // The result needs no check: an empty file leaves no fields and fails below for the missing
    // 'mtp' keyword.
    ReadTabSeparatedLine(in, fields);
    const std::size_t fieldCount = fields.size();
    const CutListColumns columns = FindColumns(fields);
    // The first missing keyword in this order is the one reported. 'barcode' is not tested because
    // it is optional.
    for (const auto& [column, keyword] : {std::pair{columns.mtp, "mtp"}, std::pair{columns.well, "well"},
                                          std::pair{columns.spotnum, "spotnum"}}) {
        if (column < 0) {
            message = std::string("Wrong file format. Header row does not contain '") + keyword + "' keyword.";
            return false;
        }
    }

    Experiment* experiment = gel.GetExperiment();
    if (experiment == nullptr) {
        message = "Error reading file.";
        return false;
    }
    const std::string userId = MakeGelUserId(gel);
    Calibration& calibration = gel.Info().GetCalibration();
    MultiMatch& superSpots = experiment->GetMultiMatch();
    superSpots.GetSuperSpotCount();

    for (int line = 1; ReadTabSeparatedLine(in, fields); ++line) {
        // An empty cell vanishes when its tabs are merged, and the values after it move one column
        // left. With the header mtp, barcode, well, spotnum, a row lacking its barcode has 3
        // fields instead of 4 and is refused here rather than misread. A blank line is refused in
        // the same way.
        if (fields.size() != fieldCount) {
            message = Format("Wrong number of values in line %d.", line);
            return false;
        }
        const std::string& well = fields[static_cast<std::size_t>(columns.well)];
        int row = 0;
        int column = 0;
        // Only the check matters here: row and column are not used further, and the export gets
        // the well's name as text.
        if (!ParseWellName(well, row, column)) {
            message = Format("Invalid well '%s' in line %d.", well.c_str(), line);
            return false;
        }
        const long number = LeadingNumber(fields[static_cast<std::size_t>(columns.spotnum)]);
        // The range is tested before the cast to 32 bits. A field without leading digits gives 0
        // and ends in the message below.
        SuperSpot* superSpot =
            number > 0 && number <= INT32_MAX ? superSpots.FindSuperSpot(static_cast<int32_t>(number)) : nullptr;
        if (superSpot == nullptr) {
            message = Format("Error reading file.\n\nSuper Spot '%ld' (line %d) is not part of the experiment '%s'.\n",
                             number, line, experiment->Name().c_str());
            return false;
        }
        // Position, size and intensity belong to the spot on this gel, so being part of the
        // experiment is not enough: the superspot must also be matched here.
        const Spot* spot = superSpot->GetSpotOnGel(&gel);
        if (spot == nullptr) {
            message = Format("Error reading file.\n\nSuper Spot '%ld' (line %d) is not matched to gel '%s'.\n",
                             number, line, gel.GetName().c_str());
            return false;
        }
        IdServerGelSpot gelSpot;
        gelSpot.number = number;
        // The gel's identifier with the superspot number appended, ending in "_17" for superspot
        // 17.
        gelSpot.id = userId + "_" + std::to_string(number);
        gelSpot.x = spot->x;
        gelSpot.y = spot->y;
        gelSpot.size = spot->r;
        CalibratedValues(calibration, experiment->Settings().Live().CalibRotated, spot->x, spot->y, gelSpot.pi, gelSpot.mr);
        gelSpot.quantityRaw = spot->intensity;
        gelSpot.quantityNorm = spot->GetNormalizedIntensity();
        export_->AddGelSpot(gelSpot);
        const std::string barcode = columns.barcode >= 0 ? fields[static_cast<std::size_t>(columns.barcode)] : "";
        // The number links the well to the gel spot added just before it. A superspot cut into two
        // wells has two rows and passes through both calls twice.
        export_->AddWell(fields[static_cast<std::size_t>(columns.mtp)], barcode, number, well);
    }

    experiment->EnsureLoaded();
    export_->SetExperimentInfo(experiment->Name(), experiment->Attributes().Annotation(), experiment->DatabaseId());

    // A fresh file for each import: the one of an earlier import goes.
    RemoveImage();
    imagePath_ = WriteGelJpeg(gel, kJpegQuality);
    // A missing image does not fail the import: the method goes on and returns true, and this text
    // is the only sign of it.
    if (imagePath_.empty())
        message = "Unable to read gel image";

    IdServerGelInfo& info = export_->Gel();
    info.name = gel.GetName();
    info.userId = userId;
    info.imagePath = imagePath_;
    info.width = gel.RawImage().width;
    info.height = gel.RawImage().height;
    if (info.width <= 0 || info.height <= 0) {
        // The raw image is held only while someone uses it.
        if (gel.AcquireImage()) {
            // Copied while the image is held, because the sizes may be gone after the release.
            info.width = gel.RawImage().width;
            info.height = gel.RawImage().height;
        }
        gel.ReleaseImage();
    }
    info.units = "pixel";
    return true;
}
