#include "workspace/ZoomViewPanel.h"

#include "core/experiment/Core.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "gui/CommandIds.h"
#include "gui/FirstLayout.h"
#include "gui/SmallestHeight.h"
#include "gui/widgets/SelectableContainer.h"
#include "workspace/ExaggerationScale.h"
#include "workspace/ExperimentPanel.h"
#include "viewer/GelGrid.h"
#include "viewer/GelTableBook.h"
#include "viewer/GelView.h"
#include "viewer/ImageCanvas.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

constexpr int kOverviewPage = 0;
constexpr int kGridPage = 1;
constexpr int kTabPage = 2;

const wxString kColumnChoices[] = {"Fit on page", "1 column",  "2 columns", "3 columns", "4 columns",
                                   "5 columns",   "6 columns", "7 columns", "8 columns", "9 columns"};

// The window of a view that takes its key presses.
wxWindow* KeyTargetOf(GelView& view)
{
    wxWindow& canvas = view.GetCanvas();
    if (canvas.IsShown())
        return &canvas;
    for (wxWindow* child : view.GetChildren()) {
        if (child->IsShown() && child->AcceptsFocus())
            return child;
    }
    return &view;
}

}  // namespace

ZoomViewPanel::ZoomViewPanel(wxWindow* parent, wxWindowID id, Experiment& experiment, long style)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, style | wxTAB_TRAVERSAL, "panel"),
      core_(experiment.GetOwnerCore()),
      experiment_(experiment)
{
    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "splitter");
    notebook_ = new wxNotebook(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    splitter_->Initialize(notebook_);
    overview_ = new ExperimentPanel(notebook_, experiment);
    notebook_->AddPage(overview_, "Overview", false);
    // Over the tab row, beside the notebook: GTK notebooks take only pages as
    // children.
    columns_ = new wxChoice(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(kColumnChoices),
                            kColumnChoices, 0, wxDefaultValidator, "choice");
    columns_->SetSelection(0);
    columns_->Hide();
    label_ = new wxStaticText(splitter_, wxID_ANY, "3D exaggeration: ", wxDefaultPosition, wxDefaultSize, 0,
                              "staticText");
    slider_ = new wxSlider(splitter_, wxID_ANY, 50, 0, 100, wxDefaultPosition, wxSize(150, 20), wxSL_HORIZONTAL,
                           wxDefaultValidator, "slider");
    // GTK draws nothing of a scale given less than its minimum height.
    slider_->SetSize(wxSize(150, std::max(20, slider_->GetBestSize().y)));
    ShowExaggeration();
    UpdateExaggerationControls();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter_, 1, wxEXPAND | wxALL, 2);
    SetSizer(sizer);

    columns_->Bind(wxEVT_CHOICE, &ZoomViewPanel::OnColumnsChoice, this);
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &ZoomViewPanel::OnPageChanged, this);
    Bind(wxEVT_SIZE, &ZoomViewPanel::OnSize, this);
    slider_->Bind(wxEVT_SCROLL_CHANGED, &ZoomViewPanel::OnExaggerationSlider, this);
    slider_->Bind(wxEVT_SCROLL_THUMBTRACK, &ZoomViewPanel::OnExaggerationSlider, this);
    slider_->Bind(wxEVT_SCROLL_THUMBRELEASE, &ZoomViewPanel::OnExaggerationSlider, this);
    slider_->Bind(wxEVT_SCROLL_LINEUP, &ZoomViewPanel::OnExaggerationSlider, this);
    slider_->Bind(wxEVT_SCROLL_LINEDOWN, &ZoomViewPanel::OnExaggerationSlider, this);
    slider_->Bind(wxEVT_SCROLL_PAGEUP, &ZoomViewPanel::OnExaggerationSlider, this);
    slider_->Bind(wxEVT_SCROLL_PAGEDOWN, &ZoomViewPanel::OnExaggerationSlider, this);
    slider_->Bind(wxEVT_SCROLL_TOP, &ZoomViewPanel::OnExaggerationSlider, this);
    slider_->Bind(wxEVT_SCROLL_BOTTOM, &ZoomViewPanel::OnExaggerationSlider, this);
    Bind(wxEVT_MENU, &ZoomViewPanel::OnComponentsChanged, this, container_ids::kComponentsAdded);
    Bind(wxEVT_MENU, &ZoomViewPanel::OnComponentsChanged, this, container_ids::kComponentsRemoved);
    Bind(wxEVT_MENU, &ZoomViewPanel::OnRemoveView, this, cmd::kRemoveFromView);
    // The panel is a page of the experiment window's notebook, which shows
    // and hides it: a page hidden here would make GTK select another page.
}

