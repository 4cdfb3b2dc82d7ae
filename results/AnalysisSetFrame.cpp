/*
 * Runs the window in which analysis sets are edited: a splitter holds the tree on one side and a
 * notebook with a set grid and a condition grid on the other. A new tree selection drives both
 * grids, the page titles and the command states. Menu commands and the delete key meet in
 * RunCommand, which works on the sets through the tree or OperationManager, then updates spot
 * membership, the views and the command states. setWithConditions_ decides whether page 1 may be
 * opened. Closing passes the sets to OperationManager, unless read-only, and keeps the geometry
 * for the next window.
 */
#include "results/AnalysisSetFrame.h"

#include "compare/RegulationFactorsFrame.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/operation/OperationManager.h"
#include "gui/CommandIds.h"
#include "gui/DataToolWindowRegistry.h"
#include "gui/WindowHelpers.h"
#include "gui/FirstLayout.h"
#include "gui/SmallestHeight.h"
#include "gui/MessageBox.h"
#include "gui/ScreenPlacement.h"
#include "results/AnalysisSetGrid.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "results/ImportAnalysisSetDialog.h"
#include "results/RangeConditionGrid.h"
#include "model/results/AnalysisSetList.h"
#include "viewer/GelViewSet.h"
#include "viewer/SpotChangeListener.h"

#include <algorithm>

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace c = analysis_set_commands;
using Kind = c::ItemKind;

namespace {

const char* const kNoSetTitle = "Range Conditions: No Analysis Set selected";

// The menu command of each operator in "Modify Set Operation".
int ModifyCommandOf(int32_t operation)
{
    // The menus label kDifference "Exclusive OR". Any other value gives 0, which callers take as
    // no radio item to check.
    switch (operation) {
    case AnalysisSet::kIntersection: return c::kModifyAnd;
    case AnalysisSet::kUnion: return c::kModifyOr;
    case AnalysisSet::kDifference: return c::kModifyXor;
    default: return 0;
    }
}

}  // namespace

// ---- Splitter -----------------------------------------------------------------------------

AnalysisSetSplitter::AnalysisSetSplitter(wxWindow* parent)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitterWindow")
{
    // A minimum above 0 keeps the user from dragging the sash until a pane disappears.
    SetMinimumPaneSize(20);
}

// Replaces the base class's double-click handling, which can remove a pane, with a flip between
// side by side and stacked.
void AnalysisSetSplitter::OnDoubleClickSash(int, int) { ChangeOrientation(); }

void AnalysisSetSplitter::ChangeOrientation()
{
    wxWindow* first = GetWindow1();
    wxWindow* second = GetWindow2();
    if (first == nullptr || second == nullptr)
        return;
    // The mode and both window pointers are read before Unsplit, because afterwards the splitter
    // no longer holds the second window.
    const bool horizontal = GetSplitMode() == wxSPLIT_HORIZONTAL;
    Unsplit();
    // Unsplit hides the pane it removes, so both are shown again before the new split.
    // wxSPLIT_HORIZONTAL means one pane above the other; it turns into side by side with the sash
    // at 200, and the reverse puts the sash at 100.
    first->Show();
    second->Show();
    if (horizontal)
        SplitVertically(first, second, 200);
    else
        SplitHorizontally(first, second, 100);
}

// ---- Frame --------------------------------------------------------------------------------

AnalysisSetFrame::Geometry& AnalysisSetFrame::RememberedGeometry()
{
    // One instance for the whole process, shared by all frames: OnClose writes it and the next
    // constructor reads it. Nothing here stores it beyond the run of the program.
    static Geometry geometry;
    return geometry;
}

AnalysisSetFrame::Geometry AnalysisSetFrame::GeometryAfterClose(wxPoint position, wxSize size, wxSize tree,
                                                                bool horizontal)
{
    Geometry geometry;
    // Negative coordinates become 0, so a stored position can never hold the -1 that the
    // constructor reads as "no position yet".
    geometry.position = wxPoint(std::max(position.x, 0), std::max(position.y, 0));
    geometry.size = size;
    // Side by side, the sash is the tree's width. With a tree 200 wide in a window 250 wide, 200 +
    // 64 = 264 exceeds 250, so the stored width becomes 314; in a window 300 wide it stays 300.
    geometry.sash = std::max(tree.GetWidth(), 64);
    geometry.size.SetWidth(std::max(geometry.size.GetWidth(), 64));
    // Grown by 64, not set to sash + 64: the grids keep a little room. One
    // above the other the tree is as wide as the window, which would grow
    // the window at every close; its sash is the height instead.
    if (!horizontal && geometry.sash + 64 > geometry.size.GetWidth())
        geometry.size.SetWidth(geometry.size.GetWidth() + 64);
    geometry.size.SetHeight(std::max(geometry.size.GetHeight(), 64));
    geometry.vertical = !horizontal;
    // Stacked, the tree's height replaces the width taken above: a tree of 500 by 100 gives a sash
    // of 100 and leaves the window width alone.
    if (horizontal)
        geometry.sash = tree.GetHeight();
    return geometry;
}

AnalysisSetFrame* AnalysisSetFrame::FindFor(const AnalysisSetList& list)
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* frame = dynamic_cast<AnalysisSetFrame*>(window);
        // Lists are matched by address, not by content. A frame that is closing is passed over
        // because wxWidgets deletes top-level windows with a delay, so it can still be in
        // wxTopLevelWindows after OnClose; the caller must not be handed a window about to vanish.
        if (frame != nullptr && &frame->List() == &list && !frame->closing_ && !frame->IsBeingDeleted())
            return frame;
    }
    return nullptr;
}

