/*
 * Keeps the panel of one gel in step with that gel, and turns input on the panel into changes of
 * the gel or its experiment. UpdateTexts copies the gel's state into the controls; the include
 * box, the back text and the close button work the other way. The panel does not own the gel: the
 * pointer becomes null through ForgetGel or a successful close, so the methods test it before use.
 * Effects beyond the panel go through the experiment's view, the windows above the list and a
 * queued command.
 */
#include "workspace/GelPanel.h"

#include "core/experiment/Core.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentPages.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/journal/OperationCodes.h"
#include "core/operation/OperationManager.h"
#include "gui/CommandIds.h"
#include "gui/StatusDialogScope.h"
#include "gui/widgets/ForwardEvents.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/results/CellColour.h"
#include "workspace/GelPanelList.h"
#include "workspace/GelThumbnailCanvas.h"
#include "workspace/PanelTexts.h"
#include "metadata/MetadataPanelDialog.h"

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

constexpr int kCaptionHeight = 17;
constexpr int kGelEntity = 4;

wxColour ToWx(const RgbColour& colour) { return wxColour(colour.red, colour.green, colour.blue); }

// Gathers what GelInfoText needs into a plain struct, so that the text is made without access to
// the gel.
GelInfoFacts FactsOf(Gel& gel)
{
    GelInfo& info = gel.Info();
    GelInfoFacts facts;
    facts.databaseId = gel.DatabaseId();
    facts.euid = gel.GetEuid();
    facts.width = gel.RawImage().width;
    facts.height = gel.RawImage().height;
    facts.widthMm = gel.GetWidthMmText();
    facts.heightMm = gel.GetHeightMmText();
    const Calibration& calibration = info.GetCalibration();
    // One axis with at least two points is enough: counts of 0, 2, 0 make the gel calibrated, 1,
    // 1, 1 do not.
    facts.calibrated = calibration.CountAxisPoints(0) > 1 || calibration.CountAxisPoints(1) > 1 ||
                       calibration.CountAxisPoints(2) > 1;
    facts.fractionId = info.PuzzleFractionId();
    facts.gradientId = info.PuzzleGradientId();
    facts.mfaIndex = info.MfaIndex();
    // An index of 0 rules this out whatever GetIpsGel returns; otherwise the gel has to be its own
    // IPS gel.
    facts.ownIps = facts.mfaIndex != 0 && gel.GetIpsGel() == &gel;
    return facts;
}

}  // namespace

GelPanel::GelPanel(GelPanelList& list, Gel& gel)
    : ComponentPanel(&list, &list, &gel, wxDefaultSize), gel_(&gel)
{
    // The size the information text names: a gel read from the database
    // knows it once its image was opened (mapped, for the images the
    // program stores).
    if (gel.RawImage().width == 0 && !gel.HasLoadError()) {
        // A gel whose image cannot be had shows its load error instead.
        static_cast<void>(gel.AcquireImage());
        // The image was opened for its size alone, so the hold on it is given back at once.
        gel.ReleaseImage();
    }
    // Both shades are kept, since SetSelected switches the information text between them. They are
    // read here once: a gel that changes its group needs a new panel to show the new colour.
    const RgbColour group = GetGroupColour(gel.Group());
    groupColour_ = ToWx(group);
    shadedColour_ = ToWx(MakeShadedColour(group));

    wxToggleButton* caption = MakeCaptionButton(this, wxSize(-1, kCaptionHeight));
    SetCaptionButton(caption);
    SetBackTextControl(new ComponentText(*this, wxString()));

    content_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
                           "panel");
    infoText_ = new wxStaticText(content_, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    thumbnail_ = new GelThumbnailCanvas(content_, gel);
    includeBox_ = new wxCheckBox(content_, kIncludeBoxId, "Include in analysis", wxDefaultPosition, wxDefaultSize,
                                 0, wxDefaultValidator, "check");
    includeBox_->SetToolTip("Include spots from this gel in analysis");
    // No colour of its own: GTK would paint the check mark's box in it too,
    // and the white tick would vanish on the light group colour. The panel
    // behind shows through.
    for (wxWindow* window : {static_cast<wxWindow*>(caption), static_cast<wxWindow*>(content_),
                             static_cast<wxWindow*>(infoText_), static_cast<wxWindow*>(this)})
        window->SetBackgroundColour(shadedColour_);
    // Mouse input on these children would otherwise end there and not reach the panel. The include
    // box is left out: its check box event is a command event, which climbs to the parent windows
    // by itself.
    ForwardEventsTo(*content_, *this);
    ForwardEventsTo(*thumbnail_, *this);
    ForwardEventsTo(*infoText_, *this);

    contentSizer_ = new wxBoxSizer(wxHORIZONTAL);
    contentSizer_->Add(thumbnail_, 0, wxEXPAND | wxRIGHT | wxTOP, 3);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(includeBox_, 0);
    side->Add(infoText_, 1, wxEXPAND | wxTOP, 5);
    contentSizer_->Add(side, 1, wxEXPAND | wxLEFT | wxTOP, 3);
    content_->SetSizer(contentSizer_);
    // RefreshThumbnail compares against this size to tell whether the panel has to be fitted
    // again.
    thumbnailSize_ = thumbnail_->ThumbnailSize();

    // The texts and the caption bar come before the fitting, so that the size fixed as the minimum
    // below has room for them.
    UpdateTexts();
    CreateCaptionBar(component_ids::kCloseAlternative, component_ids::kFoldAlternative, 0);
    content_->Fit();
    Fit();
    SetMinSize(GetSize());
}