ZoomViewPanel::~ZoomViewPanel() { DestroyViewPages(); }

void ZoomViewPanel::DestroyViewPages()
{
    if (!grid_)
        return;
    activeView_ = nullptr;
    if (notebook_->GetSelection() != kOverviewPage)
        notebook_->SetSelection(kOverviewPage);
    book_->RemoveButton();
    grid_->RemoveAll(false);
    book_->DeleteAllPages();
    notebook_->DeletePage(kTabPage);
    notebook_->DeletePage(kGridPage);
    grid_ = nullptr;
    book_ = nullptr;
    columns_->Hide();
    UpdateExaggerationControls();
}

void ZoomViewPanel::EnsureViewPages()
{
    if (grid_)
        return;
    // GTK makes every child of a notebook a child of its widget at once, and
    // one that is not a page is laid out without being realized: the grid and
    // the book are made when the first gel comes, as pages.
    grid_ = new GelGrid(notebook_);
    notebook_->AddPage(grid_, "Grid", false);
    book_ = new GelTableBook(notebook_);
    notebook_->AddPage(book_, "Tab", false);
    // Both get the room of a page now, so that the views taken in next are
    // laid out in it, not in the default size of a new window.
    LayOutNewPage(*notebook_, *grid_);
    LayOutNewPage(*notebook_, *book_);
}

void ZoomViewPanel::AddGel(Gel* gel, GelComparison* comparison)
{
    if (!gel)
        return;
    wxBusyCursor busy;
    EnsureViewPages();
    auto* view = new GelView(grid_, viewSet_, gel, this, comparison);
    grid_->AddComponent(*view, gel);
    auto* page = new GelView(book_, viewSet_, gel, this, comparison);
    book_->AddGelComponent(*page, gel);
    viewSet_.Update(false);
    UpdateExaggerationControls();
}

void ZoomViewPanel::RemoveGel(const Gel* gel)
{
    viewSet_.ForgetGel(gel);
    if (!grid_)
        return;
    if (activeView_ && activeView_->GetGel() == gel)
        activeView_ = nullptr;
    grid_->RemoveGelViews(gel);
    book_->RemoveGelPages(gel);
    UpdateExaggerationControls();
}

void ZoomViewPanel::RemoveAll()
{
    activeView_ = nullptr;
    viewSet_.SetHighlighted(nullptr, nullptr, -1);
    if (!grid_)
        return;
    // The grid destroys the views it removes once the event loop gets to
    // them; these go now, before the gels they show may be freed.
    std::vector<GelView*> views;
    for (int i = 0; i < grid_->GetCount(); ++i) {
        if (GelView* view = grid_->GetView(i))
            views.push_back(view);
    }
    grid_->RemoveAll(true);
    for (GelView* view : views)
        view->Destroy();
    book_->RemoveAllPages();
    // A 3-D view that went with its view takes the slider with it: views
    // made again (the history's View and Return) show flat.
    UpdateExaggerationControls();
}