AnalysisSetFrame::AnalysisSetFrame(wxWindow* parent, AnalysisSetList& list, SpotChangeListener* listener,
                                   GelViewSet* viewSet)
    : wxMiniFrame(parent, kWindowId, "Analysis Sets", wxDefaultPosition, RememberedGeometry().size,
                  wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT |
                      wxTINY_CAPTION,
                  "frame"),
      list_(list),
      listener_(listener),
      viewSet_(viewSet)
{
    const Geometry& geometry = RememberedGeometry();
    wxPoint position = geometry.position;
    // A -1 in either coordinate means that no position is remembered. The frame then goes 30 right
    // of and 110 below the main window's corner: a main window at (100, 50) gives (130, 160).
    // Without a main window the offset counts from (0, 0).
    if (position.x == -1 || position.y == -1) {
        // The experiment window's parent is the main window.
        const wxWindow* main = parent != nullptr && parent->GetParent() != nullptr
                                   ? wxGetTopLevelParent(parent->GetParent())
                                   : wxGetTopLevelParent(parent);
        position = (main != nullptr ? main->GetPosition() : wxPoint(0, 0)) + wxPoint(30, 110);
    }
    // A remembered or derived place may lie off the screen (another screen
    // size, a main window near an edge).
    MoveOnScreen(*this, position);
    DataToolWindowRegistry::Add(this);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    splitter_ = new AnalysisSetSplitter(this);
    sizer->Add(splitter_, 1, wxEXPAND);
    leftPanel_ = new wxPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    rightPanel_ = new wxPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");

    tree_ = new AnalysisSetTreeCtrl(leftPanel_, list_, this);
    tree_->SetInactiveColour(wxColour("grey"));
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    leftSizer->Add(tree_, 1, wxEXPAND);
    leftPanel_->SetSizer(leftSizer);

    notebook_ = new wxNotebook(rightPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    setGrid_ = new AnalysisSetGrid(notebook_, list_, this);
    conditionGrid_ = new RangeConditionGrid(notebook_, list_);
    setGrid_->SetTree(tree_);
    conditionGrid_->SetTree(tree_);
    // The page order is fixed: the selection code and the veto in OnPageChanging address the set
    // grid as page 0 and the condition grid as page 1 by number.
    notebook_->AddPage(setGrid_, "Analysis-Sets", true);
    notebook_->AddPage(conditionGrid_, "Range Conditions : No AnalysisSet selected", false);
    auto* rightSizer = new wxBoxSizer(wxVERTICAL);
    rightSizer->Add(notebook_, 1, wxEXPAND);
    rightPanel_->SetSizer(rightSizer);

    if (geometry.vertical)
        splitter_->SplitVertically(leftPanel_, rightPanel_, geometry.sash);
    else
        splitter_->SplitHorizontally(leftPanel_, rightPanel_, geometry.sash);
    SetSizer(sizer);

    Bind(wxEVT_CLOSE_WINDOW, &AnalysisSetFrame::OnClose, this);
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &AnalysisSetFrame::OnPageChanging, this);
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &AnalysisSetFrame::OnPageChanged, this);
    tree_->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &AnalysisSetFrame::OnTreeItemRightClick, this);
    tree_->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &AnalysisSetFrame::OnBeginLabelEdit, this);
    tree_->Bind(wxEVT_TREE_END_LABEL_EDIT, &AnalysisSetFrame::OnEndLabelEdit, this);
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, &AnalysisSetFrame::OnTreeSelChanged, this);
    // One handler serves the whole id range from kFirst to kFirst + kCount - 1, so a new command
    // works only with an id inside it.
    Bind(wxEVT_MENU, &AnalysisSetFrame::OnCommand, this, c::kFirst, c::kFirst + c::kCount - 1);
    Bind(wxEVT_SET_FOCUS, &AnalysisSetFrame::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &AnalysisSetFrame::OnFocus, this);
    // Nothing of the frame's own background shows; erasing it only flickers.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});

    // The order matters: UpdateCommandStates reads the tree's selection and needs a menu bar to
    // apply its result to, since ApplyCommandStates returns early without one.
    BuildMenus();
    tree_->Fill(true);
    UpdateCommandStates();
    // The notebook and its grids get the room of the window's size before
    // GTK first allocates them, not the default size of a new window.
    LayOutAtSize(*this, GetSize());
}

AnalysisSetFrame::~AnalysisSetFrame()
{
    // Repeats what OnClose does, for a frame destroyed without a close event. The regulation
    // factors window may still be open, and it must not keep a refresher meant for a frame that is
    // gone.
    if (RegulationFactorsFrame* regulation = RegulationFactorsFrame::Current())
        regulation->SetSetGridRefresher(nullptr);
}

Experiment* AnalysisSetFrame::GetExperiment() const { return list_.Sets().GetExperiment(); }

bool AnalysisSetFrame::IsReadOnly() const
{
    // A list without an experiment counts as editable. RunCommand, the selection handling, label
    // editing, the popup and the saving in OnClose all depend on this answer.
    const Experiment* experiment = GetExperiment();
    return experiment != nullptr && experiment->IsReadOnly();
}

