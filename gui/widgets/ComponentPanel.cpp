/*
 * Gives a panel its caption bar, its front and back sides, folding, and clicks and drags told
 * apart from one press. A left press is normally kept until the mouse moves away, which starts a
 * drag, or is released, which makes it a click. A drag carries only text with two window ids; the
 * panel it is dropped on looks them up in a list of living panels and asks a container to move or
 * accept the dragged one. A derived class supplies its content through virtual hooks, and
 * CreateCaptionBar places that content, so the content has to exist first.
 */
#include "gui/widgets/ComponentPanel.h"

#include "gui/WindowHelpers.h"
#include "gui/widgets/ComponentContainer.h"
#include "gui/widgets/ComponentDragText.h"
#include "gui/widgets/ForwardEvents.h"
#include "gui/widgets/WidgetBitmaps.h"

#include <algorithm>
#include <vector>

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/wizard.h>

using namespace component_ids;

namespace {

// Panels that a drop may still address, in order of construction. The constructor adds each one
// and Retire takes it out, so no pointer here outlives its panel.
std::vector<ComponentPanel*>& LivePanels()
{
    static std::vector<ComponentPanel*> panels;
    return panels;
}

// The platform's drag source; asks the dragged panel's container for the
// cursor and falls back to the standard one.
class ComponentDropSource : public wxDropSource {
public:
    explicit ComponentDropSource(ComponentPanel& panel) : wxDropSource(&panel), panel_(panel) {}

    bool GiveFeedback(wxDragResult) override
    {
        ComponentContainer* container = panel_.GetContainer();
        return container && container->GiveDragFeedback(&panel_);
    }

private:
    ComponentPanel& panel_;
};

class ComponentDropTarget : public wxTextDropTarget {
public:
    explicit ComponentDropTarget(ComponentPanel& panel) : panel_(panel) {}

    bool OnDropText(wxCoord, wxCoord, const wxString& text) override { return panel_.AcceptDropText(text); }

private:
    ComponentPanel& panel_;
};

ComponentPanel::DragOutcome RunPlatformDrag(ComponentPanel& panel, const wxString& text, const wxPoint&)
{
    // Blocks until the drag ends, which is why the data object and source can live on the stack.
    // The release point is in screen coordinates, like the press it is compared with.
    wxTextDataObject data(text);
    ComponentDropSource source(panel);
    source.SetData(data);
    const wxDragResult result = source.DoDragDrop(wxDrag_AllowMove);
    return {result, wxGetMousePosition()};
}

// One runner is shared by all panels, so SetDragRunner replaces the platform drag for all of them
// at once.
ComponentPanel::DragRunner& CurrentDragRunner()
{
    static ComponentPanel::DragRunner runner = RunPlatformDrag;
    return runner;
}

}  // namespace

wxBEGIN_EVENT_TABLE(ComponentPanel, wxPanel)
    EVT_PAINT(ComponentPanel::OnPaintPanel)
    EVT_MOUSE_EVENTS(ComponentPanel::OnMouse)
    EVT_BUTTON(kClose, ComponentPanel::OnCloseButton)
    EVT_BUTTON(kCloseAlternative, ComponentPanel::OnCloseButton)
    EVT_MENU(kToggleBackSide, ComponentPanel::OnToggleBackSideMenu)
    EVT_MENU(kEdit, ComponentPanel::OnEditMenu)
    EVT_MENU(kNoOperation, ComponentPanel::OnNoOperation)
    EVT_MENU(kRemove, ComponentPanel::OnRemoveMenu)
    EVT_MENU_RANGE(kFirstPanelCommand, kLastPanelCommand, ComponentPanel::OnCommandRange)
    EVT_MENU_RANGE(kFirstOperationCommand, kLastOperationCommand, ComponentPanel::OnCommandRange)
    EVT_COMMAND_RANGE(kFirstPanelCommand, kLastPanelCommand, wxEVT_BUTTON, ComponentPanel::OnCommandRange)
    EVT_COMMAND_RANGE(kFirstPanelCommand, kLastPanelCommand, wxEVT_CHECKBOX, ComponentPanel::OnCommandRange)
    EVT_COMMAND_RANGE(kFirstOperationCommand, kLastOperationCommand, wxEVT_BUTTON, ComponentPanel::OnCommandRange)
    EVT_WIZARD_FINISHED(wxID_ANY, ComponentPanel::OnWizardFinishedEvent)
