#pragma once

#include "compare/RegulationFactorsPanel.h"
#include "model/results/AnalysisSetCommandStates.h"

#include <array>
#include <memory>
#include <string>

#include <wx/menu.h>
#include <wx/minifram.h>
#include <wx/splitter.h>

class AnalysisSet;
class AnalysisSetGrid;
class AnalysisSetList;
class AnalysisSetTreeCtrl;
class Experiment;
class GelViewSet;
class RangeConditionGrid;
class SpotChangeListener;
class wxArrayString;
class wxNotebook;
class wxBookCtrlEvent;
class wxPanel;
class wxTreeEvent;

// The splitter of the analysis-sets window; a double click on the sash
// turns it between side by side (sash at 200) and one above the other (sash
// at 100).
class AnalysisSetSplitter : public wxSplitterWindow {
public:
    explicit AnalysisSetSplitter(wxWindow* parent);
    void OnDoubleClickSash(int x, int y) override;
    void ChangeOrientation();
};

// AnalysisSetFrame: the "Analysis Sets" tool window of one experiment window
// (id 13568, at most one per experiment window): the tree of the sets with
// their conditions, operations and hand-made members on the left, a
// notebook with the set grid and the condition grid of the selected set on
// the right, and the menus and popups of every edit. New sets, deletions,
// member changes, publishing and imports are stored at once; the edits of
// existing sets are stored for every set when the window closes. The
// window's place, size, split and sash are remembered for the next window
// while the program runs. A read-only experiment gets no window (the
// opener checks) and an open one ignores commands.
class AnalysisSetFrame : public wxMiniFrame, public SetGridRefresher {
public:
    static constexpr int kWindowId = 13568;

    // The remembered geometry: left and top -1 until the first close (the
    // window then opens at the main window + (30, 110)).
    struct Geometry {
        wxPoint position{-1, -1};
        wxSize size{675, 300};
        bool vertical = true;
        int sash = 200;
    };
    static Geometry& RememberedGeometry();
    // What a closing window leaves for the next: its place and size, the
    // tree's width as the sash (at least 64), a width of at least 64 that
    // grows by 64 when the sash would leave less than 64 for the grids, a
    // height of at least 64, no negative coordinate; a horizontal split
    // keeps the tree's height as its sash.
    static Geometry GeometryAfterClose(wxPoint position, wxSize size, wxSize tree, bool horizontal);
    // The window of that list (one per experiment window), or null.
    static AnalysisSetFrame* FindFor(const AnalysisSetList& list);

    // `parent` is the experiment window; the listener (told when members
    // change) and the view set (redrawn) may be null.
    AnalysisSetFrame(wxWindow* parent, AnalysisSetList& list, SpotChangeListener* listener, GelViewSet* viewSet);
    ~AnalysisSetFrame() override;

    AnalysisSetList& List() const { return list_; }
    AnalysisSetTreeCtrl& Tree() const { return *tree_; }
    AnalysisSetGrid& SetGrid() const { return *setGrid_; }
    RangeConditionGrid& ConditionGrid() const { return *conditionGrid_; }
    wxNotebook& Notebook() const { return *notebook_; }
    AnalysisSetSplitter& Splitter() const { return *splitter_; }
    const analysis_set_commands::States& CommandStates() const { return states_; }
    bool IsPresent(int id) const;
    bool HasConditionsSelected() const { return setWithConditions_; }

    // With reset: page 0, the tree filled again (loading the sets with
    // `load`), the condition grid emptied; else only the set items
    // relabelled. Both refresh the set grid.
    void RefreshSets(bool load, bool reset);
    void RefreshSets(bool reset) override { RefreshSets(false, reset); }
    // Every set's members again; tells the listener, ends the highlight of
    // changed members and redraws the views.
    void UpdateAllMembership();
    // Marks the set's members (nothing for an operation lacking an operand)
    // and redraws the views; with `highlight` they draw the members among
    // all other spots (the view set's show-unmarked flag) until the next
    // UpdateAllMembership. Adding and removing spots highlight.
    void UpdateSetMembership(AnalysisSet& set, bool highlight);
    // The views show the members of a changed set among all spots.
    bool IsHighlighting() const;
    void SetConditionPageTitle(const wxString& text);
    // The Delete key of the tree: Delete when it is enabled.
    void DeleteByKey();
    // What a selection change does (run by the tree after its own changes).
    void ProcessSelectionChange();
    void RefreshGrids();
    void UpdateCommandStates();
    // Runs a menu command as the menus and popups do.
    void RunCommand(int id);
    // The operand choice for the selected operand item.
    void ChooseOperand();
    // The popup menu of the single selected item (the tree's right click),
    // owned by the caller; null when the item has none.
    std::unique_ptr<wxMenu> BuildPopup();

private:
    // "Select Analysis Set": the position of the name picked, -1 when none.
    int PickOperand(const wxArrayString& names);
    void BuildMenus();
    void ApplyCommandStates();
    void Append(wxMenu* menu, int id, const wxString& label, wxItemKind kind = wxITEM_NORMAL);
    bool IsReadOnly() const;
    Experiment* GetExperiment() const;

    void OnClose(wxCloseEvent& event);
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnTreeItemRightClick(wxTreeEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnFocus(wxFocusEvent& event);

    void NewSetOperation(int32_t operation);
    void ModifySetOperation(int32_t operation);
    void ChangeMembers(int id);
    void ExportSelected();

    AnalysisSetList& list_;
    SpotChangeListener* listener_;
    GelViewSet* viewSet_;
    AnalysisSetSplitter* splitter_ = nullptr;
    wxPanel* leftPanel_ = nullptr;
    wxPanel* rightPanel_ = nullptr;
    AnalysisSetTreeCtrl* tree_ = nullptr;
    wxNotebook* notebook_ = nullptr;
    AnalysisSetGrid* setGrid_ = nullptr;
    RangeConditionGrid* conditionGrid_ = nullptr;
    analysis_set_commands::States states_;
    std::array<bool, analysis_set_commands::kCount> present_{};
    bool closing_ = false;
    bool setWithConditions_ = false;
};
