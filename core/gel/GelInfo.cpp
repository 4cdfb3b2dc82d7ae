/*
 * Keeps the attributes of one gel in memory and stores them as keyed rows, where nested values
 * hang below a row of their own. Setters that take an operation go through Replace, which deletes
 * the old row before it writes the new one; saves that open a StoredChange themselves take back or
 * withhold the new values when it fails. DoLoad reads the rows in one pass, hands nested trees to
 * the Load methods, marks the record loaded and only then has the image file located. DoUnload
 * returns the fields to their defaults and makes the gel forget the image it read. Pointers from
 * one gel to another are registered in a shared list, through which they can be set to null.
 */
#include "core/gel/GelInfo.h"

#include "core/journal/StoredChange.h"

#include "core/gel/DescriptionAnnotation.h"
#include "core/gel/Gel.h"
#include "core/gel/GelContext.h"
#include "core/journal/Workflow.h"
#include "core/settings/CoreSettings.h"
#include "core/gel/GelImageStore.h"
#include "core/gel/GelLists.h"
#include "core/base/ProgressScope.h"
#include "core/base/SaturatingCast.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Text goes to Replace and WriteValue by pointer, so rows that only hold nested rows need a string
// object that outlives the call.
const std::string kEmpty;

// Keys of the record.
constexpr const char* kGroupId = "GROUP_ID";
constexpr const char* kPosition = "POSITION";
// Written by SaveAttributes; DoLoad does not read it back.
constexpr const char* kName = "NAME";
constexpr const char* kFilePath = "FILEPATH";
constexpr const char* kSourcePath = "ORIG_FILE_PATH";
constexpr const char* kAnnotation = "ANNOT";
constexpr const char* kTechNotes = "TECH_NOTES";
constexpr const char* kNormFactor = "NORM_FACTOR_GEL";
constexpr const char* kDelogScale = "DELOG_SCL";
constexpr const char* kDelogRange = "DELOG_RNG";
constexpr const char* kSquareScale = "SQUARE_SCL";
constexpr const char* kClipMinimum = "CLIP_INTN_MIN";
constexpr const char* kClipMaximum = "CLIP_INTN_MAX";
constexpr const char* kPuzzleFraction = "PUZZLE_FRAC_ID";
constexpr const char* kPuzzleGradient = "PUZZLE_GRAD_ID";
constexpr const char* kCropPolygon = "CROP_POLYGON";
constexpr const char* kCropPoint = "CROP_POINT";
constexpr const char* kCropPointX = "CROP_POINT_X";
constexpr const char* kCropPointY = "CROP_POINT_Y";
constexpr const char* kCalibration = "CALIBRATION";
constexpr const char* kCalibrationFlags = "CALIB_FLAGS";
constexpr const char* kCalibrationPoint = "CALIB_POINT";
constexpr const char* kCalibrationX = "CALIB_POINT_X";
constexpr const char* kCalibrationY = "CALIB_POINT_Y";
constexpr const char* kCalibrationIntensity = "CALIB_POINT_INTN";
constexpr const char* kCalibrationPi = "CALIB_POINT_PI";
constexpr const char* kCalibrationMw = "CALIB_POINT_MW";
constexpr const char* kCalibrationAmount = "CALIB_POINT_SM";
constexpr const char* kHistogramInfo = "HISTOGRAM_INFO";
// Indexed by Line, so the order here must agree with the values of that enum.
constexpr const char* kHistogramLineKeys[4] = {"HIST_MIN_LINE", "HIST_MIN_LINE_C", "HIST_MAX_LINE",
                                               "HIST_MAX_LINE_C"};
// Holds the triplet index as a nested row. The nested MFA_IPS row counts by being there; its
// number is not read.
constexpr const char* kMfaInfo = "MFA_INFO";
constexpr const char* kMfaIndex = "MFA_INDEX";
constexpr const char* kMfaIps = "MFA_IPS";