void ZoomViewPanel::ActivateComponent(const Gel* gel)
{
    activeView_ = nullptr;
    if (!grid_)
        return;
    wxWindow* focus = wxWindow::FindFocus();
    for (int i = grid_->GetCount() - 1; i >= 0; --i) {
        if (GelView* view = grid_->GetView(i))
            view->SetActive(view->GetGel() == gel);
    }
    for (int i = 0; i < static_cast<int>(book_->GetPageCount()); ++i) {
        GelView* view = book_->GetView(i);
        if (!view)
            continue;
        if (view->GetGel() != gel) {
            view->SetActive(false);
            continue;
        }
        book_->SetSelection(static_cast<size_t>(i));
        view->SetActive(true);
        if (book_->IsShown())
            activeView_ = view;
        else if (grid_->IsShown() && i < grid_->GetCount())
            activeView_ = grid_->GetView(i);
    }
    if (focus)
        focus->SetFocus();
}

void ZoomViewPanel::CenterViewsOn(SuperSpot* superSpot, Gel* gel) { viewSet_.CenterOnSuperSpot(superSpot, gel); }

void ZoomViewPanel::SetChangeListener(SpotChangeListener* listener) { viewSet_.SetChangeListener(listener); }

void ZoomViewPanel::ForwardKey(wxKeyEvent& event)
{
    if (event.AltDown() || !activeView_) {
        event.Skip();
        return;
    }
    // The key goes to the view as if it had been pressed there, and the
    // focus returns to where it was. Key events do not travel up or down the
    // window tree, so it must reach the child that handles keys: the canvas,
    // or the 3-D window shown in its place.
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* target = KeyTargetOf(*activeView_);
    target->SetFocus();
    wxKeyEvent key(event);
    key.SetEventType(wxEVT_KEY_DOWN);
    key.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(key);
    if (focus)
        focus->SetFocus();
}

void ZoomViewPanel::OnRemoveView(wxCommandEvent& event)
{
    event.Skip();
    RemoveView(dynamic_cast<wxWindow*>(event.GetEventObject()));
}

void ZoomViewPanel::RemoveView(wxWindow* source)
{
    if (!source || !grid_)
        return;
    const bool paired = static_cast<int>(book_->GetPageCount()) == grid_->GetCount();
    if (source == activeView_)
        activeView_ = nullptr;
    const int inGrid = grid_->IndexOf(source);
    if (inGrid >= 0) {
        if (paired)
            if (GelView* page = book_->GetView(inGrid)) {
                if (page == activeView_)
                    activeView_ = nullptr;
                book_->RemoveView(*page);
            }
        grid_->RemoveItem(*source, false);
        return;
    }
    for (int i = static_cast<int>(book_->GetPageCount()) - 1; i >= 0; --i) {
        if (book_->GetPage(static_cast<size_t>(i)) != source)
            continue;
        if (paired && i < grid_->GetCount()) {
            if (grid_->GetItem(i) == activeView_)
                activeView_ = nullptr;
            grid_->RemoveItem(*grid_->GetItem(i), false);
        }
        book_->RemoveView(*source);
        return;
    }
}

void ZoomViewPanel::SelectNotebookPage(int n)
{
    if (n >= 0 && static_cast<int>(notebook_->GetPageCount()) > n)
        notebook_->SetSelection(static_cast<size_t>(n));
}

void ZoomViewPanel::CollectGels(std::vector<Gel*>& gels) const
{
    if (!grid_)
        return;
    for (int i = 0; i < grid_->GetCount(); ++i) {
        if (GelView* view = grid_->GetView(i))
            gels.push_back(view->GetGel());
    }
}

bool ZoomViewPanel::IsExperimentPanelShown() const
{
    return notebook_->GetSelection() == kOverviewPage;
}

void ZoomViewPanel::SetStatusText(const wxString& text)
{
    if (core_)
        core_->SetStatusText(text.utf8_string());
}

void ZoomViewPanel::ShowGelDescription(Gel& gel) { DescribeGel(&gel); }

void ZoomViewPanel::DescribeGel(Gel* gel)
{
    GelGroup* group = gel != nullptr ? gel->Group() : nullptr;
    describedGroup_ = group != nullptr ? group->Id() : -1;
    describedGel_ = group != nullptr ? gel->DatabaseId() : -1;
    describedText_ = gel != nullptr ? wxString::FromUTF8(gel->GetDescription()) : wxString();
    SetStatusText(describedText_);
}

