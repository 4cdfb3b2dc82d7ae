/*
 * Drives component panels and their containers in a real frame with synthetic mouse events, and
 * checks the ordering, folding, closing, clicking, dragging and grid layout that result.
 * TestContainer and TestPanel fill in the virtual hooks and log the calls in public vectors, where
 * the tests read what the base classes decided. A test makes its container first, because panels
 * are created as its children. For a drag, DropOn() installs a runner, then DragFrom() presses and
 * moves. The runner hands the dragged text to the target's drop target, and a container logs the
 * move or the accepted panel.
 */
#include "gui/widgets/ComponentContainer.h"
#include "gui/widgets/ComponentDragText.h"
#include "gui/widgets/ComponentPanel.h"

#include "tests/support/GuiTestSupport.h"

#include <algorithm>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/tglbtn.h>
#include <wx/weakref.h>

namespace {

using namespace component_ids;

// Holds its items in a plain vector of pointers that it does not own; the windows belong to their
// wx parent. A move or an accepted panel is only logged, so the items stay in the same order and
// container after a drop, and a test can drag the same panel again.
class TestContainer : public ComponentContainer {
public:
    TestContainer(wxWindow* parent, Mode mode, bool placeholder = false)
        : ComponentContainer(parent, 0, mode, placeholder, "gel")
    {
    }

    int GetCount() const override { return static_cast<int>(items.size()); }
    // at() throws for an index outside the list. A negative index turns into a huge unsigned one
    // through the cast, so it throws too.
    wxWindow* GetItem(int index) const override { return items.at(static_cast<std::size_t>(index)); }
    void SetSelected(bool selected) override { selections.push_back(selected); }
    bool HasSelection() const override { return false; }
    void OnComponentClick(ComponentPanel& panel, wxMouseEvent&) override { clicks.push_back(&panel); }
    void OnCloseComponent(ComponentPanel& panel, bool) override
    {
        // The panel leaves the list before the base class removes it, so GetCount() and GetItem()
        // no longer report it during the removal. It has to be in the list, because erase() must
        // not be given end().
        items.erase(std::find(items.begin(), items.end(), &panel));
        RemoveComponent(panel);
    }
    void MoveComponent(ComponentPanel& dragged, ComponentPanel& target) override
    {
        moves.emplace_back(&dragged, &target);
    }
    void AcceptComponent(ComponentPanel& panel) override { accepted.push_back(&panel); }
    // 4711 is the id by which the placeholder test finds this entry again.
    void FillContextMenu(wxMenu& menu) override { menu.Append(4711, "Load gel..."); }

    std::vector<ComponentPanel*> items;
    std::vector<bool> selections;
    std::vector<ComponentPanel*> clicks;
    std::vector<std::pair<ComponentPanel*, ComponentPanel*>> moves;
    std::vector<ComponentPanel*> accepted;
};

// A panel with a content window, fold and close buttons; optionally a child
// container of its own (a group that holds gels).
class TestPanel : public ComponentPanel {
public:
    // Creates either a nested row container or a plain content window, depending on withChild.
    // Without `fold` a 0 is passed in place of kFold and the caption bar gets no fold button,
    // which also changes how the panel reacts to a press, as one of the tests below shows.
    TestPanel(TestContainer& container, const wxString& title, bool fold = true, bool withChild = false)
        : ComponentPanel(&container, &container, nullptr, wxSize(160, 140))
    {
        if (withChild)
            child_ = new TestContainer(this, ComponentContainer::kRow);
        else
            content_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(100, 80));
        SetTitle(title);
        CreateCaptionBar(kClose, fold ? kFold : 0, 0);
    }

    ComponentContainer* GetChildContainer() const override { return child_; }
    // For a group the child container is itself the content. The cast is needed because the two
    // arms of the conditional have unrelated pointer types.
    wxWindow* GetContentWindow() const override { return child_ ? static_cast<wxWindow*>(child_) : content_; }
    void OnBackTextChanged(const wxString& text) override { backTexts.push_back(text); }
    void OnDoubleClick() override { ++doubleClicks; }
    TestContainer* Child() const { return child_; }

    std::vector<wxString> backTexts;
    int doubleClicks = 0;

private:
    // The constructor sets one of these two and leaves the other null. Both are child windows, so
    // wx deletes them together with the panel.
    wxPanel* content_ = nullptr;
    TestContainer* child_ = nullptr;
};

class ComponentPanelGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame_ = new wxFrame(nullptr, wxID_ANY, "components", wxDefaultPosition, wxSize(800, 500));
        frame_->Show();
    }

    void TearDown() override
    {
        // The drag runner is static state, and the lambda from DropOn() captures this fixture. It
        // is cleared here so that no later test can call into a fixture that is gone.
        ComponentPanel::SetDragRunner({});
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    TestContainer* MakeContainer(ComponentContainer::Mode mode, bool placeholder = false)
    {
        auto* container = new TestContainer(frame_, mode, placeholder);
        // The sizer stretches the container over the whole frame, and Layout() applies this at
        // once so that later size checks see real numbers. Calling this twice would replace the
        // frame's sizer, so a test makes one top container.
        frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame_->GetSizer()->Add(container, 1, wxEXPAND);
        frame_->Layout();
        return container;
    }

    TestPanel* AddPanel(TestContainer& container, const wxString& title, bool atFront = false, bool fold = true,
                        bool withChild = false)
    {
        auto* panel = new TestPanel(container, title, fold, withChild);
        // The list and the base class both get the same end, which keeps the order of `items`
        // equal to the order in the sizer.
        if (atFront)
            container.items.insert(container.items.begin(), panel);
        else
            container.items.push_back(panel);
        container.AddComponent(*panel, atFront);
        return panel;
    }

    // Replaces the platform's drag and drop: drops the dragged text on
    // `target` (when given) through its drop target, and releases the mouse
    // `moved` pixels right of where it was pressed.
    void DropOn(ComponentPanel* target, int moved = 0)
    {
        // The lambda stores `target` as a bare pointer, so the panel must still exist when the
        // drag runs. Each call replaces the runner set before, which lets one test aim several
        // drags at different panels.
        ComponentPanel::SetDragRunner([this, target, moved](ComponentPanel&, const wxString& text,
                                                            const wxPoint& press) {
            dragTexts_.push_back(text);
            ComponentPanel::DragOutcome outcome;
            // The release is given relative to the press, so only the distance matters: moved = 2
            // ends the drag 2 pixels to the right of the press.
            outcome.release = press + wxPoint(moved, 0);
            // With no target the outcome keeps its default result, which the click test below
            // relies on to count as no drop.
            if (target) {
                auto* drop = dynamic_cast<wxTextDropTarget*>(target->GetDropTarget());
                wxTextDataObject data(text);  // what the platform carries
                const bool accepted = drop && drop->OnDropText(0, 0, data.GetText());
                // A target that refuses the text and one that has no text drop target look the
                // same to the caller: both give wxDragNone.
                outcome.result = accepted ? wxDragMove : wxDragNone;
            }
            return outcome;
        });
    }

    // Presses land at (5, 5), and the helpers below add `moved` to that x, so `moved` is the
    // distance from the press.
    static void PressOn(wxWindow& window) { testgui::SendMouse(window, wxEVT_LEFT_DOWN, 5, 5); }
    static void ReleaseOn(wxWindow& window, int moved = 0)
    {
        testgui::SendMouse(window, wxEVT_LEFT_UP, 5 + moved, 5);
    }
    static void ClickOn(wxWindow& window)
    {
        PressOn(window);
        ReleaseOn(window);
    }
    // The mouse moved `moved` pixels right with the left button held.
    static void MoveHeld(wxWindow& window, int moved)
    {
        // Built by hand because the motion must carry the state of the left button; without
        // SetLeftDown() it would be a mouse passing over the window and not a held one.
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(wxPoint(5 + moved, 5));
        event.SetEventObject(&window);
        event.SetLeftDown(true);
        window.GetEventHandler()->ProcessEvent(event);
    }
    // Pressed and moved away with the button held: the drag starts (the
    // platform's drag then has the mouse until it ends).
    static void DragFrom(wxWindow& window)
    {
        // 10 pixels are well past the 3 that start a drag. The event is processed directly, so the
        // runner has finished when this returns, and no release is sent afterwards.
        PressOn(window);
        MoveHeld(window, 10);
    }

    // Gives the windows in sizer order, which is the order in which they are laid out. Spacers
    // have no window and are left out. The window must already have a sizer.
    static std::vector<wxWindow*> SizerWindows(wxWindow& window)
    {
        std::vector<wxWindow*> out;
        for (wxSizerItem* item : window.GetSizer()->GetChildren()) {
            if (item->GetWindow())
                out.push_back(item->GetWindow());
        }
        return out;
    }

    wxFrame* frame_ = nullptr;
    std::vector<wxString> dragTexts_;
};

