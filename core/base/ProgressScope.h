#pragma once

#include <atomic>
#include <string>

// ProgressScope: the current long operation, its progress text and its
// Cancel.
//
// Constructing a scope makes it the current one; destroying it makes the
// scope that was current before it current again (scopes form a stack, so a
// nested operation hands the dialog back to the outer one when it ends). The
// core and the analysis reach the current scope through the free functions
// below, which do nothing when no scope exists.
//
// Flags: yield-allowed (set at creation unless asked otherwise; while clear,
// YieldForProgress does nothing) and continue (set at creation, cleared by
// Cancel). Long loops call ProgressStep() or YieldForProgress() between steps
// and stop when ShouldContinue() turns false.
//
// The base class shows nothing; the shell derives its status dialog from it
// and implements the hooks. Single-threaded, except that Cancel() may come
// from another thread: the continue flag is atomic.
class ProgressScope {
public:
    explicit ProgressScope(bool allowYield = true);
    virtual ~ProgressScope();

    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    // The current scope, or null when no long operation runs.
    static ProgressScope* Current();

    // Hides (false) or shows again (true) the dialog of this scope, for a
    // question asked in the middle of the operation.
    virtual void ShowDialog(bool show);
    // Shows the current text; called by SetText.
    virtual void ShowText(const std::string& text);
    // Lets the event loop process all pending events once.
    virtual void YieldToEventLoop();
    // Shows how far the operation is, a fraction in [0, 1].
    virtual void ShowFraction(double fraction);

    // Makes the text the current one and shows it. Does not yield.
    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }

    bool YieldAllowed() const { return yieldAllowed_; }
    void SetYieldAllowed(bool allowed) { yieldAllowed_ = allowed; }

    // Cheap enough for every stripe of an image loop.
    bool ShouldContinue() const
    {
        return continue_.load(std::memory_order_relaxed) && !stopped_.load(std::memory_order_relaxed) &&
               !AllStopped();
    }
    // Clears the continue flag: the running operation stops at its next check.
    void Cancel() { continue_.store(false, std::memory_order_relaxed); }
    // Stops the running operation as Cancel does, for a failure after which
    // going on would only pile up work that cannot be kept (a refused
    // commit). Unlike Cancel it ends only that operation: the work that
    // comes after it in the same scope (the next batch line) goes on once
    // Resume is called.
    void StopAfterFailure() { stopped_.store(true, std::memory_order_relaxed); }
    bool StoppedAfterFailure() const { return stopped_.load(std::memory_order_relaxed); }
    // Takes back StopAfterFailure (a Cancel stays).
    void Resume() { stopped_.store(false, std::memory_order_relaxed); }

    // Stops every long operation of the process at its next check, the ones
    // that begin later too: each scope's ShouldContinue() and
    // ProgressShouldContinue() answer false from now on, with a scope or
    // without. For a process that was asked to end (SIGTERM during a batch
    // run); safe in a signal handler and from any thread. Tests lift it
    // again with false.
    static void StopAll(bool stopped = true) noexcept { allStopped_.store(stopped, std::memory_order_relaxed); }
    static bool AllStopped() noexcept { return allStopped_.load(std::memory_order_relaxed); }

private:
    // A lock-free atomic is what a signal handler may store into.
    static_assert(std::atomic<bool>::is_always_lock_free);
    static inline std::atomic<bool> allStopped_{false};

    ProgressScope* outer_ = nullptr;   // the scope that was current before
    ProgressScope* inner_ = nullptr;   // the scope made while this one was current
    bool yieldAllowed_ = true;
    std::atomic<bool> continue_{true};
    std::atomic<bool> stopped_{false};
    std::string text_;
};

// Clears the current scope's yield-allowed flag while it lives (a modal
// message box must not let the status dialog's events run), then restores it.
class YieldBlock {
public:
    YieldBlock();
    ~YieldBlock();
    YieldBlock(const YieldBlock&) = delete;
    YieldBlock& operator=(const YieldBlock&) = delete;

private:
    ProgressScope* scope_;
    bool wasAllowed_ = false;
};

// When a scope exists and allows yielding, lets the event loop process all
// pending events once (so that the status dialog stays responsive and its
// Cancel can act). Otherwise nothing.
void YieldForProgress();

// When a scope exists: yields (YieldForProgress), then makes the text the
// scope's current text and shows it. Without a scope nothing.
void SetProgressText(const std::string& text);

// True unless the current scope was cancelled or every operation was
// stopped (ProgressScope::StopAll); true without a scope otherwise.
bool ProgressShouldContinue();

// For loops over stripes or items: yields, shows the fraction (clamped to
// [0, 1]) and returns whether the work should go on. Without a scope it only
// returns true, or false once every operation was stopped
// (ProgressScope::StopAll).
bool ProgressStep(double fraction);