// DoLoad treats a row with parent 0 as a value of the gel itself and a row with another parent as
// part of a tree.
constexpr int kTopLevel = 0;
constexpr int kAnyParent = -1;

// Addresses of Gel pointers, not of gels. The list is a local static, so it exists as soon as the
// first reference registers, whatever the order in which globals are set up.
std::vector<Gel**>& GelReferences()
{
    static std::vector<Gel**> references;
    return references;
}

// A stored whole number as an int: truncated, saturated, NaN 0.
int TruncatedInt(double value)
{
    return SaturateTo<int>(value);  // truncates
}

}  // namespace

// The pointer must stay at its address until it is unregistered, because ClearGelReferencesTo
// reads and writes through it.
void RegisterGelReference(Gel** reference)
{
    GelReferences().push_back(reference);
}

// Takes out one entry, the latest for this address; an address that was never registered is
// ignored.
void UnregisterGelReference(Gel** reference)
{
    auto& references = GelReferences();
    // The search runs backwards, so short-lived references registered last are found first. For
    // the erase, std::next(it).base() is the forward iterator to the element that `it` names;
    // it.base() alone would name the one after it.
    const auto it = std::find(references.rbegin(), references.rend(), reference);
    if (it != references.rend())
        references.erase(std::next(it).base());
}

// Sets the registered pointers to this gel to null and leaves them in the list, so they can be
// pointed at another gel and still be cleared later.
void ClearGelReferencesTo(const Gel* gel)
{
    for (Gel** reference : GelReferences()) {
        if (*reference == gel)
            *reference = nullptr;
    }
}

// Counts the edges to the right of the point: an odd number means inside. In the square (0,0)
// (10,0) (10,10) (0,10), the point (5,5) has only the edge at x = 10 to its right, so it is
// inside. Points on the left edge count as inside, points on the right edge do not. A null or
// empty polygon contains nothing.
bool PolygonContainsPoint(const std::vector<OutlinePoint>* polygon, int x, int y)
{
    if (polygon == nullptr || polygon->empty())
        return false;
    const std::vector<OutlinePoint>& p = *polygon;
    // One or two points enclose no area, so a point less than 2 away on both axes counts as a hit.
    if (p.size() < 3) {
        return std::any_of(p.begin(), p.end(), [&](const OutlinePoint& q) {
            return std::abs(q.x - x) < 2 && std::abs(q.y - y) < 2;
        });
    }
    bool inside = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // 64-bit values keep the product below from overflowing.
        const int64_t xi = p[i].x, yi = p[i].y, xj = p[j].x, yj = p[j].y;
        // Each edge includes its lower y and excludes its upper one, so a corner shared by two
        // edges is not counted twice. Horizontal edges never pass, which also keeps the division
        // below from dividing by zero.
        if ((yi <= y && y < yj) || (yj <= y && y < yi)) {
            const int64_t xc = xi + (xj - xi) * (y - yi) / (yj - yi);
            if (x < xc)
                inside = !inside;
        }
    }
    return inside;
}

// Registers the address of ipsGel_, so ClearGelReferencesTo can set it to null; the destructor
// must take it out again, or the list would keep an address inside a destroyed object.
GelInfo::GelInfo(Gel& gel, CoreServices* core) : ObjectInfoRecord(core, "GEL"), gel_(gel)
{
    RegisterGelReference(&ipsGel_);
}

GelInfo::~GelInfo()
{
    UnregisterGelReference(&ipsGel_);
}

int GelInfo::GetExperimentId() const
{
    return gel_.GetExperimentId();
}

int GelInfo::GetObjectId() const
{
    return gel_.DatabaseId();
}