bool AnalysisSetFrame::IsPresent(int id) const
{
    // The range test comes first so that a foreign id never indexes the array. The slot is the
    // distance from kFirst: kFirst + 3 is slot 3.
    return id >= c::kFirst && id < c::kFirst + c::kCount && present_[static_cast<std::size_t>(id - c::kFirst)];
}

// ---- Menus ----------------------------------------------------------------------------------

void AnalysisSetFrame::Append(wxMenu* menu, int id, const wxString& label, wxItemKind kind)
{
    menu->Append(id, label, wxEmptyString, kind);
    // present_ records which commands the menu bar offers. ApplyCommandStates and DeleteByKey
    // ignore a command whose slot is false, so an item added to the bar without this method has to
    // set its slot itself, as BuildMenus does for its two submenus.
    if (id >= c::kFirst && id < c::kFirst + c::kCount)
        present_[static_cast<std::size_t>(id - c::kFirst)] = true;
}

void AnalysisSetFrame::BuildMenus()
{
    // Both tables start afresh, so building the menus again leaves no marks or states from the
    // earlier bar.
    present_.fill(false);
    states_ = c::States{};
    auto* newMenu = new wxMenu;
    Append(newMenu, c::kNewSet, "Analysis Set");
    Append(newMenu, c::kNewCondition, "Range Condition");
    auto* newOperation = new wxMenu;
    Append(newOperation, c::kNewAnd, "AND");
    Append(newOperation, c::kNewOr, "OR");
    Append(newOperation, c::kNewXor, "Exclusive OR");
    newMenu->Append(c::kNewSetOperationMenu, "Set Operation", newOperation);
    present_[c::kNewSetOperationMenu - c::kFirst] = true;

    auto* editMenu = new wxMenu;
    Append(editMenu, c::kDelete, "Delete");
    Append(editMenu, c::kCopy, "Copy");
    Append(editMenu, c::kPaste, "Paste");
    Append(editMenu, c::kRename, "Rename");
    editMenu->AppendSeparator();
    auto* modify = new wxMenu;
    // Consecutive radio items form one group in which one item is checked at a time; the separator
    // after them ends the group.
    Append(modify, c::kModifyAnd, "AND", wxITEM_RADIO);
    Append(modify, c::kModifyOr, "OR", wxITEM_RADIO);
    Append(modify, c::kModifyXor, "Exclusive OR", wxITEM_RADIO);
    modify->AppendSeparator();
    Append(modify, c::kChooseOperand, "Select Analysis Set...");
    editMenu->Append(c::kModifySetOperationMenu, "Modify Set Operation", modify);
    present_[c::kModifySetOperationMenu - c::kFirst] = true;
    editMenu->AppendSeparator();
    Append(editMenu, c::kExport, "Export");
    Append(editMenu, c::kImport, "Import...");

    auto* viewMenu = new wxMenu;
    Append(viewMenu, c::kExpand, "Expand");
    Append(viewMenu, c::kCollapse, "Collapse");
    Append(viewMenu, c::kChangeOrientation, "Change Orientation");

    auto* manipulation = new wxMenu;
    Append(manipulation, c::kAddSelectedSpots, "Add selected spots");
    Append(manipulation, c::kAddVisibleSpots, "Add visible spots");
    Append(manipulation, c::kRemoveSelectedSpots, "Remove selected spots");
    Append(manipulation, c::kRemoveVisibleSpots, "Remove visible spots");

    auto* bar = new wxMenuBar;
    bar->Append(newMenu, "&New");
    bar->Append(editMenu, "&Edit");
    bar->Append(viewMenu, "&View");
    bar->Append(manipulation, "&Manipulation");
    // SetMenuBar deletes the earlier bar.
    SetMenuBar(bar);
}

void AnalysisSetFrame::UpdateCommandStates()
{
    // Reduces the tree's state to plain facts, one entry for each selected item, from which
    // Compute derives what is enabled. Tree items and set pointers are not passed on, so a new
    // rule that needs more knowledge needs a new field in ItemFacts or Context.
    c::Context context;
    const Experiment* experiment = GetExperiment();
    context.builtFromOthers = experiment != nullptr && experiment->IsBuiltFromOthers();
    context.clipboardEmpty = tree_->Clipboard().empty();
    const std::vector<wxTreeItemId> selected = tree_->SelectedItems();
    for (const wxTreeItemId& item : selected) {
        c::ItemFacts facts;
        facts.kind = tree_->KindOf(item);
        // An item without a set, such as the root, keeps the default facts.
        if (const AnalysisSet* set = tree_->SetOf(item)) {
            facts.setFlags = set->Flags();
            facts.conditionCount = set->FilterCount();
            facts.operation = set->Operation();
            // Operand id 0 means that no set has been chosen yet, so an operation is complete only
            // when both ids are nonzero.
            facts.bothOperands = set->Operand1() != 0 && set->Operand2() != 0;
        }
        facts.expandable = tree_->ItemHasChildren(item);
        facts.expanded = facts.expandable && tree_->IsExpanded(item);
        context.selection.push_back(facts);
    }
    if (selected.size() == 1 && tree_->KindOf(selected.front()) == Kind::Operand)
        tree_->MarkDependents(tree_->SetOf(selected.front()));
    // The previous states are an input as well as the target, so Compute sees what was in force
    // before this selection.
    states_ = c::Compute(states_, context);
    ApplyCommandStates();
}

