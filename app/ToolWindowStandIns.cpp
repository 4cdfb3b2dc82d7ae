/*
 * Shows a placeholder window with one centred notice, tracks the latest one created and remembers
 * where it was closed.
 */
#include "app/ToolWindowStandIns.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr const char* kNotInThisBuild = "This tool is not part of this build yet.";

MetadataKeysWindow* currentKeys = nullptr;

// The one line a stand-in shows, centred in `parent`.
void AddNotice(wxWindow* parent, wxSizer& sizer)
{
    sizer.AddStretchSpacer(1);
    sizer.Add(new wxStaticText(parent, wxID_ANY, kNotInThisBuild), 0, wxALIGN_CENTER | wxALL, 12);
    sizer.AddStretchSpacer(1);
}

}  // namespace

MetadataKeysWindow::MetadataKeysWindow(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "Metadata Keys", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
              "dialogBox")
{
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddNotice(panel, *sizer);
    panel->SetSizer(sizer);
    currentKeys = this;
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // Saved while the frame still exists; Skip() then lets the default close handling of
        // wxWidgets destroy it.
        LastPlace() = GetRect();
        event.Skip();
    });
}

MetadataKeysWindow::~MetadataKeysWindow()
{
    // A newer window may have taken the pointer, and destroying the older one must not clear it.
    if (currentKeys == this)
        currentKeys = nullptr;
}

MetadataKeysWindow* MetadataKeysWindow::Current() { return currentKeys; }

wxRect& MetadataKeysWindow::LastPlace()
{
    // Static, so the place outlives the window; all -1 until one is stored.
    static wxRect place(-1, -1, -1, -1);
    return place;
}