// Copies the attributes in memory only and writes no rows. The record stays tied to its own gel,
// and only the value of ipsGel_ is taken over, since each record registers its own pointer.
void GelInfo::CopyFrom(const GelInfo& other)
{
    if (&other == this)
        return;
    techNotes_ = other.techNotes_;
    normFactor_ = other.normFactor_;
    ipsGel_ = other.ipsGel_;
    mfaIndex_ = other.mfaIndex_;
    filePath_ = other.filePath_;
    sourcePath_ = other.sourcePath_;
    annotation_ = other.annotation_;
    puzzleFractionId_ = other.puzzleFractionId_;
    puzzleGradientId_ = other.puzzleGradientId_;
    lines_ = other.lines_;
    clipMinimum_ = other.clipMinimum_;
    clipMaximum_ = other.clipMaximum_;
    cropPolygon_.Assign(other.cropPolygon_);
    calibration_.Assign(other.calibration_);
    delogRange_ = other.delogRange_;
    delogScale_ = other.delogScale_;
    squareScale_ = other.squareScale_;
}

// Sets the values that DoLoad leaves in place for keys without a row. -1 stands for a histogram
// line or clip bound that is not set, and 0 for a scaling that does not apply.
void GelInfo::ResetFields()
{
    techNotes_.clear();
    normFactor_ = 1.0f;
    ipsGel_ = nullptr;
    mfaIndex_ = 0;
    // One character is below the four that Gel::LoadImage asks of a path, so with this path it
    // gives up before it tries a reader.
    filePath_.assign(1, '.');  // (not = "."; GCC 12 warns falsely on that in release builds)
    sourcePath_.clear();
    annotation_.clear();
    puzzleFractionId_.clear();
    puzzleGradientId_.clear();
    lines_ = {-1, -1, -1, -1};
    clipMinimum_ = -1.0f;
    clipMaximum_ = -1.0f;
    cropPolygon_.Clear();
    calibration_.ClearPoints();
    calibration_.SetModes(0);
    delogRange_ = 0.0;
    delogScale_ = 0.0;
    squareScale_ = 0.0;
}

// Returns the result of WriteValue, or -1 when the old value could not be deleted. Callers take a
// result above 0 as success and use it as the parent of nested rows. The filter applies to the
// deletion only; the new row goes to the top level.
int GelInfo::Replace(int operation, int parentFilter, const std::string& key, double number, bool integer,
                     const std::string* text)
{
    // The successor is written only where the old value ended: a refusal
    // (reported) fails the change around it, which then stores neither.
    if (!DeleteKey(operation, parentFilter, key))
        return -1;
    return WriteValue(operation, 0, key, number, integer, text);
}

// ---- Writers ----------------------------------------------------------------

void GelInfo::SetFilePath(int operation, const std::string& path)
{
    // An unchanged path writes no row, so setting the same value again leaves the store as it is.
    if (path == filePath_)
        return;
    filePath_ = path;
    Replace(operation, kTopLevel, kFilePath, 0, false, &path);
    (void)EndChange();  // a refused commit was reported
}

void GelInfo::SetTechNotes(const std::string& text, int operation)
{
    if (text == techNotes_)
        return;
    techNotes_ = text;
    Replace(operation, kTopLevel, kTechNotes, 0, false, &text);
    (void)EndChange();  // a refused commit was reported
}

// Changes the annotation in memory; SaveAttributes writes its row.
void GelInfo::SetAnnotation(const std::string& text, bool alsoDescription)
{
    annotation_ = text;
    if (alsoDescription)
        // False when the metadata takes no description; the annotation stays.
        static_cast<void>(MoveToDescription(text));
}

// The text ends up in one place: the annotation is emptied when the description took it and holds
// the text when it did not.
bool GelInfo::SetDescriptionText(const std::string& text)
{
    const bool taken = MoveToDescription(text);
    annotation_ = taken ? std::string() : text;
    return taken;
}

// Returns false when no sink is set. The gel's name is derived from filePath_, so the path must be
// known before this is called.
bool GelInfo::MoveToDescription(const std::string& text)
{
    DescriptionAnnotationSink* sink = GetDescriptionAnnotationSink();
    if (sink == nullptr)
        return false;
    const GelContext* experiment = gel_.Context();
    const bool readOnly = experiment != nullptr && experiment->IsGelReadOnly();
    return sink->MoveToDescription(DescriptionAnnotationSink::kGel, GetObjectId(), GetExperimentId(),
                                   GelNameFromPath(filePath_), text, readOnly);
}

