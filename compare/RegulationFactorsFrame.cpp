#include "compare/RegulationFactorsFrame.h"

#include "compare/ColourBarCtrl.h"
#include "compare/RegulationFactorsPanel.h"
#include "core/analysisset/AnalysisSet.h"
#include "gui/ScreenPlacement.h"
#include "model/results/AnalysisSetList.h"
#include "viewer/GelViewSet.h"
#include "viewer/SpotChangeListener.h"

#include <algorithm>

#include <wx/sizer.h>

namespace {

// Where the window opens, for as long as the program runs.
wxPoint g_position(100, 40);
const wxSize kFrameSize(600, 200);

}  // namespace

RegulationFactorsFrame* RegulationFactorsFrame::current_ = nullptr;

RegulationFactorsFrame* RegulationFactorsFrame::FindIn(const wxWindow& owner)
{
    // wxWindow::FindWindow passes over top-level children, so the owner's
    // own list is read: a mini frame is one of them.
    for (wxWindow* child : owner.GetChildren()) {
        if (child->GetId() == kWindowId && !child->IsBeingDeleted())
            return dynamic_cast<RegulationFactorsFrame*>(child);
    }
    return nullptr;
}

RegulationFactorsFrame::RegulationFactorsFrame(wxWindow* parent, int id, AnalysisSetList& list,
                                               SpotChangeListener* listener, GelViewSet* viewSet)
    : wxMiniFrame(parent, id, "Regulation Factors Dialog", g_position, kFrameSize,
                  wxCLOSE_BOX | wxSYSTEM_MENU | wxTINY_CAPTION | wxFRAME_FLOAT_ON_PARENT | wxCAPTION |
                      wxRESIZE_BORDER,
                  "frame"),
      list_(list),
      listener_(listener),
      viewSet_(viewSet)
{
    SetMinSize(kFrameSize);
    panel_ = new RegulationFactorsPanel(this, kFrameSize, list, listener, viewSet);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel_, 1, wxEXPAND);
    SetSizer(sizer);
    SetSize(kFrameSize);
    MoveOnScreen(*this, g_position);
    Layout();
    list_.referenceGroupMode = false;
    current_ = this;
    Bind(wxEVT_CLOSE_WINDOW, &RegulationFactorsFrame::OnClose, this);
}

RegulationFactorsFrame::~RegulationFactorsFrame()
{
    // A window destroyed with its parent never saw its close.
    if (current_ == this) {
        current_ = nullptr;
        list_.referenceGroupMode = true;
    }
}

void RegulationFactorsFrame::SetSetGridRefresher(SetGridRefresher* refresher)
{
    panel_->SetSetGridRefresher(refresher);
}

void RegulationFactorsFrame::ApplyToViews()
{
    panel_->SyncColoursFromSets();
    list_.UpdateMembership(false);
    if (listener_ != nullptr)
        listener_->RefreshCharts();
    if (viewSet_ != nullptr) {
        // The analysis-sets window's highlight of changed members ends here.
        viewSet_->SetShowUnmarkedSpots(false);
        viewSet_->RedrawAll();
    }
}

void RegulationFactorsFrame::UpdateColourBar()
{
    panel_->BuildSeparators();
    panel_->SyncColoursFromSets();
    panel_->Bar().Refresh(false);
}

void RegulationFactorsFrame::SelectSeparatorForSet(const AnalysisSet& set) { panel_->SelectSeparatorOfSet(set.Id()); }

void RegulationFactorsFrame::OnClose(wxCloseEvent&)
{
    // Another experiment window's may be the open one by now.
    if (current_ == this)
        current_ = nullptr;
    const wxPoint at = GetPosition();
    g_position = wxPoint(std::max(at.x, 0), std::max(at.y, 0));
    Hide();
    list_.referenceGroupMode = true;
    Destroy();
}
