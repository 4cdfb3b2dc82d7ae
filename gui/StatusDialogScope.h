#pragma once

#include "core/base/ProgressScope.h"

#include <memory>

#include <wx/weakref.h>

class ProcessingStatusDialog;
class wxWindow;
class wxWindowDisabler;

// The progress scope of a command run from a window: with a parent window it
// shows the processing status dialog with Cancel; without one it only reports
// its texts to the status line.
//
// While the scope lives every other top-level window is disabled, so that no
// second command starts and no window closes under the running work (the
// work yields to the event loop, which would otherwise deliver such clicks).
// Texts go to the dialog and to the status line; a text of one blank shows
// "Ready" there. Ending the scope removes the dialog, empties the status line
// and enables the windows again.
class StatusDialogScope : public ProgressScope {
public:
    explicit StatusDialogScope(wxWindow* parent, bool allowYield = true);
    ~StatusDialogScope() override;

    void ShowDialog(bool show) override;
    void ShowText(const std::string& text) override;
    void YieldToEventLoop() override;
    void ShowFraction(double fraction) override;

    // Null when the scope was made without a parent.
    ProcessingStatusDialog* Dialog() const;

private:
    wxWeakRef<ProcessingStatusDialog> dialog_;
    std::unique_ptr<wxWindowDisabler> disabler_;
};
