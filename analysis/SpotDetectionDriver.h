#pragma once

#include "analysis/SpotDetection.h"

#include "core/spot/DetailedSpot.h"
#include "core/settings/DetectionParameters.h"
#include "core/base/Image16.h"

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

class Gel;
class PreparedSource;

// The road of "Detect Spots" from a gel's raw image to its stored spots.
//
// GelProcessor loads and prepares a gel's detection source (circular median,
// a low-pass filter whose radius is capped by the number of grey values, a
// border), runs a detector on it, flags spots outside the crop polygon
// (0x20) and below the final intensity limit (0x40), computes the gel's
// normalization factor, drops inactive spots unless they are to be stored,
// shifts the spots back from source to raw-image coordinates, asks before it
// keeps more active spots than the warning limit, and stores and commits the
// spots gel by gel. A gel of an MFA set is detected with all gels of its
// set from the IPS gel's source, and each of the set's matches with the IPS
// gel gets one primary vector per shared spot. Sets are triplets; a set of
// more than kMaxDetectionSetGels gels (damaged data can give many gels one
// MFA index) is refused with a message rather than detected in part.
//
// Every long step shows a progress text naming the gel ("Median filtering
// (<name>) ...") and the work stops, storing nothing of the gel set in hand,
// when the current progress scope is cancelled. Runs on the user-interface
// thread; one processor serves the whole program.
//
// In a run over several gels, the caller names the gel that comes next
// (AnnounceNextGel) before each gel. Once this gel is detected, a worker
// thread prepares the next gel's source while this gel is flagged and
// stored; the next call takes that source, showing the same texts as if it
// had prepared it then. A source prepared ahead and not taken (Cancel, a No,
// another gel) is dropped at the next call or at EndDetectionRun.

// A detector pipeline: fills `spots` from `source` (levels and intensities
// from `quantificationImage`) and writes its derived-parameter block into
// `notes`.
using SpotDetectionPipeline =
    std::function<SpotDetectionResult(const DetectionParameters& parameters, const Image16& quantificationImage,
                                       const Image16& source, const IntensityCalibration* calibration,
                                       DetailedSpotList& spots, std::string& notes)>;

// Installs the pipeline that SpotDetection3 (ENABLE_SD3) selects and returns
// the one installed before. RegisterSpotDetection installs the scale-space
// detector (RunSpotDetection3); without one, that setting falls back to the
// standard detector and says so in the log.
SpotDetectionPipeline SetScaleSpacePipeline(SpotDetectionPipeline pipeline);

// The most gels one detection takes together.
inline constexpr int kMaxDetectionSetGels = 7;

// The widest and highest source image the detectors take: outline points
// are 16-bit. A larger gel is told about and keeps its image and its state.
inline constexpr int kMaxDetectionSide = 32767;

// What a detection leaves once its spots are stored: the working spot lists
// and the source images.
struct DetectionLeftovers {
    std::vector<DetailedSpotList> spots;
    std::vector<Image16> images;
};

class GelProcessor {
public:
    GelProcessor();
    ~GelProcessor();
    GelProcessor(const GelProcessor&) = delete;
    GelProcessor& operator=(const GelProcessor&) = delete;

    // The gel the next DetectSpotsOnGels call of this run will take, or
    // null; it holds for that one call.
    void AnnounceNextGel(Gel* next);
    // Drops a source prepared ahead and not taken, waiting for its worker.
    void EndDetectionRun();

    // Detects, quantifies, stores and commits the spots of the gel and of
    // the other gels of its MFA set, numbered 1, 2, 3 ... per gel. A gel that
    // has spots already, or an average gel, is left alone. A failure, Cancel
    // or a No stores nothing of the set; a No, like a set too large to
    // detect, also cancels the current progress scope. False when the set was
    // not detected and stored whole (an image that cannot be read, rows the
    // database refused, a No, Cancel): its gels are then without spots, in
    // memory and in the database, and the user was told why.
    [[nodiscard]] bool DetectSpotsOnGels(int operation, Gel& gel);

    // Loads and prepares the gel's source into `source` and runs a detector
    // into `spots` (coordinates of `source`); `notes` receives the derived-
    // parameter block. False when the image is not available, the user said
    // No, or the work was cancelled.
    [[nodiscard]] bool DetectAndQuantifySpots(Gel& gel, Image16& source, DetailedSpotList& spots, std::string& notes);

    // Median, low-pass and border from the gel's raw image (which the caller
    // holds) into `out`; a gel whose raw image is a detection source already
    // gets a copy. False only when cancelled after the median filter.
    [[nodiscard]] bool PrepareSourceImage(Gel& gel, Image16& out);

    // RenormalizeSpots, then FlagWeakSpots; false when there was nothing to
    // renormalize.
    [[nodiscard]] bool NormalizeAndClipSpots(int operation, Gel& gel, DetailedSpotList& spots);
    // Computes the gel's normalization factor from the spots and stores it
    // (NORM_FACTOR_GEL) under an operation >= 0. False for an empty list or
    // an average gel.
    [[nodiscard]] bool RenormalizeSpots(int operation, Gel& gel, const DetailedSpotList& spots);
    // The same over the gel's own spot list.
    [[nodiscard]] bool RenormalizeSpots(int operation, Gel& gel);
    // Sets flag 0x40 on the spots whose normalized intensity lies below the
    // final intensity limit (truncated to an integer).
    void FlagWeakSpots(Gel& gel, DetailedSpotList& spots);
    // Deletes the inactive spots unless the settings keep them.
    void DropInactiveSpots(Gel& gel, DetailedSpotList& spots);
    // Moves the spots from source into raw-image coordinates.
    void ShiftSpotsByBorder(Gel& gel, DetailedSpotList& spots, const Image16& source);

