/*
 * Runs the modeless editor for a gel's calibration points and keeps one current instance in a
 * static pointer. Open creates or reuses the dialog and hands the given position to OfferPoint,
 * which shows a stored point or fills the labels for a new one. Buttons, the Delete key and the
 * check box end in RunCommand, which changes the shared Calibration or the plot and repaints. The
 * plot holds the selection while ShowPoint fills only the controls, so callers update both.
 * CloseEditor saves, tells the host and destroys the window; host and calibration are held by
 * reference.
 */
#include "viewer/CalibrationEditorDialog.h"

#include "viewer/CalibrationEditing.h"
#include "viewer/CalibrationEditorHost.h"
#include "viewer/CalibrationPlot.h"
#include "viewer/DcDrawing.h"
#include "viewer/ViewSet.h"

#include "gui/DataToolWindowRegistry.h"

#include "core/gel/Calibration.h"
#include "core/gel/Gel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

namespace ce = calibration_editing;

// Returns the pointer by reference, so that Open, CloseEditor and the destructor can assign to it
// as well as test it.
CalibrationEditorDialog*& OpenEditor()
{
    static CalibrationEditorDialog* editor = nullptr;
    return editor;
}

const char* const kValueLabels[] = {"Isoelectric point (pI):", "Molecular weight (MW):", "Protein mass (mass):"};
const char* const kPositionLabels[] = {"X:", "Y:", "I:"};

}  // namespace

CalibrationEditorDialog* CalibrationEditorDialog::Current()
{
    return OpenEditor();
}

CalibrationEditorDialog* CalibrationEditorDialog::Open(CalibrationEditorHost& host, wxWindow* parent, float x,
                                                       float y, float intensity, bool exact)
{
    Gel* gel = host.GetCalibrationGel();
    if (gel == nullptr)
        return nullptr;
    Calibration& calibration = gel->Info().GetCalibration();
    // The dialog is bound to one Calibration for life, as calibration_ is a reference. An editor
    // for another gel therefore has to be closed, which also saves its edits, before a new one is
    // made.
    if (OpenEditor() != nullptr && &OpenEditor()->calibration_ != &calibration)
        CloseEditor();
    if (OpenEditor() == nullptr)
        OpenEditor() = new CalibrationEditorDialog(host, parent, calibration);
    CalibrationEditorDialog* editor = OpenEditor();
    // The constructor has shown the first stored point or the empty state; the offered position
    // replaces that, and does the same in a reused editor.
    editor->OfferPoint(x, y, intensity, exact);
    editor->Show();
    return editor;
}

void CalibrationEditorDialog::CloseEditor()
{
    CalibrationEditorDialog* editor = OpenEditor();
    if (editor == nullptr)
        return;
    // Cleared first, so that Current and IsOpen report no editor while the host callback below
    // runs, and a nested CloseEditor returns at once.
    OpenEditor() = nullptr;
    // The host may show another gel by now, or none. Saving goes through the gel it shows, so it
    // happens only when that gel owns the very calibration edited here; the test compares
    // addresses without reading the calibration.
    Gel* gel = editor->host_.GetCalibrationGel();
    if (gel != nullptr && editor->changed_ && &gel->Info().GetCalibration() == &editor->calibration_)
        static_cast<void>(gel->Info().SaveCalibration());  // a refusal was reported; the gel keeps what is stored
    editor->host_.OnCalibrationEditorClosed();
    // Destroy defers the deletion of a top-level window until pending events are handled, so the
    // object stays valid for an event handler that led here.
    editor->Destroy();
}