wxEND_EVENT_TABLE()

ComponentPanel::ComponentPanel(wxWindow* parent, ComponentContainer* container, void* context, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size,
              wxTAB_TRAVERSAL | (size.GetWidth() > 0 ? wxBORDER_NONE : wxBORDER_THEME), "panel"),
      container_(container),
      context_(context),
      frontMinSize_(size)
{
    SetMinSize(size);
    LivePanels().push_back(this);
    SetDropTarget(new ComponentDropTarget(*this));
}

ComponentPanel::~ComponentPanel()
{
    Retire();
    // The child controls outlive this part of the panel by a little.
    if (backText_)
        backText_->ForgetOwner();
    if (foldButton_)
        foldButton_->ForgetOwner();
}

void ComponentPanel::Retire()
{
    // Harmless when repeated: RemoveComponent calls it as soon as a panel is hidden, so that a
    // drop cannot find a panel awaiting destruction, and the destructor calls it again.
    auto& panels = LivePanels();
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
}

ComponentPanel* ComponentPanel::FindLivePanel(long parentId, long panelId)
{
    for (ComponentPanel* panel : LivePanels()) {
        if (panel->GetId() == panelId && panel->GetParent() && panel->GetParent()->GetId() == parentId)
            return panel;
    }
    return nullptr;
}

ComponentPanel::DragRunner ComponentPanel::SetDragRunner(DragRunner runner)
{
    // An empty runner brings back the platform drag. The previous one is returned so the caller
    // can put it back later.
    DragRunner previous = std::move(CurrentDragRunner());
    CurrentDragRunner() = runner ? std::move(runner) : DragRunner(RunPlatformDrag);
    return previous;
}

std::string ComponentPanel::DragText() const
{
    return component_rules::MakeDragText(GetParent() ? GetParent()->GetId() : 0, GetId());
}

wxToggleButton* ComponentPanel::MakeCaptionButton(wxWindow* parent, const wxSize& size)
{
    return new wxToggleButton(parent, wxID_ANY, " ", wxDefaultPosition, size, 0, wxDefaultValidator, "button");
}

void ComponentPanel::SetTitle(const wxString& title, bool bold)
{
    if (title != title_) {
        // While the back is shown the button keeps reading "[Back]"; the new title is only stored,
        // and ToggleBackSide writes it when the front returns.
        title_ = title;
        // The title is a name, not a label with a mnemonic ("A&B").
        if (captionButton_ && !backShown_)
            captionButton_->SetLabel(wxControl::EscapeMnemonics(title_));
    }
    if (bold && captionButton_)
        captionButton_->SetFont(captionButton_->GetFont().Bold());
}

void ComponentPanel::SetBackText(const wxString& text)
{
    // ChangeValue: putting the text in is not an edit to report back.
    if (backText_ && backText_->GetValue() != text)
        backText_->ChangeValue(text);
}

void ComponentPanel::CreateCaptionBar(int closeId, int foldId, int extraHeight)
{
    // Stored before anything else because ToggleBackSide below reads it: a negative value means
    // that folding is left to OnFold and does not take the sides away.
    extraHeight_ = extraHeight;
    if (!captionButton_) {
        captionButton_ = MakeCaptionButton(this);
        captionButton_->SetLabel(wxControl::EscapeMnemonics(title_));
    }
    if (!backText_)
        backText_ = new ComponentText(*this, wxString());
    backText_->Hide();

    captionSizer_ = new wxBoxSizer(wxHORIZONTAL);
    captionSizer_->Add(captionButton_, 1, wxEXPAND);

    const int height = captionButton_->GetBestSize().y;
    const wxSize buttonSize(height - 1, height);
    if (foldId != 0) {
        foldButton_ = new ComponentFoldButton(*this, foldId, widget_bitmaps::Shrink(), buttonSize);
        captionSizer_->Add(foldButton_);
    }
    if (closeId != 0) {
        auto* close = new wxBitmapButton(this, closeId, widget_bitmaps::Close(), wxDefaultPosition, buttonSize,
                                         wxBU_AUTODRAW, wxDefaultValidator, "button");
        captionSizer_->Add(close);
    }

    panelSizer_ = new wxBoxSizer(wxVERTICAL);
    panelSizer_->Add(captionSizer_, 0, wxEXPAND | wxALL, 1);
    // Places the first visible side through the same code as every later flip. It needs
    // panelSizer_ and backText_ set, and without a content window it does nothing, leaving only
    // the caption bar.
    ToggleBackSide();
    SetSizer(panelSizer_);
    RefreshContent();
    captionButton_->Bind(wxEVT_TOGGLEBUTTON, &ComponentPanel::OnCaptionToggled, this);
    ForwardEventsTo(*captionButton_, *this);
}

