#pragma once

#include "core/gel/Calibration.h"
#include "core/spot/EditablePolygon.h"
#include "core/base/LazyObject.h"
#include "core/journal/ObjectInfoRecord.h"

#include <array>
#include <string>
#include <vector>

class CoreServices;
class Gel;

// GelInfo: what the program keeps about a gel besides its spots and its row:
// object info of type "GEL" (experiment = the source experiment of the gel's
// group, object id = the gel id), loaded on first use.
//
// Top-level keys: GROUP_ID, POSITION, NAME, FILEPATH, ORIG_FILE_PATH, ANNOT,
// TECH_NOTES, NORM_FACTOR_GEL, DELOG_SCL, DELOG_RNG, SQUARE_SCL,
// CLIP_INTN_MIN, CLIP_INTN_MAX, PUZZLE_FRAC_ID, PUZZLE_GRAD_ID; and four
// trees: CROP_POLYGON > CROP_POINT > CROP_POINT_X/Y; CALIBRATION >
// CALIB_FLAGS, CALIB_POINT > CALIB_POINT_X/Y/INTN/PI/MW/SM; HISTOGRAM_INFO >
// HIST_MIN_LINE, HIST_MAX_LINE, HIST_MIN_LINE_C, HIST_MAX_LINE_C; MFA_INFO >
// MFA_INDEX, MFA_IPS.
//
// Writers change memory first and then the store; those that take an
// operation id store under it and leave the commit to the operation around
// them, the others run under their own change ("SET_CALIBRATION",
// "ASSIGN_PUZZLE_INFO", "SAVE_HISTOGRAM_INFO", "GEL_ANNOT_UPDATE") and
// commit. Unloading resets every field to a new record's value.
class GelInfo : public LazyObject, public ObjectInfoRecord {
public:
    // Histogram lines, in the order of their fields.
    enum Line { kMinLine = 0, kMinLineColour = 1, kMaxLine = 2, kMaxLineColour = 3 };

    // The record reaches the database through `core`.
    GelInfo(Gel& gel, CoreServices* core);
    ~GelInfo();

    GelInfo(const GelInfo&) = delete;
    GelInfo& operator=(const GelInfo&) = delete;

    int GetExperimentId() const override;
    int GetObjectId() const override;

    // Every stored field of another record (the owning gel stays).
    void CopyFrom(const GelInfo& other);

    // ---- Fields --------------------------------------------------------------

    const std::string& FilePath() const { return filePath_; }
    void SetFilePathInMemory(std::string path) { filePath_ = std::move(path); }
    const std::string& SourcePath() const { return sourcePath_; }
    void SetSourcePath(std::string path) { sourcePath_ = std::move(path); }
    const std::string& TechNotes() const { return techNotes_; }
    const std::string& Annotation() const { return annotation_; }
    float GelNormFactor() const { return normFactor_; }
    Gel* IpsGel() const { return ipsGel_; }
    int MfaIndex() const { return mfaIndex_; }
    const std::string& PuzzleFractionId() const { return puzzleFractionId_; }
    const std::string& PuzzleGradientId() const { return puzzleGradientId_; }
    int HistogramLine(Line line) const { return lines_[line]; }
    int& HistogramLineRef(Line line) { return lines_[line]; }
    void SetHistogramLine(Line line, int value) { lines_[line] = value; }
    float ClipMinimum() const { return clipMinimum_; }
    float ClipMaximum() const { return clipMaximum_; }
    OutlinePolygon& CropPolygon() { return cropPolygon_; }
    Calibration& GetCalibration() { return calibration_; }
    double DelogScale() const { return delogScale_; }
    double DelogRange() const { return delogRange_; }
    double SquareScale() const { return squareScale_; }
    // Any of the three scalings is set.
    bool HasIntensityScaling() const { return delogRange_ != 0 || delogScale_ != 0 || squareScale_ != 0; }

    // ---- Writers -------------------------------------------------------------

