#pragma once

#include <functional>
#include <optional>
#include <string>

#include <wx/bitmap.h>
#include <wx/bmpbuttn.h>
#include <wx/dnd.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

class ComponentContainer;
class ComponentFoldButton;
class ComponentText;
class wxBoxSizer;
class wxMenu;
class wxToggleButton;
class wxWizardEvent;

// Command ids that component panels and their containers handle.
namespace component_ids {
inline constexpr int kDeselectAll = 1000;     // container: SetSelected(false)
inline constexpr int kToggleBackSide = 1001;  // menu
inline constexpr int kNoOperation = 1002;     // menu; does nothing
inline constexpr int kClose = 1003;           // close buttons
inline constexpr int kCloseAlternative = 1004;
inline constexpr int kFold = 1005;
inline constexpr int kFoldAlternative = 1006;
inline constexpr int kEdit = 1009;
inline constexpr int kRemove = 12407;
// Commands handed to ComponentPanel::OnCommand.
inline constexpr int kFirstPanelCommand = 1010;
inline constexpr int kLastPanelCommand = 1110;
inline constexpr int kFirstOperationCommand = 12345;
inline constexpr int kLastOperationCommand = 12406;
}  // namespace component_ids

// A "component" of the experiment window: a small panel with a caption bar
// (caption button, optional fold and close buttons) above a content window.
// Its back side shows a free text instead of the content (the caption then
// reads "[Back]"). A panel can be dragged onto another panel: the drag text
// "TQcomponent.<parent id>.<panel id>" names it, and the panel it is dropped
// on moves it within their shared container or hands it to its own child
// container. Derived classes fill in the hooks.
//
// A left press on a panel with a fold button becomes a drag once the mouse,
// still held, has moved 3 pixels from the press; released before, it is a
// click. A Ctrl press, or one on a panel without a fold button, is a click
// at once.
//
// Every panel is in a process-wide list of live panels from construction to
// destruction (or until its container removes it); drops resolve only live
// panels.
class ComponentPanel : public wxPanel {
public:
    ComponentPanel(wxWindow* parent, ComponentContainer* container, void* context, const wxSize& size);
    ~ComponentPanel() override;

    // Stores the title and shows it on the caption button (unless the back
    // side is shown); with `bold` the caption becomes bold.
    void SetTitle(const wxString& title, bool bold = false);
    const wxString& GetTitle() const { return title_; }
    void SetBackText(const wxString& text);

    // Switches between front (content window) and back side (free text).
    void ToggleBackSide();
    // Folds the panel to its caption bar, or opens it showing the side it
    // showed before.
    void ToggleExpanded();

    bool IsBackSideShown() const { return backShown_; }
    bool IsExpanded() const { return expanded_; }
    ComponentContainer* GetContainer() const { return container_; }
    void* GetContext() const { return context_; }
    wxToggleButton* GetCaptionButton() const { return captionButton_; }
    ComponentText* GetBackTextControl() const { return backText_; }
    ComponentFoldButton* GetFoldButton() const { return foldButton_; }
    // The text a drag of this panel carries.
    std::string DragText() const;

    // What a drop of `text` on this panel does (see the class comment);
    // false when the drop is refused.
    bool AcceptDropText(const wxString& text);

    // Leaves the list of live panels early (the container is removing it).
    void Retire();

    // A live panel with that id whose parent has that id, or null.
    static ComponentPanel* FindLivePanel(long parentId, long panelId);

    // Runs the drag of a panel pressed at `press` (screen coordinates) and
    // tells how it ended and where the mouse was released. Tests replace the
    // platform's drag and drop, which would wait for a real mouse.
    struct DragOutcome {
        wxDragResult result = wxDragNone;
        wxPoint release;
    };
    using DragRunner =
        std::function<DragOutcome(ComponentPanel& panel, const wxString& text, const wxPoint& press)>;
    static DragRunner SetDragRunner(DragRunner runner);

