#pragma once

#include <wx/minifram.h>

class AnalysisSet;
class AnalysisSetList;
class GelViewSet;
class RegulationFactorsPanel;
class SetGridRefresher;
class SpotChangeListener;

// RegulationFactorsFrame ("Regulation Factors Dialog"): the floating tool
// window around the regulation factors panel. It reopens where it was last
// closed while the program runs (starting at (100, 40), 600 x 200, which is
// also its minimum size). While it is open the analysis-set list ignores
// reference-group edits, because the classes it shows are computed against
// the references as they were when it opened.
class RegulationFactorsFrame : public wxMiniFrame {
public:
    static constexpr int kWindowId = 13567;

    RegulationFactorsFrame(wxWindow* parent, int id, AnalysisSetList& list, SpotChangeListener* listener,
                           GelViewSet* viewSet);
    ~RegulationFactorsFrame() override;

    // The open window, or null.
    static RegulationFactorsFrame* Current() { return current_; }
    // The window of the experiment window `owner` (at most one each), or
    // null when it has none or its window is closing.
    static RegulationFactorsFrame* FindIn(const wxWindow& owner);

    RegulationFactorsPanel& Panel() const { return *panel_; }
    AnalysisSetList& List() const { return list_; }
    void SetSetGridRefresher(SetGridRefresher* refresher);

    // Takes the classes' colours from the sets and refreshes everything
    // that shows them.
    void ApplyToViews();
    // The bar again from the sets (after the sets changed elsewhere).
    void UpdateColourBar();
    void SelectSeparatorForSet(const AnalysisSet& set);

private:
    void OnClose(wxCloseEvent& event);

    AnalysisSetList& list_;
    SpotChangeListener* listener_;
    GelViewSet* viewSet_;
    RegulationFactorsPanel* panel_ = nullptr;
    static RegulationFactorsFrame* current_;
};