    // FILEPATH, unless unchanged; commits.
    void SetFilePath(int operation, const std::string& path);
    // FILEPATH as it is in memory; no commit.
    void StoreFilePath(int operation) { Replace(operation, 0, "FILEPATH", 0, false, &filePath_); }
    // TECH_NOTES, unless unchanged; commits.
    void SetTechNotes(const std::string& text, int operation);
    // In memory only; with `alsoDescription` the text also becomes the gel's
    // "Description" annotation (through the metadata layer's sink, when one
    // is installed).
    void SetAnnotation(const std::string& text, bool alsoDescription = false);
    // Gives a new gel its text the way gels keep one today: as its
    // "Description" annotation, with the annotation left empty, so that no
    // load finds a text to move there a second time. Without a metadata
    // layer that takes it, the text stays the annotation (a later load with
    // one moves it). Whether the Description holds it.
    [[nodiscard]] bool SetDescriptionText(const std::string& text);
    // NORM_FACTOR_GEL under an operation >= 0; no commit.
    void SetNormFactor(int operation, float factor);
    // Under "ASSIGN_PUZZLE_INFO", unless unchanged or an average gel. False
    // when it could not be stored (reported): the gel keeps what is stored.
    [[nodiscard]] bool SetPuzzleInfo(const std::string& fractionId, const std::string& gradientId);
    // HISTOGRAM_INFO with its four lines under "SAVE_HISTOGRAM_INFO". False
    // when it could not be stored (reported): the lines go back to what is
    // stored.
    [[nodiscard]] bool SaveHistogramInfo();
    // CLIP_INTN_MIN / MAX: a bound >= 0 is divided by the intensity of a unit
    // spot of this gel and stored; a negative bound is kept and not stored.
    void SetIntensityClip(int operation, float minimum, float maximum);
    // GROUP_ID and POSITION (-1 for an average gel); commits.
    void SaveGroupPosition(int operation);
    // NAME, ANNOT, ORIG_FILE_PATH (when set), the scalings that are not 0,
    // then the group position; commits.
    void SaveAttributes(int operation);
    // The CROP_POLYGON tree of the current polygon; no commit.
    void SaveCropPolygon(int operation);
    // The CALIBRATION tree under "SET_CALIBRATION", all or nothing. False
    // when it could not be stored (reported): the calibration goes back to
    // what is stored.
    [[nodiscard]] bool SaveCalibration();
    // The gel's MFA triplet: the IPS gels of the experiment's gels follow;
    // with an operation >= 0 MFA_INFO is stored (no commit).
    void SetMfaInfo(int operation, int index, bool isIps);

    // The loader's scalings; each replaces what was there.
    void SetDelogScaling(double scale, double range);
    void SetLogScaling(double decadesPerStep);
    void SetSquareScaling(double factor);

protected:
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override;
    std::string GetLoadingText() const override { return "Loading gel info..."; }

private:
    friend class Gel;
    friend class GelImageFileIo;

    // Ends the key's current rows below the parent filter, then writes one
    // value; the new row's id.
    int Replace(int operation, int parentFilter, const std::string& key, double number, bool integer,
                const std::string* text);
    void ResetFields();
    // Hands the text to the metadata's "Description" of the gel; true when
    // it was taken.
    [[nodiscard]] bool MoveToDescription(const std::string& text);
    void LoadCropPolygon(const std::vector<ObjectInfoRow>& rows);
    void LoadCalibration(const std::vector<ObjectInfoRow>& rows);
    void LoadHistogramLines(const std::vector<ObjectInfoRow>& rows);
    void LoadMfaInfo(const std::vector<ObjectInfoRow>& rows);
    // The intensity of a unit spot of this gel, as the results show it.
    double UnitSpotIntensity() const;

    Gel& gel_;
    std::string techNotes_;
    float normFactor_ = 1.0f;
    Gel* ipsGel_ = nullptr;  // a registered gel reference: cleared when that gel goes
    int mfaIndex_ = 0;
    std::string filePath_ = ".";
    std::string sourcePath_;
    std::string annotation_;
    std::string puzzleFractionId_;
    std::string puzzleGradientId_;
    std::array<int, 4> lines_{-1, -1, -1, -1};
    float clipMinimum_ = -1.0f;
    float clipMaximum_ = -1.0f;
    OutlinePolygon cropPolygon_;
    Calibration calibration_;
    double delogRange_ = 0.0;
    double delogScale_ = 0.0;
    double squareScale_ = 0.0;
};

// Registered gel references: pointers to gels that must not dangle. The gel
// destructor sets every registered pointer to it to null.
void RegisterGelReference(Gel** reference);
void UnregisterGelReference(Gel** reference);
void ClearGelReferencesTo(const Gel* gel);

// Point-in-polygon of the crop polygon and the outlines: even-odd crossings
// with integer arithmetic for three or more points; one or two points are
// "inside" within one unit in both directions; no polygon or no points,
// false.
bool PolygonContainsPoint(const std::vector<OutlinePoint>* polygon, int x, int y);
