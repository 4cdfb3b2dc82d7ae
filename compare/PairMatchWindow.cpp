#include "compare/PairMatchWindow.h"

#include "compare/MatchMatrixPanel.h"
#include "core/base/Core.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/match/MatchMatrix.h"
#include "core/match/WarpedPairMatch.h"
#include "core/multimatch/MatchWindowMultiMatch.h"
#include "viewer/ImageView.h"
#include "viewer/ViewSet.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// A page that keeps its place until its content exists.
wxWindow* PlaceholderPage(wxWindow* parent, const wxString& text)
{
    auto* page = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(new wxStaticText(page, wxID_ANY, text), 0, wxALIGN_CENTER);
    sizer->AddStretchSpacer();
    page->SetSizer(sizer);
    return page;
}

}  // namespace

PairMatchWindow::PairMatchWindow(wxWindow* owner, Experiment& experiment, MatchMatrixPanel* matrixPanel,
                                 PairMatch& pair)
    : wxNotebook(owner, wxID_ANY), experiment_(experiment), owner_(owner), gelA_(pair.Gel0()), gelB_(pair.Gel1())
{
    match_ = std::make_unique<WarpedPairMatch>(&experiment, gelA_, gelB_);
    multiMatch_ = std::make_unique<MatchWindowMultiMatch>(&experiment, *match_);
    viewSet_ = std::make_unique<ViewSet>();
    core_ = experiment.GetOwnerCore();

    building_ = true;
    Hide();
    previousPage_ = -1;
    title_ = wxString::FromUTF8(gelA_->GetName()) + " / " + wxString::FromUTF8(gelB_->GetName());
    GetComparison().AddGel(gelA_);
    GetComparison().AddGel(gelB_);

    if (matrixPanel != nullptr) {
        matrixPanel->Reparent(this);
        AddPage(matrixPanel, "Match Matrix", false);
        AddImagePage(this, match_->WarpedOverlay(), "Warped", "orange/blue");
        AddImagePage(this, match_->PlainOverlay(), "Non warped", "orange/blue");
        AddImagePage(this, match_->DifferenceOverlay(), "Difference", wxString());
        sourceA_ = std::make_unique<GelImageSource>(*gelA_);
        sourceB_ = std::make_unique<GelImageSource>(*gelB_);
        sourceWarped_ = std::make_unique<GelImageSource>(match_->GetWarpedGel());
        AddImagePage(this, *sourceA_, wxString::FromUTF8(gelA_->GetName()), wxString());
        AddImagePage(this, *sourceB_, wxString::FromUTF8(gelB_->GetName()), wxString());
        AddImagePage(this, *sourceWarped_, wxString::FromUTF8(gelB_->GetName()) + " - warped", wxString());
    } else {
        sourceA_ = std::make_unique<GelImageSource>(*gelA_);
        sourceB_ = std::make_unique<GelImageSource>(*gelB_);
    }
    AddPage(MakeSideBySide(), "Side by side", false);
    if (matrixPanel != nullptr) {
        AddPage(PlaceholderPage(this, "The scatter plot of the matched spot pairs is not available yet."),
                "Scatter plot", false);
        AddPage(PlaceholderPage(this, "The gel match report is not available yet."), "Report", false);
        hasScatterPlot_ = true;
    }
    building_ = false;
    Show();

    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &PairMatchWindow::OnPageChanged, this);
    Bind(wxEVT_MENU, &PairMatchWindow::OnRemoveFromView, this, kRemoveFromView);
}

PairMatchWindow::~PairMatchWindow()
{
    // The views use the view set and the sources: they go first.
    DeleteAllPages();
    DestroyChildren();
}

GelComparison& PairMatchWindow::GetComparison()
{
    return multiMatch_->Comparison();
}

void PairMatchWindow::AddImagePage(wxWindow* parent, RasterSource& source, const wxString& title,
                                   const wxString& barTitle)
{
    auto* view = new ImageView(parent, wxID_ANY, viewSet_.get(), this, &source, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxBORDER_SUNKEN);
    if (!barTitle.empty())
        view->SetTitle(barTitle);
    AddPage(view, title, false);
}

wxWindow* PairMatchWindow::MakeSideBySide()
{
    auto* grid = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (GelImageSource* source : {sourceA_.get(), sourceB_.get()}) {
        auto* view = new ImageView(grid, wxID_ANY, viewSet_.get(), this, source, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxBORDER_SUNKEN);
        sizer->Add(view, 1, wxEXPAND | wxALL, 1);
    }
    grid->SetSizer(sizer);
    return grid;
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

void PairMatchWindow::OnViewClicked(ImageView&, wxMouseEvent&)
{
}

void PairMatchWindow::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    previousPage_ = event.GetOldSelection();
    if (building_)
        return;
    SetStatusText("Ready.");
    const int page = event.GetSelection();
    if (hasScatterPlot_) {
        if (page == 8) {
            SetStatusText("Scatter plot: " + GetDescription());
            scatterReady_ = true;
        } else {
            scatterReady_ = false;
        }
    }
    if (page == 7) {
        SetStatusText(GetDescription());
        Refresh();
    }
    if (hasScatterPlot_ && page == 9)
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
