#include "compare/PairMatchWindow.h"

#include "compare/MatchMatrixPanel.h"
#include "compare/ImportantSpotsTabs.h"
#include "compare/ImportantSpotsView.h"
#include "compare/MatchReport.h"
#include "compare/GroupScatterPlot.h"
#include "compare/PairScatterPanel.h"
#include "core/experiment/Core.h"
#include "gui/FirstLayout.h"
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

PairMatchWindow::PairMatchWindow(wxWindow* owner, Experiment& experiment, MatchMatrixPanel* matrixPanel,
                                 PairMatch& pair, const wxSize& room)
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
        scatterHost_ = AddHostPage("Scatter plot");
        scatter_ = new PairScatterPanel(scatterHost_, core_, match_.get(), GetComparison());
        scatterHost_->GetSizer()->Add(scatter_, 1, wxEXPAND);
        reportHost_ = AddHostPage("Report");
        report_ = new MatchReport(reportHost_, core_, *viewSet_, *match_, GetComparison(), match_->WarpedOverlay());
        reportHost_->GetSizer()->Add(report_, 1, wxEXPAND);
    }
    building_ = false;
    // Laid out while hidden: shown, GTK allocates it and its pages at once.
    if (room.x > 0 && room.y > 0)
        LayOutAtSize(*this, room);
    Show();
}

PairMatchWindow::~PairMatchWindow()
{
    // The views use the view set, the comparison and the match: they go
    // first, the grid's views before the grid. Deleting pages changes the
    // selection: those page changes are ignored, as while building.
    building_ = true;
    scatter_ = nullptr;
    report_ = nullptr;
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
    AddPage(view, wxControl::EscapeMnemonics(title), false);
}

void PairMatchWindow::AddGelPage(Gel* gel, GelComparison* comparison, const wxString& title)
{
    auto* view = new GelView(this, *viewSet_, gel, this, comparison);
    view->SetKeepAlive(true);
    AddPage(view, wxControl::EscapeMnemonics(title), false);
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

wxPanel* PairMatchWindow::AddHostPage(const wxString& title)
{
    // GTK makes a notebook's children children of its widget at once: the
    // host becomes a page before its content is made; the content is the
    // one item of the host's sizer.
    auto* host = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, "panel");
    host->SetSizer(new wxBoxSizer(wxVERTICAL));
    AddPage(host, title, false);
    return host;
}

bool PairMatchWindow::ScatterDataReady() const { return scatter_ != nullptr && scatter_->DataReady(); }

wxWindow* PairMatchWindow::GetShownPrintable() const
{
    const int page = GetSelection();
    if (page < 0)
        return nullptr;
    wxWindow* shown = GetPage(static_cast<size_t>(page));
    if (shown == nullptr)
        return nullptr;
    if (report_ != nullptr && shown == reportHost_)
        return report_;
    if (scatter_ != nullptr && shown == scatterHost_)
        return &scatter_->Plot();
    if (shown == sideBySide_)
        return sideBySide_->GetCount() > 0 ? sideBySide_->GetItem(0) : nullptr;
    return dynamic_cast<ImageView*>(shown);
}

GelViewSet& PairMatchWindow::GetShownViewSet()
{
    if (report_ != nullptr && GetSelection() == kReportPage)
        return report_->Spots().Tabs().ViewSet();
    return *viewSet_;
}

void PairMatchWindow::SelectFirstView()
{
    if (GetPageCount() > 0)
        SetSelection(0);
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
            scatterHost_->Layout();
            scatter_->UpdatePlot();
        } else {
            scatter_->SetDataReady(false);
        }
    }
    if (page == kSideBySidePage) {
        SetStatusText(GetDescription());
        Refresh();
    }
    if (report_ != nullptr && page == kReportPage) {
        SetStatusText("Report: " + GetDescription());
        reportHost_->Layout();
        report_->Build();
    }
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