void ComponentPanel::ToggleBackSide()
{
    wxWindow* content = GetContentWindow();
    if (!content || !panelSizer_ || !backText_)
        return;
    // Both sides are detached and hidden first, whichever was shown, so the sizer never holds
    // both. A folded panel stops there, with backShown_ unchanged.
    panelSizer_->Detach(content);
    panelSizer_->Detach(backText_);
    content->Hide();
    backText_->Hide();
    captionButton_->SetLabel(wxControl::EscapeMnemonics(title_));

    if (expanded_ || extraHeight_ < 0) {
        backShown_ = !backShown_;
        if (!backShown_) {
            panelSizer_->Add(content, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
            content->Show();
        } else {
            panelSizer_->Add(backText_, 1, wxEXPAND | wxALL, 3);
            backText_->Show();
            captionButton_->SetLabel("[Back]");
        }
    }
    panelSizer_->Layout();
    ShowCaptionPushed();
}

void ComponentPanel::ToggleExpanded()
{
    // The width the panel had while open is remembered, since folding shrinks the minimum size.
    if (expanded_)
        openMinWidth_ = GetMinSize().x;
    expanded_ = !expanded_;
    if (foldButton_)
        foldButton_->SetBitmapLabel(expanded_ ? widget_bitmaps::Shrink() : widget_bitmaps::Expand());
    if (extraHeight_ < 0) {
        // With a negative extra height the derived panel does the folding itself in OnFold:
        // neither the sides nor the size are touched here.
        OnFold();
        return;
    }
    // ToggleBackSide flips the side once more, so opening shows the side
    // that was shown before folding.
    if (expanded_)
        backShown_ = !backShown_;
    // Front shown, folded and reopened: folding leaves backShown_ false, opening sets it true, and
    // this call flips it back to false, so the front returns.
    ToggleBackSide();
    // Before the panel is sized: what the derived panel changes inside its
    // content (a group opening its gel panels) counts in the new size.
    OnFold();
    if (!panelSizer_)
        return;

    wxSize size = panelSizer_->GetMinSize();
    size.y += extraHeight_;
    // The container's sizer reads the minimum size: folded, the panel is
    // only its caption bar; open, at least the size it was made with.
    if (expanded_) {
        // With a sizer minimum of 200 by 150, extraHeight_ 6, frontMinSize_ 330 by 100 and
        // openMinWidth_ 400, the open panel gets 400 by 156. A folded one with a caption minimum
        // of 120 by 24 gets 120 by 30.
        size.x = std::max({size.x, frontMinSize_.x, openMinWidth_});
        size.y = std::max(size.y, frontMinSize_.y);
    }
    SetMinSize(size);
    SetSize(size);
    if (container_)
        container_->Relayout(true);
}

void ComponentPanel::ShowCaptionPushed()
{
    if (!captionButton_)
        return;
    const bool pushed = backShown_ && GetContentWindow() != nullptr;
    // The comparison avoids touching the native button on each paint, as OnPaintPanel calls this.
    if (captionButton_->GetValue() != pushed)
        captionButton_->SetValue(pushed);
}

void ComponentPanel::OnCaptionToggled(wxCommandEvent& event)
{
    // The keyboard toggles the native button; its state follows the side.
    ShowCaptionPushed();
    event.Skip();
}

void ComponentPanel::OnPaintPanel(wxPaintEvent& event)
{
    event.Skip();
    ShowCaptionPushed();
    // Runs at each paint, so an override has to stay cheap and must not ask for a repaint every
    // time.
    RefreshContent();
}

void ComponentPanel::OnMouse(wxMouseEvent& event)
{
    // Events forwarded from child windows keep their origin as event object, and their positions
    // are relative to it.
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!source)
        source = this;
    const bool onCaption = source == captionButton_;

    if (event.LeftDClick() && !onCaption) {
        // The release that ends a double click is no further click.
        press_.reset();
        OnDoubleClick();
        return;
    }
    if (event.RightUp()) {
        wxMenu menu;
        FillContextMenu(menu);
        if (menu.GetMenuItemCount() > 0)
            PopupMenuAt(*source, menu, event.GetPosition());
        return;
    }
    if (event.LeftDown()) {
        press_.reset();
        // A press on the caption button is taken here, not by the native
        // button: the drag or the click replaces its own click.
        if (!foldButton_ || event.ControlDown()) {
            // Without a fold button, or with Ctrl held, the click counts at the press and no drag
            // can follow.
            ClickAt(event);
            return;
        }
        // The drag waits for the mouse to move. GTK's drag takes the mouse
        // from the moment it starts, so one started on the press would swallow
        // the second press of a double click.
        press_ = PendingPress{event, source->ClientToScreen(event.GetPosition())};
        return;
    }
    if (press_ && event.Dragging() && event.LeftIsDown()) {
        // Compared on the screen, since press and motion may come from different windows with
        // their own coordinates. A shift of 2 pixels each way still waits; 3 in either direction
        // starts the drag.
        const wxPoint at = source->ClientToScreen(event.GetPosition());
        if (component_rules::IsClickAfterDrag(false, at.x - press_->screen.x, at.y - press_->screen.y))
            return;  // not yet away from the press
        // A local copy, with press_ cleared first, because the drag runs its own event loop: later
        // mouse events must not start it again, and the drop may destroy this panel.
        const PendingPress press = *press_;
        press_.reset();
        RunDrag(press);
        return;
    }
    if (press_ && event.LeftUp()) {
        // Released where it was pressed: the drag never started, a click.
        wxMouseEvent click = press_->event;
        press_.reset();
        ClickAt(click);
        return;
    }
    // Whatever the panel does not use goes on to the window it happened in
    // (the caption button's own handling included).
    event.Skip();
}

