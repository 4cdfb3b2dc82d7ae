#include "workspace/ZoomViewPanel.h"

#include "core/base/Core.h"
#include "core/experiment/Experiment.h"
#include "gui/widgets/SelectableContainer.h"
#include "workspace/ExaggerationScale.h"
#include "workspace/ExperimentPanel.h"

#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

namespace {

constexpr int kOverviewPage = 0;
constexpr int kGridPage = 1;
constexpr int kTabPage = 2;

const wxString kColumnChoices[] = {"Fit on page", "1 column",  "2 columns", "3 columns", "4 columns",
                                   "5 columns",   "6 columns", "7 columns", "8 columns", "9 columns"};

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
    // The panel is a page of the experiment window's notebook, which shows
    // and hides it: a page hidden here would make GTK select another page.
}

ZoomViewPanel::~ZoomViewPanel() = default;

void ZoomViewPanel::SelectNotebookPage(int n)
{
    if (n >= 0 && static_cast<int>(notebook_->GetPageCount()) > n)
        notebook_->SetSelection(static_cast<size_t>(n));
}

void ZoomViewPanel::CollectGels(std::vector<Gel*>&) const {}

bool ZoomViewPanel::IsExperimentPanelShown() const
{
    return notebook_->GetSelection() == kOverviewPage;
}

void ZoomViewPanel::SetExaggeration(double factor)
{
    exaggeration_ = factor;
    ShowExaggeration();
}

void ZoomViewPanel::SetStatusText(const wxString& text)
{
    if (core_)
        core_->SetStatusText(text.utf8_string());
}

void ZoomViewPanel::OnViewClicked(ImageView&, wxMouseEvent&) {}

bool ZoomViewPanel::Has3DViewOnShownPage() const { return false; }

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
        slider_->SetValue(PositionOfExaggeration(exaggeration_));
}

void ZoomViewPanel::OnExaggerationSlider(wxScrollEvent& event)
{
    if (event.GetEventObject() != slider_)
        return;
    exaggeration_ = ExaggerationOfPosition(slider_->GetValue());
}

void ZoomViewPanel::OnColumnsChoice(wxCommandEvent&) {}

void ZoomViewPanel::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != notebook_)
        return;
    columns_->Show(notebook_->GetSelection() == kGridPage);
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

void ZoomViewPanel::OnComponentsChanged(wxCommandEvent& event) { event.Skip(); }