void AnalysisSetFrame::ApplyCommandStates()
{
    wxMenuBar* bar = GetMenuBar();
    if (bar == nullptr)
        return;
    for (int id = c::kFirst; id < c::kFirst + c::kCount; ++id) {
        // Both tests are needed: wxMenuBar::Enable expects an id that is in the bar, while ids
        // used only in the popup, such as kManipulationMenu, fall in the same range.
        if (IsPresent(id) && bar->FindItem(id) != nullptr)
            bar->Enable(id, states_.IsEnabled(id));
    }
    // With no operator to show, the radio group keeps its last check mark, because a group cannot
    // be cleared by checking nothing.
    if (const int checked = ModifyCommandOf(states_.checkedOperator); checked != 0)
        bar->Check(checked, true);
    // Top-level menus are counted from 0 in the order BuildMenus appends them: New, Edit, View,
    // Manipulation. Inserting a menu before the last one requires changing this 3.
    bar->EnableTop(3, states_.manipulation);
}

// ---- Refreshing -----------------------------------------------------------------------------

void AnalysisSetFrame::RefreshSets(bool load, bool reset)
{
    // A reset refills the tree, so items and selection held before are void; the condition page is
    // therefore emptied and page 0 brought forward. Without a reset only the labels are renewed
    // and load has no effect. ChangeSelection, unlike SetSelection, sends no page events, so the
    // veto logic does not run.
    if (reset) {
        notebook_->ChangeSelection(0);
        setWithConditions_ = false;
        notebook_->SetPageText(1, kNoSetTitle);
        rightPanel_->Refresh();
        tree_->Fill(load);
        conditionGrid_->ShowSet(nullptr);
    } else {
        tree_->RelabelSets();
    }
    setGrid_->RefreshFromList();
}

void AnalysisSetFrame::RefreshGrids()
{
    setGrid_->RefreshFromList();
    conditionGrid_->RefreshFromSet();
}

void AnalysisSetFrame::UpdateAllMembership()
{
    // Membership is brought up to date first, because the charts and views are redrawn from it
    // afterwards. Switching off the unmarked spots also ends a highlight left by
    // UpdateSetMembership. The gel views are redrawn once, through the experiment's view when
    // there is one, otherwise through the view set.
    list_.UpdateMembership(false);
    if (listener_ != nullptr)
        listener_->RefreshCharts();
    if (viewSet_ != nullptr)
        viewSet_->SetShowUnmarkedSpots(false);
    if (Experiment* experiment = GetExperiment(); experiment != nullptr && experiment->View() != nullptr)
        experiment->View()->RefreshGelViews();
    else if (viewSet_ != nullptr)
        viewSet_->RedrawAll();
}

void AnalysisSetFrame::UpdateSetMembership(AnalysisSet& set, bool highlight)
{
    // An operation that lacks an operand has no defined members, so the marks, the charts and any
    // current highlight stay as they are.
    if (set.HasFlag(AnalysisSet::kOperationDecides) && (set.Operand1() == 0 || set.Operand2() == 0))
        return;
    list_.MarkSetMembers(set);
    if (listener_ != nullptr)
        listener_->RefreshCharts();
    if (viewSet_ != nullptr) {
        // The views draw every spot then, the set's members as usual and
        // the others in the pen of unmarked spots, so that the members
        // stand out among all spots of the gel.
        if (highlight)
            viewSet_->SetShowUnmarkedSpots(true);
        viewSet_->RedrawAll();
    }
}

bool AnalysisSetFrame::IsHighlighting() const
{
    // The frame keeps no highlight flag of its own; the view set's drawing mode is the state, so
    // the two cannot disagree. Without a view set there is never a highlight.
    return viewSet_ != nullptr && viewSet_->GetShowUnmarkedSpots();
}

void AnalysisSetFrame::SetConditionPageTitle(const wxString& text)
{
    notebook_->SetPageText(1, text);
    rightPanel_->Refresh();
}

void AnalysisSetFrame::DeleteByKey()
{
    // The key obeys the same enabled state as the menu item, so it cannot delete what the menu
    // would refuse.
    if (IsPresent(c::kDelete) && states_.IsEnabled(c::kDelete))
        RunCommand(c::kDelete);
}

// ---- Selection ------------------------------------------------------------------------------

void AnalysisSetFrame::ProcessSelectionChange()
{
    // While the tree is rebuilding or deleting, selection events arrive for items in transit;
    // acting on them would read items that are about to go.
    if (IsReadOnly() || tree_->IsRebuilding() || tree_->IsDeleting())
        return;
    const std::vector<wxTreeItemId> selected = tree_->SelectedItems();
    // Only a single selected item that belongs to a set fills the condition page. Several items,
    // or one without a set, take the branch that empties it.
    AnalysisSet* set = selected.size() == 1 ? tree_->SetOf(selected.front()) : nullptr;
    if (set != nullptr) {
        const bool condition = tree_->KindOf(selected.front()) == Kind::Condition;
        conditionGrid_->ShowSet(set);
        // The row comes from the condition's index in its tree item; -1 stands for no particular
        // condition.
        conditionGrid_->SelectConditionRow(condition ? tree_->DataOf(selected.front())->index : -1);
        const wxString name = wxString::FromUTF8(set->Name());
        SetConditionPageTitle("Conditions of '" + name + "'");
        for (int row = 0; row < list_.SetCount(); ++row) {
            // The set is found by pointer, and its position in the list serves as its row in the
            // set grid, so both must keep the same order.
            if (list_.SetAt(row) == set) {
                setGrid_->SelectSetRow(row);
                break;
            }
        }
        if (set->FilterCount() > 0) {
            // The flag is set before the page is changed, as both page handlers consult it. A
            // selected condition opens page 1, while the set itself or another of its items shows
            // page 0.
            setWithConditions_ = true;
            notebook_->SetPageText(1, "Range Conditions of '" + name + "'");
            notebook_->ChangeSelection(condition ? 1 : 0);
        } else {
            setWithConditions_ = false;
            notebook_->ChangeSelection(0);
            conditionGrid_->ShowSet(nullptr);
            notebook_->SetPageText(1, "No Range Conditions in '" + name + "'");
        }
        rightPanel_->Refresh();
    } else {
        setWithConditions_ = false;
        notebook_->ChangeSelection(0);
        conditionGrid_->ShowSet(nullptr);
        notebook_->SetPageText(1, kNoSetTitle);
    }
    UpdateCommandStates();
    conditionGrid_->CloseEditor();
}