    // The detection parameters of the gel's experiment (its settings loaded
    // first); the defaults for a gel without one.
    static const DetectionParameters& GetGelDetectionParameters(Gel& gel);

    // The display name of the gel whose source is being processed; it stays
    // after a run.
    std::string sourceName;

private:
    [[nodiscard]] bool Renormalize(int operation, Gel& gel, std::span<const Spot* const> spots);
    // Starts preparing the source of `next`, the gel announced for after
    // `current`, when it is detected on its own with the settings of
    // `current`'s experiment.
    void PrepareNextAhead(Gel& current, Gel* next);
    // The source prepared ahead for `gel` into `source`, with the texts of
    // PrepareSourceImage; false when there is none for this gel.
    [[nodiscard]] bool TakePreparedSource(Gel& gel, Image16& source, bool& imageOk);

    // Frees what a stored set left on a thread of its own.
    void FreeInBackground(DetectionLeftovers leftovers);

    Gel* next_ = nullptr;
    std::unique_ptr<PreparedSource> ahead_;
    std::jthread freeing_;
};

// ---- Steps of the driver, free of gels -----------------------------------

// The low-pass radius for a source with `greyLevels` distinct values: the
// smaller of `configured` and a cap of 3 (up to 256 values), 2 (up to 500),
// 1 (up to 2000) or 0 (above); never negative.
int LowPassRadius(int greyLevels, int configured);

// The median filter (the 16-bit counter variant above radius 7), the low-pass
// filter and the border of the settings, from `raw` into `out`, with the
// progress texts naming `name`. False when cancelled after the median.
[[nodiscard]]
bool PrepareDetectionSource(const Image16& raw, const DetectionParameters& parameters, const std::string& name,
                            Image16& out);

// PrepareDetectionSource without progress texts, yields or Cancel, for a
// thread that does not own the user interface: the same pixels. Stops after
// the median (false) when `stop` is set by then.
[[nodiscard]]
bool PrepareDetectionSourceQuietly(const Image16& raw, const DetectionParameters& parameters,
                                   const std::atomic<bool>& stop, Image16& out);

// Flag 0x40 where intensity x normalization lies below trunc(limit); every
// spot's active state is recomputed from its flags.
void FlagWeakSpots(DetailedSpotList& spots, float limit, double normalization);

// Deletes the inactive spots, keeping the order of the others.
void DropInactiveSpots(DetailedSpotList& spots);

// Adds (rawWidth - sourceWidth) / 2 and (rawHeight - sourceHeight) / 2, as
// exact halves, to the spots' positions, and truncated to their outline
// points.
void ShiftSpotsByBorder(DetailedSpotList& spots, int rawWidth, int rawHeight, int sourceWidth, int sourceHeight);

// The question asked when a gel gives more active spots than the limit.
std::string TooManySpotsQuestion(const std::string& gelName, int activeSpots);

// The warning shown instead of detecting an MFA set of `gels` gels, more than
// kMaxDetectionSetGels.
std::string DetectionSetTooLargeMessage(const std::string& gelName, int gels);

// The warning for a gel whose image is beyond kMaxDetectionSide either way.
std::string ImageTooLargeMessage(const std::string& gelName);
// "Gel '<name>': its image cannot be read (<reason>).\nNo spots were
// detected on it."
std::string ImageUnreadableMessage(const std::string& gelName, const std::string& reason);

// The spots of a working list as the pointers that list-wide routines take.
std::vector<DetailedSpot*> SpotPointers(const DetailedSpotList& spots);

// The gel's intensity scaling (DELOG_SCL, DELOG_RNG, SQUARE_SCL) as a
// calibration; none when neither its exponential nor its quadratic
// coefficient is set (grey values are intensities).
std::unique_ptr<IntensityCalibration> GelIntensityScaling(Gel& gel);

// The gels detected together with `gel`: the gel alone when its MFA index is
// 0 or less, else every gel of its experiment with that index, in experiment
// order.
std::vector<Gel*> DetectionSetOf(Gel& gel);

// The time "Detect Spots" spent in each of its steps since the last reset,
// summed over gels, in the order the steps first ran: "loading" (the raw
// image), "median filter", "low-pass and border", "detection" (the detector
// with its quantification), "flagging" (crop, normalization, weak and
// inactive spots, the shift to raw coordinates, handing the spots to the
// gel) and "storing" (rows, notes and commit), and "source wait" (waiting for
// a source prepared ahead, whose median and low-pass ran meanwhile on a
// worker). For benchmarks and profiles.
std::vector<DetectionStep> DetectSpotsStepTimes();
void ResetDetectSpotsStepTimes();

// Fills the core's spot-detection slot with a processor of this layer and
// installs the scale-space pipeline.
void RegisterSpotDetection();