TEST_F(ComponentPanelGui, APanelAddedAtTheFrontKeepsThePlaceholderLast)
{
    TestContainer* row = MakeContainer(ComponentContainer::kRow, true);
    ASSERT_NE(row->GetPlaceholder(), nullptr);
    EXPECT_EQ(row->GetPlaceholder()->GetGroupBox()->GetLabel(), "Press right mouse to load a new gel");
    TestPanel* a = AddPanel(*row, "A");
    TestPanel* b = AddPanel(*row, "B", true);
    // A was appended and B put at the front, and both must still stand before the placeholder. The
    // relayout that follows has to give the same order as adding the panels one by one.
    EXPECT_EQ(SizerWindows(*row), (std::vector<wxWindow*>{b, a, row->GetPlaceholder()}));
    row->Relayout(true);
    EXPECT_EQ(SizerWindows(*row), (std::vector<wxWindow*>{b, a, row->GetPlaceholder()}));

    wxMenu menu;
    row->GetPlaceholder()->FillContextMenu(menu);
    EXPECT_NE(menu.FindItem(4711), nullptr) << "the placeholder offers its container's menu";
}

TEST_F(ComponentPanelGui, FoldingLeavesOnlyTheCaptionBarAndUnfoldingRestoresTheContent)
{
    TestContainer* column = MakeContainer(ComponentContainer::kColumn);
    TestPanel* a = AddPanel(*column, "A");
    AddPanel(*column, "B");
    AddPanel(*column, "C");
    // Pending events are handled first so that openHeight is the settled height; the last check
    // compares against it exactly.
    testgui::ProcessPendingEvents();
    const int openHeight = a->GetSize().y;
    wxWindow* content = a->GetContentWindow();
    ASSERT_TRUE(content->IsShown());

    // The release alone toggles the panel, so no press is sent before it.
    testgui::SendMouse(*a->GetFoldButton(), wxEVT_LEFT_UP, 2, 2);
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_FALSE(content->IsShown());
    // Half the open height is a loose bound on purpose: the height of the caption bar depends on
    // the platform's font, but without the content the panel must be far lower.
    EXPECT_LT(a->GetSize().y, openHeight / 2);

    testgui::SendMouse(*a->GetFoldButton(), wxEVT_LEFT_UP, 2, 2);
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_TRUE(content->IsShown());
    EXPECT_EQ(a->GetSize().y, openHeight);
}

TEST_F(ComponentPanelGui, FoldingAndUnfoldingKeepsTheBackSide)
{
    TestContainer* column = MakeContainer(ComponentContainer::kColumn);
    TestPanel* a = AddPanel(*column, "Group 1");
    EXPECT_FALSE(a->IsBackSideShown());
    testgui::SendMenuCommand(*a, kToggleBackSide);
    EXPECT_TRUE(a->IsBackSideShown());
    EXPECT_EQ(a->GetCaptionButton()->GetLabel(), "[Back]");
    EXPECT_TRUE(a->GetCaptionButton()->GetValue()) << "the caption is drawn pushed";

    // One fold and one unfold. Unfolding has to bring back the side that was showing before, here
    // the text control of the back, and not simply the content window.
    a->ToggleExpanded();
    a->ToggleExpanded();
    EXPECT_TRUE(a->IsBackSideShown());
    EXPECT_TRUE(a->GetBackTextControl()->IsShown());
    EXPECT_EQ(a->GetCaptionButton()->GetLabel(), "[Back]");

    // A click on the caption of the back side turns the panel round; the
    // click reaches the panel although it happened on the caption button.
    ClickOn(*a->GetCaptionButton());
    EXPECT_FALSE(a->IsBackSideShown());
    EXPECT_EQ(a->GetCaptionButton()->GetLabel(), "Group 1");
    EXPECT_FALSE(a->GetCaptionButton()->GetValue());
}