void AnalysisSetFrame::OnTreeSelChanged(wxTreeEvent&) { ProcessSelectionChange(); }

void AnalysisSetFrame::OnPageChanging(wxBookCtrlEvent& event)
{
    // Leaving page 0 is going to the condition page (there are two).
    if (event.GetSelection() != 0 && !setWithConditions_)
        event.Veto();
}

void AnalysisSetFrame::OnPageChanged(wxBookCtrlEvent& event)
{
    // A change the native notebook made before the veto could stop it.
    if (event.GetSelection() != 0 && !setWithConditions_)
        notebook_->ChangeSelection(0);
}

void AnalysisSetFrame::OnFocus(wxFocusEvent& event)
{
    conditionGrid_->CloseEditor();
    // Skipped so that the default focus handling still runs after the cell editor is closed.
    event.Skip();
}

// ---- Label editing --------------------------------------------------------------------------

void AnalysisSetFrame::OnBeginLabelEdit(wxTreeEvent& event)
{
    const std::vector<wxTreeItemId> selected = tree_->SelectedItems();
    if (selected.empty() || IsReadOnly()) {
        event.Veto();
        return;
    }
    const wxTreeItemId first = selected.front();
    AnalysisSet* set = tree_->SetOf(first);
    const Kind kind = tree_->KindOf(first);
    // Returning without a veto lets the tree open its text editor. Only ordinary sets get that
    // far; for other items the edit request is refused, and for two kinds it serves as a shortcut
    // to another window.
    if (kind == Kind::Set && set != nullptr && !set->HasFlag(AnalysisSet::kAutoFactorSet))
        return;
    event.Veto();
    if (kind == Kind::Set && set != nullptr) {
        // The bands of automatic factor sets are edited in the regulation
        // factors window, which the experiment window opens.
        if (GetParent() != nullptr) {
            wxCommandEvent open(wxEVT_MENU, cmd::kSpotExpressions);
            // ProcessEvent handles the command before it returns, so a window opened by the parent
            // can already be found through Current below.
            GetParent()->GetEventHandler()->ProcessEvent(open);
        }
        if (RegulationFactorsFrame* regulation = RegulationFactorsFrame::Current())
            regulation->SelectSeparatorForSet(*set);
    } else if (kind == Kind::Operand) {
        // Delayed until the tree has finished this event; the choice dialog runs its own event
        // loop, which should not start in the middle of the tree's edit handling.
        CallAfter([this] { ChooseOperand(); });
    }
}

void AnalysisSetFrame::OnEndLabelEdit(wxTreeEvent& event)
{
    AnalysisSet* set = tree_->SetOf(event.GetItem());
    if (event.IsEditCancelled() || tree_->KindOf(event.GetItem()) != Kind::Set || set == nullptr)
        return;
    const wxString label = event.GetLabel();
    // The veto makes the tree restore the former label, so the tree and the set keep the same
    // name.
    if (label.empty()) {
        ShowMessageBox("Invalid name.", "Error", wxOK | wxICON_ERROR, this);
        event.Veto();
        return;
    }
    // Names are held in UTF-8, matching the FromUTF8 calls that display them.
    set->SetName(label.ToStdString(wxConvUTF8));
    RefreshGrids();
    SetConditionPageTitle("Conditions of '" + label + "'");
}

// ---- Popup ----------------------------------------------------------------------------------