void ComponentPanel::RunDrag(const PendingPress& press)
{
    // Turns null when the panel is destroyed during the drag; from then on no member may be
    // touched.
    wxWeakRef<ComponentPanel> self(this);
    const DragOutcome outcome = CurrentDragRunner()(*this, wxString::FromUTF8(DragText()), press.screen);
    if (!self)
        return;  // the drop removed this panel
    // A refused or cancelled drag released within 2 pixels of the press becomes a click after all;
    // farther away it has no effect here.
    const bool done = outcome.result == wxDragCopy || outcome.result == wxDragMove;
    if (component_rules::IsClickAfterDrag(done, outcome.release.x - press.screen.x,
                                          outcome.release.y - press.screen.y)) {
        wxMouseEvent click = press.event;
        ClickAt(click);
    }
}

void ComponentPanel::ClickAt(wxMouseEvent& event)
{
    // A click on the caption with the back shown only returns to the front and does not reach the
    // container. Otherwise the container decides, and a panel without one selects its own
    // children.
    if (backShown_ && event.GetEventObject() == captionButton_ && captionButton_)
        ToggleBackSide();
    else if (container_)
        container_->OnComponentClick(*this, event);
    else
        OnClick(true);
}

bool ComponentPanel::AcceptDropText(const wxString& text)
{
    const std::string drag = text.utf8_string();
    // A panel dropped on itself is refused, which lets RunDrag treat a short drag as a click.
    if (drag == DragText())
        return false;
    const auto ids = component_rules::ParseDragText(drag);
    if (!ids)
        return false;
    ComponentPanel* dragged = FindLivePanel(ids->parentId, ids->panelId);
    if (!dragged)
        return false;
    wxWindow* draggedParent = dragged->GetParent();
    ComponentContainer* draggedContainer = dragged->GetContainer();
    if (draggedContainer)
        draggedContainer->GiveDragFeedback(nullptr);

    // Both panels in one container: a move within it.
    if (container_ && draggedParent == container_) {
        container_->MoveComponent(*dragged, *this);
        return true;
    }
    // The dragged panel sits in the child container of a panel of this
    // panel's container: hand it (or the selection it belongs to) to this
    // panel's own child container.
    wxWindow* grandParent = draggedParent ? draggedParent->GetParent() : nullptr;
    if (container_ && grandParent && grandParent->GetParent() == container_) {
        ComponentContainer* target = GetChildContainer();
        // Refused as well when this panel cannot hold children or already holds the dragged one.
        if (!target || target == draggedParent)
            return false;
        if (dragged->HasSelection() && draggedContainer) {
            // Collected first and handed over afterwards, because accepting a panel may take it
            // out of the source container and shift the indexes this loop uses.
            std::vector<ComponentPanel*> selected;
            for (int i = 0; i < draggedContainer->GetCount(); ++i) {
                auto* panel = dynamic_cast<ComponentPanel*>(draggedContainer->GetItem(i));
                if (panel && panel->HasSelection())
                    selected.push_back(panel);
            }
            for (ComponentPanel* panel : selected)
                target->AcceptComponent(*panel);
        } else {
            target->AcceptComponent(*dragged);
        }
        return true;
    }
    return false;
}