// A negative operation changes the factor in memory without storing it.
void GelInfo::SetNormFactor(int operation, float factor)
{
    normFactor_ = factor;
    if (operation >= 0)
        Replace(operation, kTopLevel, kNormFactor, factor, false, nullptr);
}

// Returns true when there is nothing to store: for an average gel, which keeps the values it has,
// and for values that are already set.
bool GelInfo::SetPuzzleInfo(const std::string& fractionId, const std::string& gradientId)
{
    if (gel_.IsAverageGel() || (fractionId == puzzleFractionId_ && gradientId == puzzleGradientId_))
        return true;
    if (Database() == nullptr) {
        // A gel of no database (being built, or read from a package) keeps
        // them in memory only.
        puzzleFractionId_ = fractionId;
        puzzleGradientId_ = gradientId;
        return true;
    }
    StoredChange change(Database(), "ASSIGN_PUZZLE_INFO", GetExperimentId());
    // Each step runs only when the one before it succeeded, so the commit is reached only with
    // both rows written.
    const bool stored = change.Begun() && Replace(change.Operation(), kTopLevel, kPuzzleFraction, 0, false, &fractionId) > 0 &&
                        Replace(change.Operation(), kTopLevel, kPuzzleGradient, 0, false, &gradientId) > 0 &&
                        change.Commit();
    // Not stored: the gel keeps the fraction and gradient it has in the
    // database.
    if (stored) {
        puzzleFractionId_ = fractionId;
        puzzleGradientId_ = gradientId;
    }
    return stored;
}

bool GelInfo::SaveHistogramInfo()
{
    StoredChange change(Database(), "SAVE_HISTOGRAM_INFO", GetExperimentId());
    bool stored = change.Begun();
    const int node = stored ? Replace(change.Operation(), kTopLevel, kHistogramInfo, 0, false, &kEmpty) : -1;
    stored = stored && node > 0;
    // Once a write fails, `stored` stays false and the remaining lines are skipped.
    for (const Line line : {kMinLine, kMaxLine, kMinLineColour, kMaxLineColour})
        stored = stored && WriteValue(change.Operation(), node, kHistogramLineKeys[line], lines_[line], false,
                                      nullptr) > 0;
    if (stored && change.Commit())
        return true;
    // The lines go back to what is stored, on the gel's views too.
    LoadHistogramLines(ReadValues(std::string(kHistogramInfo), 2, 0));
    return false;
}

// The factor between clip bounds as given to SetIntensityClip and as stored. With a
// PreMatchNormalizationFactor of 100, a normFactor_ of 0.5 and a gel NormFactor of 2, it is 50
// before the normalization step is reached and 100 from then on. When PreMatchNormalizationFactor
// is 0 or less, normFactor_ plays no part.
double GelInfo::UnitSpotIntensity() const
{
    GelContext* experiment = gel_.Context();
    if (experiment == nullptr)
        return 1.0;
    const CoreParameters& settings = experiment->GelSettings().Live();
    double value = 1.0;
    if (settings.PreMatchNormalizationFactor > 0)
        value = settings.PreMatchNormalizationFactor * normFactor_;
    const Workflow& workflow = experiment->GelWorkflow();
    constexpr int kNormalizationStep = 109;
    if (workflow.StepCount() > 0 && workflow.GetReachedStep().id >= kNormalizationStep &&
        !settings.SkipPairMatchNormalization)
        value *= gel_.NormFactor();
    return value;
}