std::unique_ptr<wxMenu> AnalysisSetFrame::BuildPopup()
{
    const std::vector<wxTreeItemId> selected = tree_->SelectedItems();
    // A null result means that no popup is shown. The popup covers exactly one item; commands on
    // several items remain available through the menu bar.
    if (IsReadOnly() || selected.size() != 1)
        return nullptr;
    const wxTreeItemId item = selected.front();
    const Kind kind = tree_->KindOf(item);
    AnalysisSet* set = tree_->SetOf(item);
    auto menu = std::make_unique<wxMenu>();
    if (kind == Kind::Root) {
        menu->Append(c::kNewSet, "New Analysis Set");
        return menu;
    }
    if (set == nullptr)
        return nullptr;
    // The flag tests narrow the menu before the kind of item counts: any item of an automatic
    // factor set offers Delete alone, and a set with read-only conditions offers nothing.
    if (set->HasFlag(AnalysisSet::kAutoFactorSet)) {
        menu->Append(c::kDelete, "Delete");
        return menu;
    }
    if (set->HasFlag(AnalysisSetList::kReadOnlyConditions))
        return nullptr;
    const bool exported = set->HasFlag(AnalysisSet::kExported);
    const bool operation = set->HasFlag(AnalysisSet::kOperationDecides);
    switch (kind) {
    case Kind::ManualMembers: menu->Append(c::kDelete, "Delete"); break;
    case Kind::Set: {
        menu->Append(c::kCopy, "Copy");
        menu->Append(c::kDelete, "Delete");
        if (!tree_->Clipboard().empty() && !exported)
            menu->Append(c::kPaste, "Paste");
        if (!operation && !exported)
            menu->Append(c::kNewCondition, "Add Range-Condition");
        // An operation excludes conditions, an existing operation and exported sets, and it needs
        // another set to work on: with one set in the list the submenu is left out, with two it
        // appears.
        if (set->FilterCount() == 0 && !operation && !exported && list_.SetCount() > 1) {
            auto* add = new wxMenu;
            add->Append(c::kNewOr, "OR");
            add->Append(c::kNewAnd, "AND");
            add->Append(c::kNewXor, "Exclusive OR");
            menu->Append(c::kAddSetOperationMenu, "Add Set-Operation", add);
        }
        auto* manipulation = new wxMenu;
        manipulation->Append(c::kAddSelectedSpots, "Add selected spots");
        manipulation->Append(c::kAddVisibleSpots, "Add visible spots");
        manipulation->Append(c::kRemoveVisibleSpots, "Remove visible spots");
        manipulation->Append(c::kRemoveSelectedSpots, "Remove selected spots");
        menu->Append(c::kManipulationMenu, "Manipulation", manipulation);
        menu->Append(c::kExport, "Export");
        break;
    }
    case Kind::Condition:
        menu->Append(c::kCopy, "Copy");
        menu->Append(c::kDelete, "Delete");
        break;
    case Kind::Operation:
        menu->Append(c::kDelete, "Delete");
        menu->AppendSeparator();
        menu->AppendRadioItem(c::kModifyAnd, "AND");
        menu->AppendRadioItem(c::kModifyOr, "OR");
        menu->AppendRadioItem(c::kModifyXor, "Exclusive OR");
        // Marks the operator in force; otherwise the group could show one that the set does not
        // use.
        if (const int checked = ModifyCommandOf(set->Operation()); checked != 0)
            menu->Check(checked, true);
        break;
    case Kind::Operand:
        // Called before the user can choose an operand, as in UpdateCommandStates and
        // ChooseOperand.
        tree_->MarkDependents(set);
        menu->Append(c::kChooseOperand, "Choose Analysis Set...");
        break;
    default: return nullptr;
    }
    return menu;
}

void AnalysisSetFrame::OnTreeItemRightClick(wxTreeEvent& event)
{
    // The unique_ptr owns the menu while it is shown and deletes it, submenus included, when this
    // block ends.
    if (std::unique_ptr<wxMenu> menu = BuildPopup())
        PopupMenuAt(*tree_, *menu, event.GetPoint());
}

// ---- Commands -------------------------------------------------------------------------------

void AnalysisSetFrame::OnCommand(wxCommandEvent& event) { RunCommand(event.GetId()); }

void AnalysisSetFrame::NewSetOperation(int32_t operation)
{
    const std::vector<wxTreeItemId> selected = tree_->SelectedItems();
    if (selected.empty() || tree_->KindOf(selected.front()) != Kind::Set)
        return;
    AnalysisSet* set = tree_->SetOf(selected.front());
    // Both operands start as 0, meaning not chosen. Until ChooseOperand fills them,
    // UpdateSetMembership and ExportSelected skip the set, and OnClose takes its operation flag
    // away.
    set->SetOperation(operation, 0, 0);
    // Swaps the deciding flag from conditions to operation and leaves the other flags untouched.
    set->SetFlags((set->Flags() & ~AnalysisSet::kFiltersDecide) | AnalysisSet::kOperationDecides);
    // The item is rebuilt before it is expanded, so that the new operation is among its children.
    // Its first child is then opened too, which brings the operand entries into view.
    tree_->RebuildItem(selected.front());
    tree_->Expand(selected.front());
    wxTreeItemIdValue cookie;
    const wxTreeItemId child = tree_->GetFirstChild(selected.front(), cookie);
    if (child.IsOk())
        tree_->Expand(child);
}

void AnalysisSetFrame::ModifySetOperation(int32_t operation)
{
    const std::vector<wxTreeItemId> selected = tree_->SelectedItems();
    if (selected.empty())
        return;
    AnalysisSet* set = tree_->SetOf(selected.front());
    if (set == nullptr)
        return;
    // Only the operator changes; passing the present operand ids back keeps the user's choice of
    // sets.
    set->SetOperation(operation, set->Operand1(), set->Operand2());
    tree_->RebuildItem(selected.front());
}

void AnalysisSetFrame::ChangeMembers(int id)
{
    const std::vector<wxTreeItemId> selected = tree_->SelectedItems();
    if (selected.empty())
        return;
    const wxTreeItemId item = selected.front();
    AnalysisSet* set = tree_->SetOf(item);
    if (set == nullptr)
        return;
    wxBusyCursor busy;
    if (AnalysisSetDisplayEntry* entry = set->GetListEntry())
        entry->shown = true;
    // Two flags encode the four commands: kAddVisibleSpots gives add = true and selectedOnly =
    // false, kRemoveSelectedSpots gives false and true.
    const bool add = id == c::kAddSelectedSpots || id == c::kAddVisibleSpots;
    const bool selectedOnly = id == c::kAddSelectedSpots || id == c::kRemoveSelectedSpots;
    // A failed operation has told the user; the view shows what is stored.
    static_cast<void>(OperationManager::AddRemoveAnalysisSetSpots(list_.Sets(), *set, add, selectedOnly));
    // The selection may be an item below the set, such as a condition, but the rebuild has to
    // start at the set's own item.
    const wxTreeItemId setItem = tree_->KindOf(item) == Kind::Set ? item : tree_->FindSetItem(set);
    tree_->RebuildItem(setItem);
    // Turns the highlight on, which RunCommand checks afterwards to decide against a full
    // membership update.
    UpdateSetMembership(*set, true);
    tree_->Expand(setItem);
    setGrid_->RefreshFromList();
}

