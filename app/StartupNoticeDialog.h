#pragma once

#include <string>

#include <wx/dialog.h>

class wxWindow;

// StartupNoticeDialog: something the user must know about the start-up (a
// settings file that cannot be used), shown without a modal loop: the
// start-up goes on, and a close asked for meanwhile (a signal, a logout)
// does not wait for the answer, as it waits for a modal dialog. A warning
// icon, the text wrapped at kTextWidth pixels and an OK button, which hides
// it; the window that owns it destroys it.
class StartupNoticeDialog : public wxDialog {
public:
    static constexpr int kTextWidth = 520;

    StartupNoticeDialog(wxWindow* parent, const std::string& text);
};