TEST_F(ComponentPanelGui, EditsOfTheBackTextAreReportedButSettingItIsNot)
{
    TestContainer* column = MakeContainer(ComponentContainer::kColumn);
    TestPanel* a = AddPanel(*column, "A");
    // SetBackText() fills the control without reporting, while SetValue() on the control sends a
    // text event just as typing does. The log must therefore hold "edited" and nothing else.
    a->SetBackText("annotation");
    EXPECT_EQ(a->GetBackTextControl()->GetValue(), "annotation");
    EXPECT_TRUE(a->backTexts.empty());
    a->GetBackTextControl()->SetValue("edited");
    EXPECT_EQ(a->backTexts, (std::vector<wxString>{"edited"}));

    a->SetTitle("Group A", true);
    EXPECT_EQ(a->GetCaptionButton()->GetLabel(), "Group A");
    EXPECT_EQ(a->GetCaptionButton()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(ComponentPanelGui, TheCloseButtonRemovesThePanel)
{
    TestContainer* row = MakeContainer(ComponentContainer::kRow);
    AddPanel(*row, "A");
    TestPanel* b = AddPanel(*row, "B");
    AddPanel(*row, "C");
    // Both ids are read before the click, because the panel may not be touched once it has been
    // closed.
    const long parentId = row->GetId();
    const long panelId = b->GetId();
    // A weak reference turns null when its window is destroyed, so the test can ask about the
    // panel without using a dangling pointer.
    wxWeakRef<TestPanel> watch(b);
    auto* close = dynamic_cast<wxButton*>(b->FindWindow(kClose));
    ASSERT_NE(close, nullptr);
    testgui::Click(*close);
    EXPECT_EQ(row->items.size(), 2u);
    // The lookup must fail directly after the click, before any pending event has run, so that a
    // drop arriving in between cannot reach the closed panel.
    EXPECT_EQ(ComponentPanel::FindLivePanel(parentId, panelId), nullptr) << "a closed panel takes no drops";
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(watch) << "destroyed once its button's handler has returned";
}

TEST_F(ComponentPanelGui, DraggingAPanelOntoAnotherOfTheSameContainerMovesIt)
{
    TestContainer* row = MakeContainer(ComponentContainer::kRow);
    TestPanel* a = AddPanel(*row, "A");
    TestPanel* b = AddPanel(*row, "B");
    AddPanel(*row, "C");

    DropOn(b);
    DragFrom(*a);
    ASSERT_EQ(dragTexts_.size(), 1u);
    // The text carries nothing but the two window ids, so the receiving side has to find the panel
    // through them.
    const auto ids = component_rules::ParseDragText(dragTexts_[0].utf8_string());
    ASSERT_TRUE(ids.has_value()) << dragTexts_[0];
    EXPECT_EQ(ids->parentId, row->GetId());
    EXPECT_EQ(ids->panelId, a->GetId());
    ASSERT_EQ(row->moves.size(), 1u);
    // The dragged panel comes first and the target second. The casts give the pair the same
    // element types as those stored in `moves`.
    EXPECT_EQ(row->moves[0], std::make_pair(static_cast<ComponentPanel*>(a), static_cast<ComponentPanel*>(b)));
    EXPECT_TRUE(row->clicks.empty()) << "a drop is no click";

    // The same gesture with the panel as its own target: the count stays at the one move from
    // before.
    DropOn(a);
    DragFrom(*a);
    EXPECT_EQ(row->moves.size(), 1u) << "a drop on itself is refused";
}

// A press becomes a drag once the held mouse is 3 pixels away; released
// before, it is a click. A drag that ends neither copied nor moved with the
// mouse back within 2 pixels of the press is a click too.
TEST_F(ComponentPanelGui, APressIsAClickUntilTheHeldMouseIsThreePixelsAway)
{
    struct Row {
        const char* name;
        int moved;     // with the button held
        int released;  // where the drag ends (when one starts)
        bool drag;
        bool click;
    };
    const Row rows[] = {
        {"released without moving", 0, 0, false, true},
        {"moved 2 pixels, released", 2, 0, false, true},
        {"moved 3 pixels: a drag, released there", 3, 3, true, false},
        {"a drag released back 2 pixels from the press", 3, 2, true, true},
    };
    TestContainer* row = MakeContainer(ComponentContainer::kRow);
    TestPanel* a = AddPanel(*row, "A");
    for (const Row& each : rows) {
        SCOPED_TRACE(each.name);
        dragTexts_.clear();
        row->clicks.clear();
        // The runner drops nowhere and reports its release at the given distance. It is called
        // only in the rows where the motion really starts a drag.
        DropOn(nullptr, each.released);
        PressOn(*a);
        EXPECT_TRUE(row->clicks.empty()) << "a press is not yet a click";
        MoveHeld(*a, each.moved);
        // During a drag the platform keeps the mouse, so the panel gets no release of its own. In
        // the last row the mouse is held 3 pixels away and one text is recorded, yet the drag ends
        // 2 pixels from the press and still counts as a click.
        if (!each.drag)
            ReleaseOn(*a, each.moved);
        EXPECT_EQ(dragTexts_.size(), each.drag ? 1u : 0u);
        EXPECT_EQ(row->clicks, each.click ? std::vector<ComponentPanel*>{a} : std::vector<ComponentPanel*>{});
    }
}

// What GTK makes of a double click: press, release, press, double click,
// release. The first click selects, the double click reaches the panel, and
// the release that ends it is no further click; no drag starts.
TEST_F(ComponentPanelGui, ADoubleClickReachesThePanelAfterOneClick)
{
    TestContainer* row = MakeContainer(ComponentContainer::kRow);
    TestPanel* a = AddPanel(*row, "A");
    // Installed so that a drag started by mistake would be recorded here and not handed to the
    // platform.
    DropOn(nullptr);
    ClickOn(*a);
    PressOn(*a);
    testgui::SendMouse(*a, wxEVT_LEFT_DCLICK, 5, 5);
    ReleaseOn(*a);
    // The single entry comes from ClickOn(). The second press is used up by the double click, so
    // the release after it adds nothing.
    EXPECT_EQ(row->clicks, (std::vector<ComponentPanel*>{a}));
    EXPECT_EQ(a->doubleClicks, 1);
    EXPECT_TRUE(dragTexts_.empty());
}

TEST_F(ComponentPanelGui, APanelWithoutFoldButtonIsClickedWithoutADrag)
{
    TestContainer* row = MakeContainer(ComponentContainer::kRow);
    TestPanel* a = AddPanel(*row, "A", false, false);
    // A drag would end 50 pixels away and so could not count as a click. DragFrom() sends no
    // release either, which means the click below is reported while the button is still held.
    DropOn(nullptr, 50);
    DragFrom(*a);
    EXPECT_TRUE(dragTexts_.empty());
    EXPECT_EQ(row->clicks, (std::vector<ComponentPanel*>{a}));
}

TEST_F(ComponentPanelGui, ForeignOrStaleDropTextsAreRefused)
{
    TestContainer* row = MakeContainer(ComponentContainer::kRow);
    TestPanel* a = AddPanel(*row, "A");
    TestPanel* b = AddPanel(*row, "B");
    // Two texts lack the component prefix; the third has it, but with letters where the ids
    // belong.
    const char* texts[] = {"hello", "TQExperiment:5", "TQcomponent.x.y"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(b->AcceptDropText(text));
    }
    // This text is well formed and names a real panel. Only the parent id is off by one, so the
    // refusal comes from comparing ids and not from parsing.
    EXPECT_FALSE(b->AcceptDropText(component_rules::MakeDragText(row->GetId() + 1, a->GetId())))
        << "the parent id must be the panel's parent";
    EXPECT_TRUE(row->moves.empty());
}

TEST_F(ComponentPanelGui, APanelDroppedOnAnotherGroupGoesToThatGroupsChildContainer)
{
    TestContainer* groups = MakeContainer(ComponentContainer::kColumn);
    TestPanel* first = AddPanel(*groups, "Group 1", false, true, true);
    TestPanel* second = AddPanel(*groups, "Group 2", false, true, true);
    TestPanel* gel = AddPanel(*first->Child(), "Gel 1");

    DropOn(second);
    // The gel's parent is the child container of the first group, not the container of the groups.
    // The drop on a group panel is therefore passed to that group's child container and is no
    // reordering among the groups.
    DragFrom(*gel);
    EXPECT_EQ(second->Child()->accepted, (std::vector<ComponentPanel*>{gel}));
    EXPECT_TRUE(groups->moves.empty());

    // The second group only logged the gel, which still sits in the first group, so this drag
    // starts from the same place as the one before.
    DropOn(first);
    DragFrom(*gel);
    EXPECT_TRUE(first->Child()->accepted.empty()) << "its own group does not take it again";
}

TEST_F(ComponentPanelGui, AGridWithoutColumnCountIsSquareAndAFixedCountFillsTheWidth)
{
    TestContainer* grid = MakeContainer(ComponentContainer::kGrid);
    grid->Relayout(true);
    auto* square = dynamic_cast<wxGridSizer*>(grid->GetSizer());
    ASSERT_NE(square, nullptr);
    // An empty grid still needs one column.
    EXPECT_EQ(square->GetCols(), 1);
    for (int i = 0; i < 5; ++i)
        AddPanel(*grid, wxString::Format("Gel %d", i));
    // The sizer is fetched again because laying out the new panels may have put another one in
    // place. Five gels need 3 columns, as a square of 2 by 2 holds only four.
    square = dynamic_cast<wxGridSizer*>(grid->GetSizer());
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->GetCols(), 3);
    EXPECT_EQ(square->GetItemCount(), 5u);

    grid->SetColumns(2);
    auto* fixed = dynamic_cast<wxFlexGridSizer*>(grid->GetSizer());
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetCols(), 2);
    // Two columns share the client width, rounded down, and the height is 50 less than the width:
    // a client width of 800 gives cells of 400 by 350.
    const int cell = grid->GetClientSize().x / 2;
    EXPECT_EQ(grid->GetItem(0)->GetMinSize(), wxSize(cell, cell - 50));
}

}  // namespace