void AnalysisSetFrame::ExportSelected()
{
    for (const wxTreeItemId& item : tree_->SelectedItems()) {
        AnalysisSet* set = tree_->SetOf(item);
        if (tree_->KindOf(item) != Kind::Set || set == nullptr)
            continue;
        if (set->HasFlag(AnalysisSet::kOperationDecides) && (set->Operand1() == 0 || set->Operand2() == 0))
            continue;
        std::vector<int32_t> superSpots;
        bool excluded = false;
        std::unique_ptr<AnalysisSet> published = list_.PublishToVirtualExperiments(*set, superSpots, excluded);
        // The plain pointer is taken before the move, which leaves published empty. It is used
        // only after a successful export, when the set lives on in the list.
        AnalysisSet* raw = published.get();
        if (!OperationManager::ExportAnalysisSet(list_.Sets(), std::move(published), superSpots, excluded))
            continue;
        // The index takes the exported set to be the last in the list: with five sets after the
        // export it is 4.
        const wxTreeItemId added =
            tree_->AppendItem(tree_->GetRootItem(), wxString::FromUTF8(raw->Name()), -1, -1,
                              new AnalysisSetTreeItemData(Kind::Set, list_.SetCount() - 1, raw));
        tree_->RebuildItem(added);
    }
    setGrid_->RefreshFromList();
}