// Stores the bounds divided by the unit, so they do not depend on the normalization in force: with
// a unit of 50, a minimum of 2000 is stored as 40.
void GelInfo::SetIntensityClip(int operation, float minimum, float maximum)
{
    // A refusal is reported and fails a batch line.
    static_cast<void>(DeleteKey(operation, kTopLevel, std::string(kClipMinimum)));
    // A refusal is reported and fails a batch line.
    static_cast<void>(DeleteKey(operation, kTopLevel, std::string(kClipMaximum)));
    const double unit = UnitSpotIntensity();
    const auto store = [&](float bound, const char* key, float& field) {
        // A negative bound means no limit; its row was deleted above and none is written. The test
        // is written as !(unit > 0) so that a NaN unit is caught too, since every comparison with
        // NaN is false.
        if (bound < 0 || !(unit > 0)) {
            field = bound;
            return;
        }
        field = static_cast<float>(bound / unit);
        WriteValue(operation, 0, key, field, false, nullptr);
    };
    store(minimum, kClipMinimum, clipMinimum_);
    store(maximum, kClipMaximum, clipMaximum_);
    // The spots follow at once: an opened experiment flags them from the
    // stored range when it reads them, and until then the session counted
    // spots outside the range as active.
    gel_.UpdateSpotClipFlags();
}

void GelInfo::SaveGroupPosition(int operation)
{
    GelGroupLink* group = GelGroupLinkOf(gel_.Group());
    const int groupId = group != nullptr ? group->GroupDatabaseId() : 0;
    // DoLoad reads a negative position as the mark of an average gel. Members count from 1, so the
    // gel at index 0 is stored as 1.
    int position = -1;
    if (!gel_.IsAverageGel() && group != nullptr)
        position = group->IndexOfGel(&gel_) + 1;
    Replace(operation, kTopLevel, kGroupId, groupId, true, nullptr);
    Replace(operation, kTopLevel, kPosition, position, true, nullptr);
    (void)EndChange();  // a refused commit was reported
}

void GelInfo::SaveAttributes(int operation)
{
    const std::string name = gel_.GetName();
    Replace(operation, kTopLevel, kName, 0, false, &name);
    Replace(operation, kTopLevel, kAnnotation, 0, false, &annotation_);
    // An empty source path leaves the row stored earlier as it is.
    if (!sourcePath_.empty())
        Replace(operation, kTopLevel, kSourcePath, 0, false, &sourcePath_);
    // The old rows go in any case, but only values other than 0 are written again. A scaling that
    // was switched off thus has no row, and the next load keeps the 0 from ResetFields.
    for (const auto& [key, value] : {std::pair{kDelogScale, delogScale_}, std::pair{kDelogRange, delogRange_},
                                     std::pair{kSquareScale, squareScale_}}) {
        // A refusal is reported and fails a batch line.
        static_cast<void>(DeleteKey(operation, kTopLevel, std::string(key)));
        if (value != 0)
            WriteValue(operation, 0, key, value, false, nullptr);
    }
    SaveGroupPosition(operation);
    (void)EndChange();  // a refused commit was reported
}

// Writes one CROP_POLYGON row, a CROP_POINT row below it for each point, and the coordinates below
// that. X is written before Y, the order in which LoadCropPolygon pairs them.
void GelInfo::SaveCropPolygon(int operation)
{
    // A refusal is reported and fails a batch line.
    static_cast<void>(DeleteKey(operation, kAnyParent, std::string(kCropPolygon)));
    const int node = WriteValue(operation, 0, kCropPolygon, 0, false, &kEmpty);
    if (node <= 0)
        return;
    for (const OutlinePoint& p : cropPolygon_.outline.points) {
        const int point = WriteValue(operation, node, kCropPoint, 0, false, &kEmpty);
        if (point <= 0)
            continue;
        WriteValue(operation, point, kCropPointX, p.x, false, nullptr);
        WriteValue(operation, point, kCropPointY, p.y, false, nullptr);
    }
}

