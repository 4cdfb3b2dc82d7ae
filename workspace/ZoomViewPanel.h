#pragma once

#include "viewer/GelViewHost.h"

#include <vector>

#include <wx/bookctrl.h>
#include <wx/panel.h>

class Core;
class Experiment;
class ExperimentPanel;
class Gel;
class wxChoice;
class wxNotebook;
class wxSlider;
class wxSplitterWindow;
class wxStaticText;

// ZoomViewPanel: the "Experiment" page of the experiment window: an inner
// notebook whose "Overview" page is the experiment panel with the group and
// gel panels, and, while gels are taken into the zoom view, a "Grid" of gel
// views and a "Tab" book with one gel view per page. Above the tabs sit the
// grid's column choice ("Grid" page only) and the 3-D exaggeration slider
// (only while a 3-D view is open on the shown page).
class ZoomViewPanel : public wxPanel, public GelViewHost {
public:
    ZoomViewPanel(wxWindow* parent, wxWindowID id, Experiment& experiment, long style);
    ~ZoomViewPanel() override;

    ExperimentPanel& GetExperimentPanel() const { return *overview_; }
    wxNotebook& GetInnerNotebook() const { return *notebook_; }
    wxChoice& GetColumnChoice() const { return *columns_; }
    wxSlider& GetExaggerationSlider() const { return *slider_; }
    wxStaticText& GetExaggerationLabel() const { return *label_; }

    // Selects page n of the inner notebook when it has more than n pages.
    void SelectNotebookPage(int n);
    // Appends the gel of every grid view, in grid order.
    void CollectGels(std::vector<Gel*>& gels) const;
    bool IsExperimentPanelShown() const;

    // The exaggeration the slider shows and sets.
    double GetExaggeration() const { return exaggeration_; }
    void SetExaggeration(double factor);

    // GelViewHost
    void SetStatusText(const wxString& text) override;
    void OnViewClicked(ImageView& view, wxMouseEvent& event) override;
    void UpdateExaggerationControls() override;
    void ShowExaggeration() override;

private:
    void OnColumnsChoice(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnExaggerationSlider(wxScrollEvent& event);
    void OnComponentsChanged(wxCommandEvent& event);
    // True when a 3-D view is open on the shown page.
    bool Has3DViewOnShownPage() const;

    Core* core_;
    Experiment& experiment_;
    wxSplitterWindow* splitter_ = nullptr;
    wxNotebook* notebook_ = nullptr;
    ExperimentPanel* overview_ = nullptr;
    wxChoice* columns_ = nullptr;
    wxStaticText* label_ = nullptr;
    wxSlider* slider_ = nullptr;
    double exaggeration_ = 1.0;
};
