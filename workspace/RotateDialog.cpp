/*
 * Asks for a rotation and applies it to the given gels. RotateImagesCommand runs the dialog
 * modally, then reads the kind of angle, the typed text and the direction back from its controls
 * and passes them to OperationManager::RotateImages. The typed angle goes through
 * ParseRotationAngle, and the free rotation runs only when that succeeds. At the end the
 * thumbnails in the zoom view are refreshed, if the frame has one.
 */
#include "workspace/RotateDialog.h"

#include "core/operation/OperationManager.h"
#include "gui/MessageBox.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/ZoomViewPanel.h"

#include <charconv>
#include <cmath>

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

// Takes exactly one finite number, with blanks or tabs allowed around it, and writes degrees only
// on success. For " +12.5 " the trimmed range is "+12.5", the plus is skipped and 12.5 is stored.
// "12,5" fails because parsing stops at the comma, before the end.
bool ParseRotationAngle(const std::string& text, double& degrees)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const std::size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars accepts a leading minus but no plus. A lone "+" leaves an empty range, which it
    // reports as an error.
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    // from_chars reads the same in every locale: a typed "12.5" must not
    // depend on the desktop's decimal separator.
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Each test catches something different: no number or one out of range, text left over after
    // the number, and "inf" or "nan", which from_chars accepts.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return false;
    degrees = value;
    return true;
}

RotateDialog::RotateDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Rotate", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU,
               "dialog")
{
    // wxRB_GROUP starts the group that the next radio button joins, so choosing one clears the
    // other.
    quarterTurn_ = new wxRadioButton(this, kQuarterTurnId, "90 degrees", wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
    anyAngle_ = new wxRadioButton(this, kAnyAngleId, "Any degree");
    angle_ = new wxTextCtrl(this, wxID_ANY);
    // Room for an angle such as "-137.25" and for the caption.
    angle_->SetMinSize(wxSize(16 * GetCharWidth(), -1));
    // Setting the value from code sends no event, so OnAngleKind does not run and the angle field
    // has to be disabled by hand to match.
    quarterTurn_->SetValue(true);
    angle_->Disable();
    // The labels end in two blanks, as they always have.
    const wxString directions[] = {"Right  ", "Left  "};
    // The order matters: IsClockwise takes entry 0, "Right", as clockwise.
    direction_ = new wxRadioBox(this, kDirectionId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2, directions,
                                1, wxRA_SPECIFY_COLS);
    auto* rotate = new wxButton(this, kRotateId, "Rotate");
    rotate->SetDefault();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(quarterTurn_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(anyAngle_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(angle_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(direction_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(rotate, 0, wxALIGN_CENTER | wxALL, 10);
    SetSizerAndFit(sizer);
    Centre();

    Bind(wxEVT_RADIOBUTTON, &RotateDialog::OnAngleKind, this, kQuarterTurnId);
    Bind(wxEVT_RADIOBUTTON, &RotateDialog::OnAngleKind, this, kAnyAngleId);
    // The button has its own id, so this handler ends the dialog with the wxID_OK that
    // RotateImagesCommand tests for.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, kRotateId);
}

void RotateDialog::OnAngleKind(wxCommandEvent& event)
{
    // Both radio buttons report here; the id of the one chosen decides whether the field can be
    // typed in.
    angle_->Enable(event.GetId() == kAnyAngleId);
    if (angle_->IsEnabled())
        angle_->SetFocus();
}

bool RotateDialog::GetAngle(double& degrees) const
{
    return ParseRotationAngle(angle_->GetValue().utf8_string(), degrees);
}

bool RotateDialog::IsQuarterTurn() const { return quarterTurn_->GetValue(); }

bool RotateDialog::IsClockwise() const { return direction_->GetSelection() == 0; }

void RotateImagesCommand(ExperimentFrame& frame, const std::vector<Gel*>& gels)
{
    if (gels.empty())
        return;
    RotateDialog dialog(GetDialogParent(&frame));
    // Ending the modal loop only hides the dialog. It lives until this function returns, so its
    // controls can still be read below.
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The busy cursor stays until the function returns, through the rotation and the thumbnail
    // refresh.
    wxBusyCursor busy;
    Experiment& experiment = frame.GetExperiment();
    double degrees = 0.0;
    if (dialog.IsQuarterTurn())
        // A failed operation has told the user; the view shows what is stored.
        static_cast<void>(OperationManager::RotateImages(experiment, gels, dialog.IsClockwise(), true, 0.0));
    else if (dialog.GetAngle(degrees))
        // A failed operation has told the user; the view shows what is stored.
        static_cast<void>(OperationManager::RotateImages(experiment, gels, dialog.IsClockwise(), false, degrees));
    ZoomViewPanel* zoomView = frame.GetZoomView();
    if (zoomView == nullptr)
        return;
    GroupContainer& groups = zoomView->GetExperimentPanel().GetGroupContainer();
    // The loop covers every gel panel of every group, not just the rotated gels, and also runs
    // when no rotation took place.
    for (int g = 0; g < groups.GetCount(); ++g) {
        GelPanelList& list = groups.GetGroupPanel(g)->GetGelList();
        for (int i = 0; i < list.GetCount(); ++i)
            list.GetGelPanel(i)->RefreshThumbnail(true);
    }
}
