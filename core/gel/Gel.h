#pragma once

#include "core/gel/GelHistogram.h"
#include "core/gel/GelInfo.h"
#include "core/base/Image16.h"
#include "core/base/MappedFile.h"
#include "core/spot/SpotHost.h"
#include "core/spot/SpotList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CoreServices;
class Experiment;
class GelContext;
class GelGroup;
class ImageTransform;

// A landmark a user set on a gel: a pixel position; state -1 set, -2 a freed
// slot.
struct GelLandmark {
    int32_t x = 0;
    int32_t y = 0;
    int32_t state = -1;
};

// Gel: one scanned gel of a gel group.
//
// It holds its database id (0 until stored), its stored attributes (GelInfo,
// loaded on first use), its 16-bit image in three forms (raw; processed for
// display, built on demand; a 180-column thumbnail), its display range, 32
// landmark slots and its grey-value histogram. The raw pixels are loaded on
// the first AcquireImage and freed or unmapped when the last user releases
// them, unless the image's keep flag says they hold changes not yet on disk.
// A stored gel's pixels are a read-only view of its image file in the
// experiment's folder (the MappedFile); changes copy them first.
//
// The image minimum and maximum are the display range of the raw image (the
// 0.1 % and 99.9 % percentiles); equal values mean "not yet computed". A load
// that failed leaves its message on the gel (LoadError) for the gel's life;
// while it is there the range is 0..65535 and the image is not changed.
// Owned by its group's list; deleted through the virtual destructor. Its
// spots reach it as their SpotHost.
class Gel : public SpotHost {
public:
    static constexpr int kLandmarkSlots = 32;
    static constexpr int kThumbnailWidth = 180;

    // Takes the group's experiment; makes sure its settings are loaded.
    Gel(GelGroup* group, int id);
    virtual ~Gel();

    Gel(const Gel&) = delete;
    Gel& operator=(const Gel&) = delete;

    // ---- Identity ------------------------------------------------------------

    int DatabaseId() const { return id_; }
    void SetDatabaseId(int id) { id_ = id; }
    GelGroup* Group() const { return group_; }
    void SetGroup(GelGroup* group) { group_ = group; }
    // The experiment of the gel's group (taken at construction), or null.
    Experiment* GetExperiment() const { return experiment_; }
    // The same experiment as what the gel needs of it, or null.
    GelContext* Context() const;
    // The experiment that holds the gel's rows: the source experiment of its
    // group; 0 without a group.
    int GetExperimentId() const;
    // The services of the experiment's core, or the current ones.
    CoreServices* GetCore() const;

    // The gel leaves what the experiment shows and compares (its window is
    // told) while it stays in its group and the look-up tables; its spots go.
    void DetachFromExperiment();

    // The attribute record, loaded first.
    GelInfo& Info();
    // The record as it is, not loaded (for the loader and tests).
    GelInfo& InfoRecord() { return info_; }

    // ---- Names ---------------------------------------------------------------

    // The display name: the image file's name without folder and extension,
    // and without a last ".gel" or ".id<number>" (x.id12.tif gives x).
    std::string GetName();
    std::string Name() { return GetName(); }
    // The image file path (FILEPATH), the info loaded first.
    const std::string& FilePath();
    std::string GetFilePath() { return FilePath(); }
    // Replaces the image file path in memory; nothing is stored.
    void SetFilePath(std::string path);
    // The file name with extension, the folder removed.
    std::string GetFileName();
    // The seven-character identifier: CRC-32 of the display name in base 33
    // over "0123456789ABCDEFGHIJKLMNOPQRSTXYZ", least significant digit
    // first, padded with '0'. Computed once.
    const std::string& GetEuid();
    // "%.1f mm" of the physical size, or "" when it is not known.
    std::string GetWidthMmText() const;
    std::string GetHeightMmText() const;
    // File name + " (WxH) - N spots (A active) -" + annotation.
    std::string GetDescription();
    // File name + " ( width = W, height = H, num. spots = A )".
    std::string GetSizeDescription();

    // ---- Images --------------------------------------------------------------