wxWindow* GelPanel::GetContentWindow() const { return content_; }

void GelPanel::ForgetGel()
{
    gel_ = nullptr;
    // The thumbnail was given the gel as well and has to drop it before the repaint that follows.
    thumbnail_->ForgetGel();
    thumbnail_->Refresh();
}

void GelPanel::SetSelected(bool selected)
{
    // Recorded even without a gel, so IsSelected and HasSelection stay right for a panel that
    // waits to be rebuilt.
    selected_ = selected;
    if (!gel_)
        return;
    const RgbColour group{groupColour_.Red(), groupColour_.Green(), groupColour_.Blue()};
    const CaptionColours colours = GelCaptionColours(group, selected);
    if (wxToggleButton* caption = GetCaptionButton()) {
        caption->SetBackgroundColour(ToWx(colours.ground));
        caption->SetForegroundColour(ToWx(colours.text));
        caption->Refresh();
    }
    infoText_->SetBackgroundColour(selected ? groupColour_ : shadedColour_);
    infoText_->SetForegroundColour(ToWx(colours.text));
    infoText_->Refresh();
    Layout();
}

void GelPanel::UpdateTexts()
{
    if (!gel_)
        return;
    Gel& gel = *gel_;
    GelInfo& info = gel.Info();
    SetTitle(wxString::FromUTF8(GelCaption(gel.GetName(), false, info.PuzzleFractionId())), false);
    const wxString text = wxString::FromUTF8(GelInfoText(FactsOf(gel)));
    // Written only on a difference, so an update that changes nothing leaves the control alone.
    if (infoText_->GetLabel() != text)
        infoText_->SetLabel(text);
    // SetValue sends no event, so this does not come back through OnCommand as if the user had
    // clicked the box.
    if (includeBox_->GetValue() != gel.InAnalysis())
        includeBox_->SetValue(gel.InAnalysis());
}

void GelPanel::RefreshThumbnail(bool force)
{
    if (!gel_)
        return;
    const wxSize size = thumbnail_->ThumbnailSize();
    if (!force && size == thumbnailSize_)
        return;
    thumbnailSize_ = size;
    thumbnail_->SetMinSize(size);
    content_->Fit();
    // The old minimum has to go first, because Fit does not go below it: a thumbnail that shrinks
    // from 200 to 150 pixels in height would otherwise leave the panel at its former height. The
    // new size then becomes the minimum.
    SetMinSize(wxDefaultSize);
    Fit();
    SetMinSize(GetSize());
    // The panels below have to move when this one changes its height.
    if (GetContainer())
        GetContainer()->Relayout(false);
    Refresh();
}

bool GelPanel::Layout()
{
    // The information text wraps anew at the current width.
    if (infoText_)
        infoText_->SetLabel(infoText_->GetLabel());
    return ComponentPanel::Layout();
}

void GelPanel::OnBackTextChanged(const wxString& text)
{
    if (!gel_)
        return;
    GelInfo& info = gel_->Info();
    const std::string annotation = text.utf8_string();
    // A text equal to the stored annotation is not written, so the gel is left untouched when
    // nothing was edited.
    if (annotation != info.Annotation())
        info.SetAnnotation(annotation, true);
}

