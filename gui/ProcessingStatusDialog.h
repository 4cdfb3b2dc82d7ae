#pragma once

#include <string>

#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxStaticText;

// The modeless "Tessarune Processing Status" dialog of a running operation:
// its progress text, a progress bar that appears once the work reports a
// fraction, and " Cancel ". Cancel clears the continue flag of the current
// progress scope and says "Processing cancelled..."; the dialog stays open
// until its scope ends.
class ProcessingStatusDialog : public wxDialog {
public:
    explicit ProcessingStatusDialog(wxWindow* parent);

    // Shows the text and repaints at once (the work does not return to the
    // event loop before its next yield).
    void ShowDone(const std::string& text);
    void ShowFraction(double fraction);

    wxString StatusText() const;
    wxButton* CancelButton() const { return cancel_; }

private:
    void OnCancel(wxCommandEvent& event);

    wxStaticText* status_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxButton* cancel_ = nullptr;
};