    // Adds a user of the raw image and makes sure it has pixels: already
    // there, mapped from the gel's image file, or loaded at full size. Every
    // call needs its ReleaseImage, also when it fails (GelImageLock).
    [[nodiscard]] virtual bool AcquireImage();
    // Removes a user; the last one frees an owned buffer (unless kept) or
    // unmaps a mapped one. The image keeps its size; its pixels become null.
    virtual void ReleaseImage();

    Image16& RawImage() { return raw_; }
    Image16& ProcessedImage() { return processed_; }
    Image16& Thumbnail() { return thumbnail_; }
    MappedFile& ImageFileMapping() { return mapping_; }
    // The processed image when the gel shows it, else the raw image.
    Image16& GetDisplayImage() { return showProcessed_ ? processed_ : raw_; }
    bool ShowsProcessedImage() const { return showProcessed_; }
    void SetShowProcessedImage(bool show) { showProcessed_ = show; }
    // The pixels views show: raw, or the processed image (rebuilt when the
    // raw pixels or the filter settings changed since it was built).
    const uint16_t* GetDisplayPixels();
    // The processed image must be rebuilt before it is shown again.
    void InvalidateProcessedImage() { processedValid_ = false; }
    bool ProcessedImageValid() const { return processedValid_; }

    // Loads the gel's image file into `target`: the raw image for a full
    // load (previewWidth -1), any image for a preview previewWidth columns
    // wide. On failure the message is kept as the load error and the result
    // is false.
    [[nodiscard]] bool LoadImage(Image16& target, int previewWidth);
    // True when the image has pixels; else maps the raw image from the
    // image file when it has one, else LoadImage.
    [[nodiscard]] bool EnsureImage(Image16& image, int previewWidth);
    // The adjustment after every successful load: scaled to 16 bits and
    // turned bright-spots-on-dark, unless the gel has an intensity scaling.
    void PrepareLoadedImage(Image16& image);
    // Rebuilds the 180-column thumbnail from the raw image.
    void BuildThumbnail();

    const std::optional<std::string>& LoadError() const { return loadError_; }
    bool HasLoadError() const { return loadError_.has_value(); }
    // Replaces the load error; returns false (what a failing loader returns).
    bool SetLoadError(std::optional<std::string> message);
    // Why the image could not be had, for a message after AcquireImage
    // failed: the load error, else the mapping's last failure (a file cut
    // short, no address space left), else a general text.
    std::string ImageFailure() const;

    // Changes of the raw image; each writes the gel's image file under the
    // operation. Inversion maps v to 65535 - v; the transformations refuse a
    // gel with spots ("Please delete spots before transforming the image").
    void InvertImage(int operation);
    void RotateImage(int operation, double degrees);
    void Rotate90(int operation, bool clockwise);
    void FlipImage(int operation, bool leftRight);
    void TransformImage(const ImageTransform& transform, int operation, int newWidth, int newHeight);

    // The gels path of the experiment + "/" + the image file name for the
    // operation (GelImageFileName); stored as the image file path under it.
    std::string MakeImageFilePath(int operation, const std::string& baseName);
    // A spot-cutter image replaces the gel image for the pick lists.
    void SetNewImagePath(std::string path);
    const std::optional<std::string>& PickerImagePath() const { return pickerImagePath_; }

    int32_t ImageModificationTime() const { return modificationTime_; }
    void SetImageModificationTime(int32_t seconds) { modificationTime_ = seconds; }
    // The raw pixels changed in memory: keep them, rebuild the caches.
    void MarkImageChanged();

    // ---- Display range -------------------------------------------------------

    // The user range when asked and set, else the image minimum and maximum
    // (computed first when not yet known). Either output may be null.
    void GetIntensityRange(int* minimum, int* maximum, bool useUserRange);
    // Sets the image minimum and maximum from the image (inverting a bright
    // gel without intensity scaling first); 0..65535 for a gel with a load
    // error; a maximum equal to the minimum is raised by one.
    void ComputeIntensityRange(Image16& image);
    // Takes another gel's image range, or 0..65535.
    void CopyIntensityRange(const Gel* other);
    // A negative argument leaves its value; a colour mode >= 0 sets colour
    // display to mode != 0.
    void SetDisplayRange(int colourMode, int minimum, int maximum);
    // Takes the histogram lines of the current mode as the user range.
    void ApplyHistogramLines();
    // The histogram, computed from the raw image on first use.
    GelHistogram& GetHistogram();

