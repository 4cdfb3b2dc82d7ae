#include "compare/PairMatchWindow.h"

#include "compare/MatchMatrixPanel.h"
#include "core/base/Core.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/WarpedPairMatch.h"
#include "core/multimatch/MatchWindowMultiMatch.h"
#include "viewer/GelGrid.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageView.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

PairMatchWindow::PairMatchWindow(wxWindow* owner, Experiment& experiment, MatchMatrixPanel* matrixPanel,
                                 PairMatch& pair)
    : ToggleNotebook(owner, 0), experiment_(experiment), owner_(owner), gelA_(pair.Gel0()), gelB_(pair.Gel1())
{
    match_ = std::make_unique<WarpedPairMatch>(&experiment, gelA_, gelB_);
    multiMatch_ = std::make_unique<MatchWindowMultiMatch>(&experiment, *match_);
    viewSet_ = std::make_unique<GelViewSet>();
    core_ = experiment.GetOwnerCore();

    building_ = true;
    Hide();
    previousPage_ = -1;
    title_ = wxString::FromUTF8(gelA_->GetName()) + " / " + wxString::FromUTF8(gelB_->GetName());
    GetComparison().AddGel(gelA_);
    GetComparison().AddGel(gelB_);
    // Page changes (the notebook raises them for the first page added) are
    // ignored while building.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &PairMatchWindow::OnPageChanged, this);
    Bind(wxEVT_MENU, &PairMatchWindow::OnRemoveFromView, this, kRemoveFromView);

    if (matrixPanel != nullptr) {
        matrixPanel->Reparent(this);
        AddPage(matrixPanel, "Match Matrix", false);
        AddImagePage(match_->WarpedOverlay(), "Warped", "orange/blue");
        AddImagePage(match_->PlainOverlay(), "Non warped", "orange/blue");
        AddImagePage(match_->DifferenceOverlay(), "Difference", wxString());
        AddGelPage(gelA_, &GetComparison(), wxString::FromUTF8(gelA_->GetName()));
        AddGelPage(gelB_, &GetComparison(), wxString::FromUTF8(gelB_->GetName()));
        AddGelPage(&match_->GetWarpedGel(), nullptr, wxString::FromUTF8(gelB_->GetName()) + " - warped");
    }
    AddSideBySide();
    if (matrixPanel != nullptr) {
        scatterHost_ = AddHostPage("Scatter plot", "The scatter plot of the matched spot pairs is not available yet.");
        reportHost_ = AddHostPage("Report", "The gel match report is not available yet.");
    }
    building_ = false;
    Show();
}

PairMatchWindow::~PairMatchWindow()
{
    // The views use the view set, the comparison and the match: they go
    // first, the grid's views before the grid.
    RemoveButton();
    if (sideBySide_ != nullptr)
        sideBySide_->RemoveAll(false);
    DeleteAllPages();
    DestroyChildren();
}

GelComparison& PairMatchWindow::GetComparison()
{
    return multiMatch_->Comparison();
}

void PairMatchWindow::AddImagePage(RasterSource& source, const wxString& title, const wxString& barTitle)
{
    auto* view = new ImageView(this, wxID_ANY, viewSet_.get(), this, &source, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxBORDER_SUNKEN);
    view->SetKeepAlive(true);
    if (!barTitle.empty())
        view->SetTitle(barTitle);
    AddPage(view, title, false);
}

void PairMatchWindow::AddGelPage(Gel* gel, GelComparison* comparison, const wxString& title)
{
    auto* view = new GelView(this, *viewSet_, gel, this, comparison);
    view->SetKeepAlive(true);
    AddPage(view, title, false);
}

void PairMatchWindow::AddSideBySide()
{
    // GTK makes a notebook's children children of its widget at once: the
    // grid becomes a page before its views are made.
    sideBySide_ = new GelGrid(this);
    AddPage(sideBySide_, "Side by side", false);
    for (Gel* gel : {gelA_, gelB_}) {
        auto* view = new GelView(sideBySide_, *viewSet_, gel, this, &GetComparison());
        sideBySide_->AddComponent(*view, gel);
    }
}

wxPanel* PairMatchWindow::AddHostPage(const wxString& title, const wxString& text)
{
    // The page's content comes as the one item of the host's sizer; until
    // then a line says why the page is empty.
    auto* host = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(new wxStaticText(host, wxID_ANY, text), 0, wxALIGN_CENTER);
    sizer->AddStretchSpacer();
    host->SetSizer(sizer);
    AddPage(host, title, false);
    return host;
}

wxString PairMatchWindow::GetDescription()
{
    PairMatch* stored = experiment_.GetMatchMatrix().FindMatch(gelA_, gelB_);
    const PairMatch& counted = stored != nullptr ? *stored : *match_;
    return wxString::Format("Match '%s' / '%s' contains %d primary, %d secondary and %d hand vectors.",
                            wxString::FromUTF8(gelA_->GetName()), wxString::FromUTF8(gelB_->GetName()),
                            counted.PrimaryCount(), counted.SecondaryCount(), counted.HandCount());
}

void PairMatchWindow::SetStatusText(const wxString& text)
{
    if (core_ != nullptr)
        core_->SetStatusText(text.utf8_string());
}

void PairMatchWindow::OnViewClicked(ImageView& view, wxMouseEvent& event)
{
    // Only the side-by-side views are items of a container.
    if (sideBySide_ != nullptr && view.GetParent() == sideBySide_)
        if (auto* gelView = dynamic_cast<GelView*>(&view))
            sideBySide_->OnComponentClicked(*gelView, event);
}

void PairMatchWindow::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != this)
        return;  // a notebook inside a page
    previousPage_ = event.GetOldSelection();
    if (building_)
        return;
    SetStatusText("Ready.");
    const int page = event.GetSelection();
    if (HasScatterPlot()) {
        if (page == kScatterPlotPage) {
            SetStatusText("Scatter plot: " + GetDescription());
            scatterReady_ = true;
        } else {
            scatterReady_ = false;
        }
    }
    if (page == kSideBySidePage) {
        SetStatusText(GetDescription());
        Refresh();
    }
    if (reportHost_ != nullptr && page == kReportPage)
        SetStatusText("Report: " + GetDescription());
}

void PairMatchWindow::OnRemoveFromView(wxCommandEvent& event)
{
    // The owner closes the window: the command is queued on it so that the
    // window is not destroyed inside its own handler.
    wxCommandEvent close(wxEVT_MENU, kRemoveFromView);
    close.SetEventObject(this);
    if (owner_ != nullptr)
        owner_->GetEventHandler()->AddPendingEvent(close);
    event.Skip(false);
}