int AnalysisSetFrame::PickOperand(const wxArrayString& names)
{
    wxSingleChoiceDialog dialog(this, "Pick one of the Analysis Sets below.", "Select Analysis Set", names);
    // The dialog gives its list three rows, with a scroll bar shown always.
    // GTK lays that bar out first as a full scroll bar (before it becomes an
    // overlaid indicator), and three rows give it less than its slider
    // needs: a critical as the dialog opens. The list gets five rows, and
    // never less than its scroll bars need; the dialog is laid out again
    // around it.
    for (wxWindow* child : dialog.GetChildren()) {
        auto* list = dynamic_cast<wxListBox*>(child);
        if (list == nullptr)
            continue;
        // wxWidgets' height of a list row: a line of text and its padding.
        const int fiveRows = 5 * (list->GetCharHeight() + 4);
        // The largest of the three heights wins. With a character height of 16, five rows come to
        // 5 * (16 + 4) = 100, which applies unless the best size or the scroll bars ask for more.
        list->SetMinSize(wxSize(-1, std::max({list->GetBestSize().y, fiveRows, SmallestHeight(*list)})));
    }
    if (wxSizer* sizer = dialog.GetSizer())
        sizer->SetSizeHints(&dialog);
    dialog.Centre(wxBOTH);
    // With no set to offer the list is empty: nothing is selected, and OK
    // picks nothing.
    return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

void AnalysisSetFrame::ChooseOperand()
{
    // Does not test for read-only itself: RunCommand and OnBeginLabelEdit, the two ways in, have
    // already done so. The latter bypasses RunCommand, so the display updates needed for the new
    // operand are made below.
    const std::vector<wxTreeItemId> selected = tree_->SelectedItems();
    if (selected.empty() || tree_->KindOf(selected.front()) != Kind::Operand)
        return;
    const wxTreeItemId item = selected.front();
    AnalysisSet* owner = tree_->SetOf(item);
    tree_->MarkDependents(owner);
    const std::vector<AnalysisSet*> choices = tree_->OperandChoices();
    wxArrayString names;
    for (const AnalysisSet* set : choices)
        names.Add(wxString::FromUTF8(set->Name()));
    const int picked = PickOperand(names);
    // names and choices run in parallel, so the picked index serves for both. The range test
    // covers a cancelled dialog (-1) as well as an empty list.
    if (picked < 0 || picked >= static_cast<int>(choices.size()))
        return;
    AnalysisSet* operand = choices[static_cast<std::size_t>(picked)];
    // The position among the siblings tells which operand is meant: an item with another after it
    // is the first, the last one is the second. The other operand's id is passed back unchanged.
    if (tree_->GetNextSibling(item).IsOk())
        owner->SetOperation(owner->Operation(), operand->Id(), owner->Operand2());
    else
        owner->SetOperation(owner->Operation(), owner->Operand1(), operand->Id());
    if (AnalysisSetDisplayEntry* entry = operand->GetListEntry())
        entry->shown = true;
    UpdateSetMembership(*operand, false);
    tree_->SetItemText(item, wxString::FromUTF8(operand->Name()));
    tree_->SetItemTextColour(item, wxColour("black"));
}

void AnalysisSetFrame::RunCommand(int id)
{
    // The common gate for menu commands and the delete key; the command methods below rely on it
    // and mostly do not ask again.
    if (IsReadOnly())
        return;
    const std::vector<wxTreeItemId> selected = tree_->SelectedItems();
    switch (id) {
    case c::kNewSet:
        tree_->NewSet();
        tree_->Expand(tree_->GetRootItem());
        tree_->UnselectAll();
        {
            // Takes the new set to be the root's last child and makes it the sole selection.
            const wxTreeItemId last = tree_->GetLastChild(tree_->GetRootItem());
            if (last.IsOk())
                tree_->SelectItem(last);
        }
        ProcessSelectionChange();
        setGrid_->RefreshFromList();
        break;
    case c::kPaste:
        for (const wxTreeItemId& item : selected) {
            if (tree_->KindOf(item) != Kind::Set)
                continue;
            // Each copied condition goes into each selected set: two sets and three conditions
            // make six pastes.
            for (const wxTreeItemId& copied : tree_->Clipboard())
                tree_->PasteCondition(item, copied);
            tree_->Expand(item);
        }
        conditionGrid_->RefreshFromSet();
        ProcessSelectionChange();
        Refresh();
        break;
    case c::kNewCondition:
        for (const wxTreeItemId& item : selected) {
            if (tree_->KindOf(item) == Kind::Set)
                tree_->NewCondition(item);
        }
        for (const wxTreeItemId& item : selected)
            tree_->Expand(item);
        conditionGrid_->RefreshFromSet();
        break;
    case c::kNewAnd: NewSetOperation(AnalysisSet::kIntersection); break;
    case c::kNewOr: NewSetOperation(AnalysisSet::kUnion); break;
    case c::kNewXor: NewSetOperation(AnalysisSet::kDifference); break;
    case c::kModifyAnd: ModifySetOperation(AnalysisSet::kIntersection); break;
    case c::kModifyOr: ModifySetOperation(AnalysisSet::kUnion); break;
    case c::kModifyXor: ModifySetOperation(AnalysisSet::kDifference); break;
    case c::kAddSelectedSpots:
    case c::kRemoveSelectedSpots:
    case c::kAddVisibleSpots:
    case c::kRemoveVisibleSpots: ChangeMembers(id); break;
    case c::kDelete: tree_->DeleteSelection(); break;
    case c::kCopy:
        tree_->CopySelection();
        conditionGrid_->RefreshFromSet();
        Refresh();
        break;
    case c::kChooseOperand: ChooseOperand(); break;
    case c::kExpand:
        for (const wxTreeItemId& item : selected)
            tree_->Expand(item);
        break;
    case c::kCollapse:
        for (const wxTreeItemId& item : selected)
            tree_->Collapse(item);
        break;
    case c::kChangeOrientation: splitter_->ChangeOrientation(); break;
    case c::kRename:
        if (!selected.empty())
            tree_->EditLabel(selected.front());
        break;
    case c::kExport: ExportSelected(); break;
    case c::kImport: {
        ImportAnalysisSetDialog dialog(this, list_);
        // Only an import that took place rebuilds the tree, as the reset drops the current
        // selection.
        if (dialog.ImportSelected())
            RefreshSets(false, true);
        break;
    }
    default: break;
    }
    // The members just added or removed stay highlighted until the next
    // command: a full refresh here would take the highlight away before
    // anyone saw it.
    const bool membersChanged = id == c::kAddSelectedSpots || id == c::kRemoveSelectedSpots ||
                                id == c::kAddVisibleSpots || id == c::kRemoveVisibleSpots;
    // Without a view set there is no highlight, so the full update also runs after members were
    // added or removed.
    if (!membersChanged || !IsHighlighting())
        UpdateAllMembership();
    // Comes last because the command may have changed the selection, the clipboard or the sets,
    // all of which feed the states.
    UpdateCommandStates();
}

// ---- Closing --------------------------------------------------------------------------------

void AnalysisSetFrame::OnClose(wxCloseEvent&)
{
    if (RegulationFactorsFrame* regulation = RegulationFactorsFrame::Current())
        regulation->SetSetGridRefresher(nullptr);
    // A second close event must not save the sets again. The flag also hides this frame from
    // FindFor at once, before it is deleted.
    if (closing_)
        return;
    closing_ = true;
    const wxTreeItemId root = tree_->GetRootItem();
    if (root.IsOk()) {
        tree_->Collapse(root);
        tree_->SetItemText(root, "Saving...");
        // Update paints immediately; the saving loop below blocks the event loop, so an ordinary
        // repaint would come too late to show the message.
        tree_->Update();
    }
    if (!IsReadOnly()) {
        AnalysisSets& sets = list_.Sets();
        for (int i = 0; i < list_.SetCount(); ++i) {
            AnalysisSet* set = list_.SetAt(i);
            // An operation that lacks an operand would decide nothing.
            if (set->HasFlag(AnalysisSet::kOperationDecides) && (set->Operand1() == 0 || set->Operand2() == 0))
                set->SetFlags(set->Flags() & ~AnalysisSet::kOperationDecides);
            // A failed operation has told the user; the view shows what is stored.
            static_cast<void>(OperationManager::UpdateAnalysisSet(sets, *set, false));
        }
    }
    // A highlight of changed members has no window left to end it: the
    // views go back to the shown sets.
    if (IsHighlighting())
        UpdateAllMembership();
    // The sizes are read while the window still exists and is split. A splitter that is not split
    // counts as side by side.
    RememberedGeometry() = GeometryAfterClose(GetPosition(), GetSize(), tree_->GetSize(),
                                              splitter_->IsSplit() && splitter_->GetSplitMode() == wxSPLIT_HORIZONTAL);
    Destroy();
}