    uint16_t ImageMinimum() const { return imageMinimum_; }
    uint16_t ImageMaximum() const { return imageMaximum_; }
    void SetImageRange(uint16_t minimum, uint16_t maximum)
    {
        imageMinimum_ = minimum;
        imageMaximum_ = maximum;
    }
    int UserMinimum() const { return userMinimum_; }
    int UserMaximum() const { return userMaximum_; }
    bool ColourDisplay() const { return colourDisplay_; }

    // ---- Flags and sizes -----------------------------------------------------

    bool IsAverageGel() const { return averageGel_; }
    void SetAverageGel(bool average) { averageGel_ = average; }
    bool InAnalysis() const { return inAnalysis_; }
    void SetInAnalysis(bool in) { inAnalysis_ = in; }
    // The raw image is a prepared detection source already.
    bool IsPreparedImage() const { return preparedImage_; }
    void SetPreparedImage(bool prepared) { preparedImage_ = prepared; }
    // The gel's factor from the experiment-wide normalization.
    float NormFactor() const { return experimentNormFactor_; }
    void SetNormFactor(float factor) { experimentNormFactor_ = factor; }
    uint32_t PhysicalWidth() const { return physicalWidth_; }
    uint32_t PhysicalHeight() const { return physicalHeight_; }
    void SetPhysicalSize(uint32_t width, uint32_t height)
    {
        physicalWidth_ = width;
        physicalHeight_ = height;
    }

    // ---- Calibration, landmarks, crop polygon, MFA, puzzle -------------------

    // Copies the calibration into the info and stores it.
    void SetCalibration(const Calibration& calibration);

    // Slot 0..31 (others are ignored).
    void SetLandmark(int slot, int x, int y);
    // Frees the first set landmark within a squared distance below 64, or
    // sets one in the first free slot; nothing with all 32 set.
    void ToggleLandmark(int x, int y);
    const GelLandmark* Landmark(int slot) const;

    // The IPS gel's crop polygon for an MFA gel with one, else its own.
    OutlinePolygon& GetCropPolygon();
    bool CanModifyCropPolygon();
    // Runs the crop-polygon operation of the code with no polygon.
    [[nodiscard]] bool RemoveCropPolygon(int code);

    Gel* GetIpsGel();
    // The gel is the IPS gel of its own MFA triplet.
    bool IsIpsGel();
    int GetMfaIndex() { return Info().MfaIndex(); }

    // The puzzle fraction id as a base-10 integer, or -1.
    int GetPuzzleFractionId();
    // The experiment's gradient information for the gel's gradient id.
    const std::string& GetPuzzleGradientInfo();
    // The value of the last "Shift = <integer>" line of that text; 0 without.
    int GetPuzzleGradientValue();

    // ---- Spots ---------------------------------------------------------------

    // The gel's spot list, loaded from the stored rows on first access.
    SpotList& Spots() { return spots_; }
    // Whether the gel has spots (the list loaded first).
    bool HasSpots() { return spots_.GetCount() > 0; }
    int SpotCount() { return spots_.GetCount(); }
    int ActiveSpotCount() { return spots_.CountActiveSpots(); }
    void CountSpots(int& total, int& active);
    // Spots that are both active and selected.
    int CountSelectedSpots();
    // The weighted centre of the active spots (weight: the cube root of the
    // intensity); the number of spots used. Without any, the image centre
    // and 0.
    int GetSpotCentroid(int& x, int& y);
    // The intensity inside the outline, less its area times the background
    // level of the spot's outline, becomes the spot's intensity (0 when
    // negative), and the radius of a disc of that area its radius. Pixels
    // outside the image do not count.
    void QuantifySpotInOutline(Spot& spot, const SpotOutline& outline);
    // Sets Spot::kOutsideCrop on the spots outside the crop polygon in use
    // (an MFA gel uses its IPS gel's; an IPS gel updates the other gels of
    // its set first) and clears it on the others; the number inside.
    int ApplyCropPolygonToSpots();
    // Sets Spot::kOutsideClipRange on the spots whose stored intensity lies
    // outside the clipping range (a negative maximum: no upper bound).
    void UpdateSpotClipFlags();
    // Appends every spot (only active ones when asked) with an outline one
    // of whose edges the line crosses; the number appended.
    int CollectSpotsCrossingLine(std::vector<Spot*>& list, int x0, int y0, int x1, int y1, bool activeOnly);
    // Turns an outline drawn in the gel view into a new spot here and on the
    // gels linked to this one; the result of the adding.
    [[nodiscard]] bool AddSpotFromOutline(SpotOutline& outline);