bool ZoomViewPanel::ShowsGelDescription(const wxString& shown) const
{
    return describedGroup_ >= 0 && shown == describedText_;
}

bool ZoomViewPanel::DescribeGelAgain()
{
    if (describedGroup_ < 0)
        return false;
    Gel* gel = experiment_.FindGel(describedGroup_, describedGel_);
    DescribeGel(gel);  // a gel that went leaves the line empty
    return gel != nullptr;
}

wxSize ZoomViewPanel::GetMinSize() const
{
    wxSize minimum = wxPanel::GetMinSize();
    minimum.y = std::max(minimum.y, SmallestHeight(*this));
    return minimum;
}

void ZoomViewPanel::OnViewClicked(ImageView& view, wxMouseEvent& event)
{
    if (auto* gelView = dynamic_cast<GelView*>(&view))
        grid_->OnComponentClicked(*gelView, event);
}

bool ZoomViewPanel::Has3DViewOnShownPage() const
{
    if (!grid_)
        return false;
    const int page = notebook_->GetSelection();
    if (page == kTabPage) {
        for (int i = 0; i < static_cast<int>(book_->GetPageCount()); ++i) {
            if (GelView* view = book_->GetView(i); view && view->Is3DShown())
                return true;
        }
    } else if (page == kGridPage) {
        for (int i = 0; i < grid_->GetCount(); ++i) {
            if (GelView* view = grid_->GetView(i); view && view->Is3DShown())
                return true;
        }
    }
    return false;
}

void ZoomViewPanel::UpdateExaggerationControls()
{
    if (!slider_)
        return;
    const int page = notebook_->GetSelection();
    const bool show = (page == kGridPage || page == kTabPage) && Has3DViewOnShownPage();
    label_->Show(show);
    slider_->Show(show);
}

void ZoomViewPanel::ShowExaggeration()
{
    if (slider_)
        slider_->SetValue(PositionOfExaggeration(viewSet_.GetExaggeration()));
}

void ZoomViewPanel::OnExaggerationSlider(wxScrollEvent& event)
{
    if (event.GetEventObject() != slider_)
        return;
    viewSet_.SetExaggeration(static_cast<float>(ExaggerationOfPosition(slider_->GetValue())));
    viewSet_.RedrawAll();
}

void ZoomViewPanel::OnColumnsChoice(wxCommandEvent&)
{
    if (grid_)
        grid_->SetColumns(columns_->GetSelection());
}

void ZoomViewPanel::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != notebook_ || !grid_)
        return;
    const int page = notebook_->GetSelection();
    columns_->Show(page == kGridPage);
    if (page == kGridPage) {
        grid_->SetFocus();
    } else if (page == kTabPage && book_->GetSelection() != wxNOT_FOUND) {
        book_->GetPage(static_cast<size_t>(book_->GetSelection()))->SetFocus();
    }
    UpdateExaggerationControls();
}

void ZoomViewPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const int width = GetClientSize().x;
    const wxSize choice = columns_->GetSize();
    columns_->Move(width - choice.x - 10, 0);
    const wxSize label = label_->GetSize();
    const wxSize slider = slider_->GetSize();
    label_->Move((width - label.x - slider.x - 4) / 2, 1);
    slider_->Move(label_->GetPosition().x + label.x + 3, 0);
}

void ZoomViewPanel::OnComponentsChanged(wxCommandEvent& event)
{
    event.Skip();
    UpdateExaggerationControls();
    if (!grid_ || grid_->GetCount() + static_cast<int>(book_->GetPageCount()) > 0)
        return;
    // The last view went: the "Grid" and "Tab" pages go with it, once the
    // container that reported it has returned.
    CallAfter([this] {
        if (grid_ && grid_->GetCount() + static_cast<int>(book_->GetPageCount()) == 0)
            DestroyViewPages();
    });
}