    // Hooks.
    virtual void OnClick(bool flag);
    virtual bool HasSelection() const;
    virtual void OnBackTextChanged(const wxString& text);
    virtual void OnEditCommand();
    virtual ComponentContainer* GetChildContainer() const;
    virtual wxWindow* GetContentWindow() const;
    virtual void OnDoubleClick();
    virtual bool CanClose() const;
    virtual void OnRemoveCommand();
    virtual void RefreshContent();
    // Called each time the panel folded or opened. With a negative extra
    // height (see CreateCaptionBar) it does the folding itself.
    virtual void OnFold();
    virtual void FillContextMenu(wxMenu& menu);
    // Builds the caption bar: the caption button, a fold button when
    // `foldId` is not 0, a close button when `closeId` is not 0. A negative
    // `extraHeight` leaves folding to OnFold; otherwise the folded or opened
    // panel is made that much taller than its sizer's minimum.
    virtual void CreateCaptionBar(int closeId, int foldId, int extraHeight);
    virtual void OnWizardFinished(wxWizardEvent& event);
    virtual void OnCommand(wxCommandEvent& event);

protected:
    // A caption button that shows its title as given. GTK reads the
    // underscores of a button's label as mnemonic markers only when the
    // button was made with a label; one made empty shows "A1__plasma" for
    // "A1_plasma" once a title is set.
    static wxToggleButton* MakeCaptionButton(wxWindow* parent, const wxSize& size = wxDefaultSize);
    // The derived class may make its own caption button and back text before
    // CreateCaptionBar; otherwise CreateCaptionBar makes plain ones.
    void SetCaptionButton(wxToggleButton* button) { captionButton_ = button; }
    void SetBackTextControl(ComponentText* text) { backText_ = text; }

private:
    void OnPaintPanel(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnToggleBackSideMenu(wxCommandEvent& event);
    void OnEditMenu(wxCommandEvent& event);
    void OnNoOperation(wxCommandEvent& event);
    void OnRemoveMenu(wxCommandEvent& event);
    void OnCommandRange(wxCommandEvent& event);
    void OnWizardFinishedEvent(wxWizardEvent& event);
    void OnCaptionToggled(wxCommandEvent& event);
    // A left press that may still become a click or a drag: the event (its
    // window and modifiers) and where it was, in screen coordinates.
    struct PendingPress {
        wxMouseEvent event;
        wxPoint screen;
    };
    void RunDrag(const PendingPress& press);
    void ClickAt(wxMouseEvent& event);
    void ShowCaptionPushed();

    wxBoxSizer* panelSizer_ = nullptr;
    wxBoxSizer* captionSizer_ = nullptr;
    wxToggleButton* captionButton_ = nullptr;
    ComponentText* backText_ = nullptr;
    ComponentFoldButton* foldButton_ = nullptr;
    ComponentContainer* container_;
    void* context_;
    wxString title_;
    bool backShown_ = true;
    bool expanded_ = true;
    int extraHeight_ = 0;
    wxSize frontMinSize_;
    // The width the open panel asked for when it was folded: what a derived
    // panel widened it to for its content (a group for its widest gel panel)
    // is not in frontMinSize_ and must come back when it opens.
    int openMinWidth_ = -1;
    std::optional<PendingPress> press_;

    wxDECLARE_EVENT_TABLE();
};

// The fold button of a caption bar: releasing the left button on it folds
// or opens its panel.
class ComponentFoldButton : public wxBitmapButton {
public:
    ComponentFoldButton(ComponentPanel& owner, int id, const wxBitmap& bitmap, const wxSize& size);
    // The owner is going; later events reach nobody.
    void ForgetOwner() { owner_ = nullptr; }

private:
    ComponentPanel* owner_;
};

// The free text on a panel's back side; every change and every focus change
// reports the current text to the owner.
class ComponentText : public wxTextCtrl {
public:
    ComponentText(ComponentPanel& owner, const wxString& text);
    // The owner is going; GTK still reports the focus leaving the control
    // while it is destroyed with the panel.
    void ForgetOwner() { owner_ = nullptr; }

private:
    void Notify(wxEvent& event);
    ComponentPanel* owner_;
};