    // ---- What its spots need of it (SpotHost) -----------------------------------

    Gel* HostGel() override { return this; }
    int SpotRowsExperimentId() const override { return GetExperimentId(); }
    int SpotRowsGelId() const override { return id_; }
    DatabaseManager* SpotListDatabase() override;
    DatabaseManager* SpotOutlineDatabase() override;
    // The pre-match normalization factor (when > 0) times the gel's
    // normalization factor; from the Normalization step on also the gel's
    // experiment normalization factor unless pair-match normalization is
    // skipped. Without an experiment the intensity as it is.
    float ApplySpotFactors(float intensity, bool* mfaScaled) override;
    int SpotMfaIndex() override { return GetMfaIndex(); }
    bool IsSpotIpsHost() override { return IsIpsGel(); }
    Gel* SpotIpsGel() override { return GetIpsGel(); }
    void ApplySpotListFlags() override;
    bool ForwardSpotArrayMove(uintptr_t oldBase, std::size_t count, Spot* newBase) override;
    std::string SpotHostName() override { return GetName(); }
    void TellAboutSpots(const std::string& text) override;

private:
    friend class GelImageFileIo;

    // The raw image becomes an owned copy when it is a view of the mapped
    // file, so that it can be changed in place.
    [[nodiscard]] bool MakeRawImageOwned();
    // Maps the raw image's pixels from the gel's image file.
    [[nodiscard]] bool MapRawImage();

    Experiment* experiment_ = nullptr;
    bool showProcessed_ = false;
    int id_ = 0;
    GelGroup* group_ = nullptr;
    GelInfo info_;
    MappedFile mapping_;
    Image16 raw_;
    Image16 processed_;
    bool processedValid_ = false;
    Image16 thumbnail_;
    int processedMedianRadius_ = -1;
    int processedLowPassRadius_ = -1;
    std::optional<std::string> pickerImagePath_;
    std::string euid_;
    std::optional<std::string> loadError_;
    int32_t modificationTime_ = 0;
    bool averageGel_ = false;
    bool inAnalysis_ = false;
    bool colourDisplay_ = false;
    bool preparedImage_ = false;
    int userMaximum_ = -1;
    int userMinimum_ = 0;
    uint16_t imageMinimum_ = 0;
    uint16_t imageMaximum_ = 0;
    float experimentNormFactor_ = 1.0f;
    uint32_t physicalWidth_ = 0;
    uint32_t physicalHeight_ = 0;
    std::array<std::unique_ptr<GelLandmark>, kLandmarkSlots> landmarks_;
    std::unique_ptr<GelHistogram> histogram_;
    // Last: the spots go before anything they might look at.
    SpotList spots_;
};

// GelImageLock: balances a gel's AcquireImage with its ReleaseImage on every
// path out of a scope.
class GelImageLock {
public:
    explicit GelImageLock(Gel& gel) : gel_(gel), ok_(gel.AcquireImage()) {}
    ~GelImageLock() { gel_.ReleaseImage(); }
    GelImageLock(const GelImageLock&) = delete;
    GelImageLock& operator=(const GelImageLock&) = delete;

    // Whether the image has pixels.
    bool Ok() const { return ok_; }

private:
    Gel& gel_;
    bool ok_;
};

// The display name of an image file path (the algorithm of Gel::GetName);
// paths are split on both '/' and '\'.
std::string GelNameFromPath(const std::string& path);

// The EUID of a display name.
std::string GelEuidOfName(const std::string& name);

// Why the file at `path` cannot become a gel, in words for the user; nothing
// when its image loads. A file that exists but is neither a regular file nor
// a folder (a named pipe, a socket, a device) is refused unread: its first
// read may wait for ever, out of reach of Cancel.
[[nodiscard]] std::optional<std::string> GelImageFileProblem(const std::string& path);
