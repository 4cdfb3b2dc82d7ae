#pragma once

#include "core/base/Image16.h"
#include "core/gel/Gel.h"
#include "core/settings/DetectionParameters.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The detection source of the next gel of a "Detect Spots" run, prepared on
// a thread of its own while the thread that owns the user interface and the
// database flags and stores the gel before it.
//
// The gel's image is acquired on the making thread (loading may touch the
// gel's information) and held until the object ends. The worker runs the
// median, low-pass and border of the settings copied at the start (a prepared
// image is copied as it is), without progress texts, yields or Cancel: those
// belong to the user-interface thread, which shows the gel's texts when it
// takes the source and waits for it with yields. The result is the source
// PrepareDetectionSource gives, pixel for pixel.
class PreparedSource {
public:
    PreparedSource(Gel& gel, const DetectionParameters& parameters);
    // Tells the worker to stop after its current filter and waits for it.
    ~PreparedSource();
    PreparedSource(const PreparedSource&) = delete;
    PreparedSource& operator=(const PreparedSource&) = delete;

    Gel& GetGel() const { return gel_; }
    // False when the gel's image was not to be had; nothing runs then.
    bool ImageOk() const { return imageOk_; }

    // Waits for the worker, yielding to the user interface every few
    // milliseconds. True with the source ready; false when the current
    // progress scope was cancelled (the worker is told to stop and waited
    // for) or the worker failed.
    [[nodiscard]] bool Wait();
    // Tells the worker to stop and waits for it, yielding meanwhile.
    void Stop();

    // The prepared source, once Wait returned true.
    Image16& Source() { return source_; }

private:
    void Prepare();
    // Waits until the worker is done, yielding every few milliseconds;
    // with `stopOnCancel` a cancelled scope tells it to stop.
    void WaitDone(bool stopOnCancel);

    Gel& gel_;
    GelImageLock lock_;
    const bool imageOk_;
    const bool copyOnly_;   // the raw image is a detection source already
    const Image16& raw_;    // read by the worker only
    const DetectionParameters parameters_;
    Image16 source_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool ok_ = false;
    std::jthread worker_;  // last: it ends first, before what it uses
};
