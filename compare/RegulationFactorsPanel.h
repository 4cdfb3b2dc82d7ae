#pragma once

#include "compare/ColourBarListener.h"
#include "compare/RegulationFactorScale.h"

#include <cstdint>
#include <vector>

#include <wx/panel.h>

class AnalysisSetList;
class ColourBarCtrl;
class ColourPickerPanel;
class GelViewSet;
class SpotChangeListener;
class wxFocusEvent;
class wxTextCtrl;

// What the regulation factors window tells the analysis-set window after a
// change: refresh its grid of sets (with `reset`, from its first page).
class SetGridRefresher {
public:
    virtual ~SetGridRefresher() = default;
    virtual void RefreshSets(bool reset) = 0;
};

// RegulationFactorsPanel: the regulation classes (the automatic factor sets
// of the analysis-set list) as a flat colour bar on a logarithmic factor
// scale, with a colour picker and the fields of the scale's limits and of
// the selected separator. Inserting, removing and moving a separator run
// the journaled factor-limit operations; colour changes are stored in the
// sets; every change recomputes the members and refreshes the charts and
// the gel views.
class RegulationFactorsPanel : public wxPanel, public ColourBarListener {
public:
    static constexpr int kLowerField = 1;
    static constexpr int kUpperField = 2;
    static constexpr int kSeparatorField = 3;

    // `frameSize` sizes the picker and the bar; the list, the listener and
    // the view set are borrowed (listener and view set may be null).
    RegulationFactorsPanel(wxWindow* parent, const wxSize& frameSize, AnalysisSetList& list,
                           SpotChangeListener* listener, GelViewSet* viewSet);

    // The bar's separators from the automatic factor sets (a single hatched
    // class without any).
    void BuildSeparators();
    // Each class in its set's colour, hatched when the set has none; the
    // first call shows and colours every set.
    void SyncColoursFromSets();
    // Selects the separator where the set starts (not the bar's ends).
    void SelectSeparatorOfSet(int32_t setId);
    void SetSetGridRefresher(SetGridRefresher* refresher) { setGrid_ = refresher; }

    ColourBarCtrl& Bar() const { return *bar_; }
    ColourPickerPanel& Picker() const { return *picker_; }
    wxTextCtrl& Field(int id) const;
    // The scale as the bar now stands: its width is the last separator's
    // position.
    RegulationFactorScale Scale() const;
    int SelectedIndex() const { return selectedIndex_; }

    // ColourBarListener
    void SeparatorInserted(ColourSeparatorList& separators, int index) override;
    void SeparatorRemoved(ColourSeparatorList& separators, int index) override;
    void SeparatorMoved(ColourSeparatorList& separators, int index) override;
    void ColoursChanged(ColourSeparatorList& separators) override;
    void SegmentSelected(ColourSeparator* left, ColourSeparator* right, bool leftSide) override;
    void SeparatorSelected(ColourSeparator* separator, int index) override;
    void DragEnded(ColourSeparator* separator) override;

    // Enter (or leaving the field) in field 1, 2 or 3.
    void ApplyField(int id);

private:
    // The bar's classes take their sets' colours (hatched without one).
    void PaintClassesFromSets();
    // threshold(i) of every inner separator.
    std::vector<double> Boundaries() const;
    double Threshold(int index) const;
    int IndexOf(const ColourSeparator* separator) const;
    void ResetField(int id, double value, const char* message);
    void OnTextEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    AnalysisSetList& list_;
    SpotChangeListener* listener_;
    GelViewSet* viewSet_;
    SetGridRefresher* setGrid_ = nullptr;
    ColourPickerPanel* picker_ = nullptr;
    ColourBarCtrl* bar_ = nullptr;
    wxTextCtrl* lowerField_ = nullptr;
    wxTextCtrl* upperField_ = nullptr;
    wxTextCtrl* separatorField_ = nullptr;
    double lower_ = 0.001;
    double upper_ = 1000.0;
    int barWidth_ = 376;
    ColourSeparator* selected_ = nullptr;
    int selectedIndex_ = -1;
    ColourSeparator* selectedClass_ = nullptr;
    bool firstSync_ = true;
    bool coloursJustInserted_ = false;
    bool resetSetPage_ = true;
    // A drag reports every step; a click on a separator reports only its
    // end, which must not move the boundary.
    bool movedDuringDrag_ = false;
    bool applyingField_ = false;
};