void ComponentPanel::OnCloseButton(wxCommandEvent&)
{
    if (CanClose() && container_)
        container_->OnCloseComponent(*this, true);
}

void ComponentPanel::OnToggleBackSideMenu(wxCommandEvent&) { ToggleBackSide(); }
void ComponentPanel::OnEditMenu(wxCommandEvent&) { OnEditCommand(); }
// Handles the command without skipping it, so it goes no further.
void ComponentPanel::OnNoOperation(wxCommandEvent&) {}
void ComponentPanel::OnRemoveMenu(wxCommandEvent&) { OnRemoveCommand(); }
void ComponentPanel::OnCommandRange(wxCommandEvent& event) { OnCommand(event); }
void ComponentPanel::OnWizardFinishedEvent(wxWizardEvent& event) { OnWizardFinished(event); }

void ComponentPanel::OnClick(bool flag)
{
    if (ComponentContainer* child = GetChildContainer()) {
        wxBusyCursor busy;
        RefreshContent();
        child->SetSelected(flag);
    }
}

bool ComponentPanel::HasSelection() const
{
    const ComponentContainer* child = GetChildContainer();
    return child && child->HasSelection();
}

void ComponentPanel::OnBackTextChanged(const wxString&) {}
void ComponentPanel::OnEditCommand() {}
ComponentContainer* ComponentPanel::GetChildContainer() const { return nullptr; }
wxWindow* ComponentPanel::GetContentWindow() const { return GetChildContainer(); }
void ComponentPanel::OnDoubleClick() {}
bool ComponentPanel::CanClose() const { return true; }
void ComponentPanel::OnRemoveCommand() {}
void ComponentPanel::RefreshContent() {}
void ComponentPanel::OnFold() {}
void ComponentPanel::FillContextMenu(wxMenu&) {}
void ComponentPanel::OnWizardFinished(wxWizardEvent&) {}
// Skipping passes an unused command on to the parent windows; an override that handles one should
// leave that out.
void ComponentPanel::OnCommand(wxCommandEvent& event) { event.Skip(); }

ComponentFoldButton::ComponentFoldButton(ComponentPanel& owner, int id, const wxBitmap& bitmap, const wxSize& size)
    : wxBitmapButton(&owner, id, bitmap, wxDefaultPosition, size, wxBU_AUTODRAW, wxDefaultValidator, "button"),
      owner_(&owner)
{
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        // Skipped so the native button still gets its release and does not stay pressed.
        event.Skip();
        if (owner_)
            owner_->ToggleExpanded();
    });
}

ComponentText::ComponentText(ComponentPanel& owner, const wxString& text)
    : wxTextCtrl(&owner, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE, wxDefaultValidator,
                 "text"),
      owner_(&owner)
{
    Bind(wxEVT_TEXT, &ComponentText::Notify, this);
    Bind(wxEVT_SET_FOCUS, &ComponentText::Notify, this);
    Bind(wxEVT_KILL_FOCUS, &ComponentText::Notify, this);
}

void ComponentText::Notify(wxEvent& event)
{
    // Typing and both focus changes land here, so OnBackTextChanged may get text that has not
    // changed. SetBackText does not raise the text event.
    event.Skip();
    if (owner_)
        owner_->OnBackTextChanged(GetValue());
}