// Replaces the whole calibration tree in one change: flags and points below CALIBRATION, and the
// values of a point below its CALIB_POINT. The steps sit in a lambda so that a failure at any
// depth leads to the same way back to the stored state.
bool GelInfo::SaveCalibration()
{
    StoredChange change(Database(), "SET_CALIBRATION", GetExperimentId());
    const int operation = change.Operation();
    const auto write = [&] {
        if (!change.Begun() || !DeleteKey(operation, kAnyParent, std::string(kCalibration)))
            return false;
        const int node = WriteValue(operation, 0, kCalibration, 0, false, &kEmpty);
        if (node <= 0 || WriteValue(operation, node, kCalibrationFlags, calibration_.GetModes(), false, nullptr) <= 0)
            return false;
        for (const CalibrationPoint& p : calibration_.Points()) {
            const int point = WriteValue(operation, node, kCalibrationPoint, 0, false, &kEmpty);
            if (point <= 0 || WriteValue(operation, point, kCalibrationX, p.x, false, nullptr) <= 0 ||
                WriteValue(operation, point, kCalibrationY, p.y, false, nullptr) <= 0)
                return false;
            for (const auto& [key, value] :
                 {std::pair{kCalibrationIntensity, p.intensity}, std::pair{kCalibrationPi, p.pI},
                  std::pair{kCalibrationMw, p.mw}, std::pair{kCalibrationAmount, p.sm}}) {
                // Negative values are left out; LoadCalibration gives a value without a row
                // kCalibrationUnset.
                if (value >= 0 && WriteValue(operation, point, key, value, false, nullptr) <= 0)
                    return false;
            }
        }
        return true;
    };
    if (write() && change.Commit())
        return true;
    // Not stored: the gel shows the calibration it has in the database.
    calibration_.SetModes(0);
    // LoadCalibration clears the points itself but sets the modes only when it meets a CALIB_FLAGS
    // row, so they were reset just before.
    LoadCalibration(ReadValues(std::string(kCalibration), 3, 0));
    return false;
}

// Keeps the ipsGel_ pointers of a triplet, the gels sharing an index, in agreement. If A was the
// triplet's IPS gel and B is now set as such, A and the third gel both point to B afterwards.
// Index 0 takes the gel out of its triplet. A negative operation changes memory only, as loading
// needs it.
void GelInfo::SetMfaInfo(int operation, int index, bool isIps)
{
    Gel* newIps = index != 0 && isIps ? &gel_ : nullptr;
    if (GelContext* experiment = gel_.Context()) {
        // The other gels' records as they are: each one fixes its own
        // triplet when it loads, so none needs loading here (which would
        // chain one gel's load into the next).
        for (Gel* other : experiment->ContextGels(GelContext::GelsWanted::Loaded)) {
            GelInfo& o = other->InfoRecord();
            // Three cases follow: this gel becomes the IPS gel of the other one; this gel takes
            // over the triplet's existing IPS gel; or the other gel still points here although
            // this gel no longer serves it, and is cleared.
            const bool sameTriplet = index != 0 && o.mfaIndex_ == index;
            if (isIps && sameTriplet)
                o.ipsGel_ = &gel_;
            else if (!isIps && sameTriplet && o.ipsGel_ == other)
                newIps = other;
            else if (o.ipsGel_ == &gel_)
                o.ipsGel_ = nullptr;
        }
    }
    mfaIndex_ = index;
    ipsGel_ = newIps;
    if (operation < 0)
        return;
    const int node = Replace(operation, kTopLevel, kMfaInfo, 0, false, &kEmpty);
    if (node <= 0)
        return;
    WriteValue(operation, node, kMfaIndex, index, false, nullptr);
    if (isIps)
        WriteValue(operation, node, kMfaIps, 1.0, false, nullptr);
}

// This and the two setters below change memory only; SaveAttributes writes the rows.
void GelInfo::SetDelogScaling(double scale, double range)
{
    delogScale_ = scale;
    delogRange_ = range;
}

void GelInfo::SetLogScaling(double decadesPerStep)
{
    delogScale_ = 1.0;
    // Turns decades into natural-log units, so that exp(range * v) equals 10^(decades * v). At
    // 0.0001 decades per step the range is about 0.00023026, and 10000 steps make a factor of 10.
    delogRange_ = std::log(10.0) * decadesPerStep;
}

void GelInfo::SetSquareScaling(double factor)
{
    squareScale_ = factor;
}