CalibrationEditorDialog::CalibrationEditorDialog(CalibrationEditorHost& host, wxWindow* parent,
                                                 Calibration& calibration)
    : wxDialog(parent, wxID_ANY, "Edit calibration points", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT),
      host_(host), calibration_(calibration)
{
    auto* left = new wxPanel(this);
    auto* grid = new wxFlexGridSizer(4, 4, 2, 2);
    // Four columns: the first row is spacer, heading, spacer, spacer, which puts the heading above
    // the position values. Each later row holds a position label, its value, a value label and its
    // entry field.
    grid->AddSpacer(0);
    pointLabel_ = new wxStaticText(left, wxID_ANY, "No points yet, add point from gel");
    ApplyBoldFont(pointLabel_);
    grid->Add(pointLabel_);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    for (int i = 0; i < 3; ++i) {
        grid->Add(new wxStaticText(left, wxID_ANY, kPositionLabels[i]), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        // The placeholder makes the grid reserve room for numbers.
        positions_[i] = new wxStaticText(left, wxID_ANY, "aaaaaaAAA");
        grid->Add(positions_[i], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(left, wxID_ANY, kValueLabels[i]), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        fields_[i] = new wxTextCtrl(left, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
        // 60 pixels hold an MW value of five digits only without the
        // padding (9 pixels a side) of a GTK entry.
        fields_[i]->SetMinSize(wxSize(std::max(60, fields_[i]->GetTextExtent("000000.00").x + 18), -1));
        grid->Add(fields_[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    set_ = new wxButton(left, kSet, "Set");
    delete_ = new wxButton(left, kDelete, "Delete");
    next_ = new wxButton(left, kNext, "Next");
    for (wxButton* button : {set_, delete_, next_})
        buttons->Add(button, 0, wxRIGHT, 4);
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    leftSizer->Add(grid, 0, wxALL, 4);
    leftSizer->Add(buttons, 0, wxALL, 4);
    left->SetSizer(leftSizer);

    plot_ = new CalibrationPlot(*this, calibration_);
    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    valueChoice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(100, -1));
    for (const char* item : {"pI", "MW", "mass"})
        valueChoice_->Append(item);
    valueChoice_->SetSelection(0);
    functionChoice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(150, -1));
    for (const char* item : {"linear", "logarithmic", "full spline interpolation", "natural spline interpolation"})
        functionChoice_->Append(item);
    // The clamp keeps the index within the four entries: a mode of 7 would select index 3.
    functionChoice_->SetSelection(std::clamp(calibration_.GetMode(0), 0, 3));
    axisFixed_ = new wxCheckBox(this, kAxisFixed, "Axis fixed");
    choices->Add(new wxStaticText(this, wxID_ANY, "Value:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    choices->Add(valueChoice_, 0, wxRIGHT, 8);
    choices->Add(new wxStaticText(this, wxID_ANY, "Function:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    choices->Add(functionChoice_, 0, wxRIGHT, 8);
    choices->Add(axisFixed_, 0, wxALIGN_CENTER_VERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(plot_, 1, wxEXPAND | wxALL, 4);
    right->Add(choices, 0, wxALL, 4);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxALL, 4);
    top->Add(right, 1, wxEXPAND);
    SetSizerAndFit(top);
    // Applied after the fit, so the dialog starts at 820 by 300 pixels at least, and larger where
    // its contents need it.
    SetSize(wxSize(std::max(GetSize().x, 820), std::max(GetSize().y, 300)));

    Bind(wxEVT_CLOSE_WINDOW, &CalibrationEditorDialog::OnClose, this);
    // The id range 2603 to 2605 takes in kSet (2604) as well, so one binding serves all three
    // buttons; the ids must stay adjacent.
    Bind(wxEVT_BUTTON, &CalibrationEditorDialog::OnButton, this, kNext, kDelete);
    Bind(wxEVT_MENU, &CalibrationEditorDialog::OnButton, this, kDeleteKey);
    Bind(wxEVT_CHECKBOX, &CalibrationEditorDialog::OnButton, this, kAxisFixed);
    valueChoice_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) { ChooseAxis(event.GetSelection()); });
    functionChoice_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) { ChooseFunction(event.GetSelection()); });
    // The accelerator delivers the Delete key as a menu event under its own id, which RunCommand
    // treats like the Delete button.
    wxAcceleratorEntry deleteKey(wxACCEL_NORMAL, WXK_DELETE, kDeleteKey);
    SetAcceleratorTable(wxAcceleratorTable(1, &deleteKey));

    DataToolWindowRegistry::Add(this);
    host_.CheckShowPoints();
    fields_[0]->SetFocus();
    // Comes last, because ShowPoint writes to the controls created above.
    ShowPoint(calibration_.PointCount() > 0 ? 0 : -1);
}

CalibrationEditorDialog::~CalibrationEditorDialog()
{
    // The deferred deletion can run after Open has stored a new editor in the pointer, so it is
    // reset only while it still names this one.
    if (OpenEditor() == this)
        OpenEditor() = nullptr;
}

void CalibrationEditorDialog::OnClose(wxCloseEvent& /*event*/)
{
    if (OpenEditor() == this)
        CloseEditor();
    else
        Destroy();
}

wxString CalibrationEditorDialog::GetPointLabel() const
{
    return pointLabel_->GetLabel();
}

wxTextCtrl* CalibrationEditorDialog::GetValueField(int axis)
{
    return fields_[axis];
}

wxStaticText* CalibrationEditorDialog::GetPositionLabel(int which)
{
    return positions_[which];
}

wxButton* CalibrationEditorDialog::GetButton(int id)
{
    return id == kSet ? set_ : id == kDelete ? delete_ : id == kNext ? next_ : nullptr;
}

void CalibrationEditorDialog::OfferPoint(float x, float y, float intensity, bool exact)
{
    double distance = 0.0;
    const int nearest =
        ce::FindNearestPoint(calibration_, static_cast<float>(static_cast<int>(x)), static_cast<float>(static_cast<int>(y)), &distance);
    // ShowPoint disables Set when there is no point to show; with a position on offer there is
    // something to store again.
    set_->Enable();
    if (nearest >= 0 && (!exact || distance <= 0.1)) {
        ShowPoint(nearest);
        plot_->SetSelection(nearest);
        plot_->Refresh();
        return;
    }
    // The offered position is not a stored point, so a single stored point gives Next somewhere to
    // go. ShowPoint asks for two, since stepping on from the only point would lead back to it.
    next_->Enable(calibration_.PointCount() > 0);
    delete_->Disable();
    pointLabel_->SetLabel("Current point not saved yet");
    positions_[0]->SetLabel(ce::FormatNumber(x, 1, false));
    positions_[1]->SetLabel(ce::FormatNumber(y, 1, false));
    positions_[2]->SetLabel(ce::FormatNumber(intensity, 3, false));
    for (wxTextCtrl* field : fields_)
        field->ChangeValue(wxEmptyString);
}

void CalibrationEditorDialog::ShowPoint(int index)
{
    // Covers -1 as well as an index past the end: the controls are blanked, and Set stays disabled
    // until OfferPoint brings a position.
    if (index < 0 || index >= calibration_.PointCount()) {
        delete_->Disable();
        set_->Disable();
        next_->Disable();
        pointLabel_->SetLabel("No points yet, add point from gel");
        for (wxStaticText* label : positions_)
            label->SetLabel(wxEmptyString);
        for (wxTextCtrl* field : fields_)
            field->ChangeValue(wxEmptyString);
        return;
    }
    const CalibrationPoint& p = calibration_.Points()[static_cast<std::size_t>(index)];
    next_->Enable(calibration_.PointCount() > 1);
    delete_->Enable();
    pointLabel_->SetLabel(wxString::Format("Point index: %i", index + 1));
    positions_[0]->SetLabel(ce::FormatNumber(p.x, 1, false));
    positions_[1]->SetLabel(ce::FormatNumber(p.y, 1, false));
    positions_[2]->SetLabel(ce::FormatNumber(p.intensity, 3, true));
    // ChangeValue, unlike SetValue, sends no text event.
    fields_[0]->ChangeValue(ce::FormatNumber(p.pI, 2, true));
    fields_[1]->ChangeValue(ce::FormatNumber(p.mw, 2, true));
    fields_[2]->ChangeValue(ce::FormatNumber(p.sm, 2, true));
}

void CalibrationEditorDialog::OnButton(wxCommandEvent& event)
{
    RunCommand(event.GetId());
}

void CalibrationEditorDialog::RefreshAfterEdit()
{
    plot_->Refresh();
    host_.RepaintCalibratedView();
}

void CalibrationEditorDialog::Next()
{
    const int n = calibration_.PointCount();
    // Wraps from the last point to the first: with 3 points, index 2 goes to (2 + 1) % 3 = 0. No
    // selection (-1) goes to 0, and the test for no points avoids a modulo by zero.
    plot_->SetSelection(n == 0 ? -1 : (plot_->GetSelection() + 1) % n);
    plot_->Refresh();
    ShowPoint(plot_->GetSelection());
    host_.RepaintCalibratedView();
}

void CalibrationEditorDialog::RunCommand(int id)
{
    switch (id) {
    case kSet: {
        // The position as the labels show it: rounded to 0.1 pixel, I to
        // 0.001.
        const auto read = [](const wxString& text) { return ce::ParseValue(text.ToStdString()); };
        // The position on offer is kept nowhere but in the labels, so it is parsed back from them.
        // The index SetPoint returns goes to both the plot and ShowPoint, which keeps selection
        // and controls in step.
        const int index = calibration_.SetPoint(read(positions_[0]->GetLabel()), read(positions_[1]->GetLabel()),
                                                read(positions_[2]->GetLabel()), read(fields_[0]->GetValue()),
                                                read(fields_[1]->GetValue()), read(fields_[2]->GetValue()));
        plot_->SetSelection(index);
        plot_->Refresh();
        ShowPoint(index);
        host_.RepaintCalibratedView();
        Refresh();
        changed_ = true;
        break;
    }
    case kNext:
        Next();
        break;
    case kDelete:
    case kDeleteKey: {
        const int selected = plot_->GetSelection();
        if (selected >= 0 && selected < calibration_.PointCount()) {
            calibration_.RemovePoint(selected);
            // From -1 the Next call below lands on index 0: after deleting index 1 of three
            // points, the first of the remaining two is shown. When none remain, Next shows the
            // empty state.
            plot_->SetSelection(-1);
            if (ViewSet* set = host_.GetCalibrationViewSet())
                set->RedrawAll();
        }
        Next();
        changed_ = true;
        break;
    }
    case kAxisFixed:
        // Toggles the plot's flag instead of reading the check box, so a click and a direct call
        // of RunCommand act alike. SetValue then brings the box into line and sends no event.
        plot_->SetAxisFixed(!plot_->IsAxisFixed());
        axisFixed_->SetValue(plot_->IsAxisFixed());
        plot_->Refresh();
        break;
    default:
        break;
    }
}

void CalibrationEditorDialog::ChooseAxis(int axis)
{
    if (axis < 0 || axis > 2)
        return;
    // Needed when the call comes from code and not from the choice itself; SetSelection sends no
    // choice event, so ChooseAxis is not entered again. The function choice has to follow, as the
    // mode is kept per axis.
    valueChoice_->SetSelection(axis);
    functionChoice_->SetSelection(std::clamp(calibration_.GetMode(axis), 0, 3));
    plot_->SetAxis(axis);
    calibration_.Update();
    plot_->Refresh();
}

void CalibrationEditorDialog::ChooseFunction(int mode)
{
    if (mode < 0 || mode > 3)
        return;
    functionChoice_->SetSelection(mode);
    ce::SetAxisMode(calibration_, plot_->GetAxis(), mode);
    plot_->Refresh();
    RefreshAfterEdit();
}