void GelPanel::OnEditCommand()
{
    if (!gel_ || !gel_->GetExperiment())
        return;
    Experiment& experiment = *gel_->GetExperiment();
    // Both calls identify the gel by its own database id together with its experiment's, and have
    // to name the same pair.
    SetDescriptionAnnotation("", "", "", kGelEntity, gel_->DatabaseId(), experiment.DatabaseId(), true,
                             experiment.IsReadOnly());
    ShowMetadataPanel(gel_->DatabaseId(), experiment.DatabaseId(), kGelEntity);
}

void GelPanel::OnDoubleClick()
{
    if (!gel_ || !gel_->GetExperiment())
        return;
    // The gel is handed to the zoom view before the page is shown, so the page comes up with it.
    // An experiment without a view ignores the double click.
    if (ExperimentView* view = gel_->GetExperiment()->View()) {
        view->TakeToZoomView({gel_}, false);
        view->ShowPage(experiment_pages::kZoomTab);
    }
}

// More than a question: it deletes the gel itself, and true means that the gel is already gone and
// the panel may follow. A missing gel, a "no" from the user, a forbidden operation or a failed
// deletion gives false.
bool GelPanel::CanClose() const
{
    if (!gel_ || !gel_->GetExperiment())
        return false;
    Experiment& experiment = *gel_->GetExperiment();
    Core* core = experiment.GetOwnerCore();
    // A gel without spots is deleted without asking.
    if (gel_->HasSpots() && core &&
        !core->Ask("This gel has detected spots! Are you sure you want to delete it?", false, true))
        return false;
    Gel* gel = gel_;
    // Views and comparisons of the gel go before the gel does; only when the
    // deletion may run, so that a refused one leaves them.
    if (!experiment.IsOperationAllowed(OperationCode::REMOVE_GELS)) {
        static_cast<void>(OperationManager::DeleteGels(experiment, {gel}));  // tells the user why not
        return false;
    }
    experiment.DetachGel(*gel, false);
    StatusDialogScope scope(GetParent());
    if (!OperationManager::DeleteGels(experiment, {gel}))
        return false;
    // Cleared only after the deletion succeeded. The panel still exists at this point and may be
    // painted or get events, and neither it nor the thumbnail may then reach the deleted gel.
    gel_ = nullptr;
    thumbnail_->ForgetGel();
    return true;
}

void GelPanel::FillContextMenu(wxMenu& menu)
{
    menu.Append(component_ids::kEdit, "Edit Metadata", "");
    if (gel_ && gel_->GetExperiment() && gel_->GetExperiment()->IsMfaMode()) {
        menu.AppendSeparator();
        menu.Append(cmd::kLinkMfaGels, "Link MFA Gels", "");
    }
}

void GelPanel::OnCommand(wxCommandEvent& event)
{
    // Other commands are passed on, so that handlers further up can still get them.
    if (event.GetId() != kIncludeBoxId) {
        event.Skip();
        return;
    }
    // The box has already changed when its event arrives, so this is the new state.
    OnIncludeBox(includeBox_->GetValue());
}

void GelPanel::OnIncludeBox(bool value)
{
    if (!gel_ || !gel_->GetExperiment())
        return;
    Experiment& experiment = *gel_->GetExperiment();
    ExperimentView* view = experiment.View();
    // On a selected panel the box acts for the whole selection: with three gels selected, clearing
    // one box takes all three out of the analysis. On an unselected panel it changes this gel
    // alone, even if others are selected.
    if (selected_ && view) {
        std::vector<Gel*> gels;
        view->CollectSelectedGels(gels);
        view->SetGelsInAnalysis(gels, value);
    } else {
        gel_->SetInAnalysis(value);
    }
    // Comes after the change, so the statistics are built from the new choice of gels.
    if (view)
        view->ReloadStatistics();
    // The group container: every gel panel shows its include box again.
    wxWindow* list = GetParent();
    if (wxWindow* groups = list && list->GetParent() ? list->GetParent()->GetParent() : nullptr)
        groups->Refresh(true);
    // QueueEvent takes ownership of the notice, so it is not deleted here. It is delivered from
    // the event loop, after this handler has returned.
    wxCommandEvent* notice = new wxCommandEvent(wxEVT_MENU, container_ids::kComponentsAdded);
    notice->SetEventObject(this);
    QueueEvent(notice);
}