// ---- Loading ----------------------------------------------------------------

bool GelInfo::DoLoad()
{
    // A gel without a database id has no rows to read.
    if (GetObjectId() == 0)
        return true;
    const YieldBlock noYield;

    // Every current value of the gel with its nested values: each top-level
    // row follows the rows of its tree.
    const std::vector<ObjectInfoRow> rows = ReadValues(std::nullopt, 3, 0);
    // Collects nested rows until the top-level row they belong to arrives. For a crop polygon
    // these are X, Y and CROP_POINT for each point, and then CROP_POLYGON.
    std::vector<ObjectInfoRow> tree;
    bool haveFilePath = false;
    for (const ObjectInfoRow& row : rows) {
        if (row.parentId != 0) {
            tree.push_back(row);
            continue;
        }
        const std::string& key = row.infoType;
        if (key == kPosition) {
            if (row.number < 0) {
                gel_.SetAverageGel(true);
                gel_.SetPreparedImage(true);
            }
        } else if (key == kFilePath) {
            filePath_ = row.text;
            haveFilePath = true;
        } else if (key == kSourcePath) {
            sourcePath_ = row.text;
        } else if (key == kAnnotation) {
            annotation_ = row.text;
        } else if (key == kTechNotes) {
            techNotes_ = row.text;
        } else if (key == kNormFactor) {
            normFactor_ = SaturateToFloat(row.number);
        } else if (key == kDelogScale) {
            delogScale_ = row.number;
        } else if (key == kDelogRange) {
            delogRange_ = row.number;
        } else if (key == kSquareScale) {
            squareScale_ = row.number;
        } else if (key == kClipMinimum) {
            clipMinimum_ = SaturateToFloat(row.number);
        } else if (key == kClipMaximum) {
            clipMaximum_ = SaturateToFloat(row.number);
        } else if (key == kPuzzleFraction) {
            puzzleFractionId_ = row.text;
        } else if (key == kPuzzleGradient) {
            puzzleGradientId_ = row.text;
        } else if (key == kCropPolygon) {
            LoadCropPolygon(tree);
        } else if (key == kCalibration) {
            LoadCalibration(tree);
        } else if (key == kHistogramInfo) {
            LoadHistogramLines(tree);
        } else if (key == kMfaInfo) {
            LoadMfaInfo(tree);
        }
        // Cleared after every top-level row, also one with an unknown key, so that its nested rows
        // do not end up in the next tree.
        tree.clear();
    }

    // An annotation of an older database moves to the "Description", once:
    // its ANNOT is stored empty with the move, and a later load finds none.
    if (!annotation_.empty()) {
        // This has to wait until all rows are read, because the gel's name comes from the file
        // path, whose row may follow the annotation's.
        const GelContext* experiment = gel_.Context();
        const bool readOnly = experiment != nullptr && experiment->IsGelReadOnly();
        const OldAnnotation old{DescriptionAnnotationSink::kGel, GetObjectId(), GetExperimentId(),
                                GelNameFromPath(filePath_), annotation_};
        if (MoveOldAnnotation(Database(), "GEL_ANNOT_UPDATE", old, readOnly, [this](int operation) {
                return Replace(operation, kTopLevel, kAnnotation, 0, false, &kEmpty) > 0;
            }))
            annotation_.clear();
    }
    // The record is complete before the image file is looked at, so that
    // the reader sees the path it needs.
    SetLoaded(true);
    // The load succeeds whether or not the image is found, so the attributes of a gel whose file
    // is missing can still be used.
    if (haveFilePath)
        LocateGelImage(gel_);
    return true;
}

void GelInfo::DoUnload()
{
    ResetFields();
    // The file path read next may name another image.
    ForgetGelImageFile(gel_);
}

// A point is added when a Y follows an X. A second X before the Y, a Y without an X and a last X
// without a Y are ignored; CROP_POINT rows are not needed for the pairing.
void GelInfo::LoadCropPolygon(const std::vector<ObjectInfoRow>& rows)
{
    cropPolygon_.Clear();
    bool pending = false;
    double pendingX = 0;
    for (const ObjectInfoRow& row : rows) {
        if (row.infoType == kCropPointX && !pending) {
            pendingX = row.number;
            pending = true;
        } else if (row.infoType == kCropPointY && pending) {
            cropPolygon_.AddPoint({TruncateToCoordinate(pendingX), TruncateToCoordinate(row.number)});
            pending = false;
        }
    }
}

// Values are gathered in `pending` until the CALIB_POINT row, which follows them, closes the
// point. The reset after each point keeps a value missing from the next one from being filled with
// that of its neighbour.
void GelInfo::LoadCalibration(const std::vector<ObjectInfoRow>& rows)
{
    calibration_.ClearPoints();
    CalibrationPoint pending;
    const auto reset = [&] { pending = {kCalibrationUnset, kCalibrationUnset, kCalibrationUnset,
                                        kCalibrationUnset, kCalibrationUnset, kCalibrationUnset}; };
    reset();
    for (const ObjectInfoRow& row : rows) {
        const std::string& key = row.infoType;
        const float v = SaturateToFloat(row.number);
        if (key == kCalibrationFlags) {
            // Taken from the double and not from `v`, as a float holds whole numbers exactly only
            // up to 16777216.
            calibration_.SetModes(TruncatedInt(row.number));
        } else if (key == kCalibrationX) {
            pending.x = v;
        } else if (key == kCalibrationY) {
            pending.y = v;
        } else if (key == kCalibrationIntensity) {
            pending.intensity = v;
        } else if (key == kCalibrationPi) {
            pending.pI = v;
        } else if (key == kCalibrationMw) {
            pending.mw = v;
        } else if (key == kCalibrationAmount) {
            pending.sm = v;
        } else if (key == kCalibrationPoint) {
            calibration_.SetPoint(pending.x, pending.y, pending.intensity, pending.pI, pending.mw, pending.sm);
            reset();
        }
    }
    // Runs once, when the modes and all points are in place.
    calibration_.Update();
}

// A line without a row keeps its value, which during a load is the -1 set by ResetFields.
void GelInfo::LoadHistogramLines(const std::vector<ObjectInfoRow>& rows)
{
    for (const ObjectInfoRow& row : rows) {
        for (const Line line : {kMinLine, kMaxLine, kMinLineColour, kMaxLineColour}) {
            if (row.infoType == kHistogramLineKeys[line])
                lines_[line] = TruncatedInt(row.number);
        }
    }
    gel_.ApplyHistogramLines();
}

void GelInfo::LoadMfaInfo(const std::vector<ObjectInfoRow>& rows)
{
    int index = 0;
    bool isIps = false;
    for (const ObjectInfoRow& row : rows) {
        if (row.infoType == kMfaIndex)
            index = TruncatedInt(row.number);
        else if (row.infoType == kMfaIps)
            isIps = true;
    }
    GelContext* experiment = gel_.Context();
    // Triplets of different source experiments must never share an index.
    const GelGroupLink* group = GelGroupLinkOf(gel_.Group());
    // Each source experiment gets its own block of 1000: index 2 from the second source (k = 1)
    // becomes 2002. A source that is not in the list has k = -1 and keeps its index. The blocks
    // stay apart as long as stored indices are below 1000.
    if (experiment != nullptr && experiment->HoldsGelsOfOthers() && index >= 1 && group != nullptr) {
        const std::vector<int>& sources = experiment->GelSourceExperimentIds();
        const auto it = std::find(sources.begin(), sources.end(), group->GroupSourceExperimentId());
        const int k = it == sources.end() ? -1 : static_cast<int>(it - sources.begin());
        index += 1000 * (k + 1);
    }
    // Operation -1 keeps the shifted index in memory, so the stored row still holds the original
    // one.
    SetMfaInfo(-1, index, isIps);
    if (index >= 1 && experiment != nullptr)
        experiment->TurnOnGelMfaMode();
}
