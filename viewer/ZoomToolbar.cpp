/*
 * Builds the strip of navigation tools, bookmark buttons and title above a view and routes its
 * events. Bookmark commands are carried out on the ViewSet here; other commands are skipped, so
 * they travel on to the owner view. bookmarkUnderMouse_ links the handlers: enter events set it
 * and move the preview frame, a right click sets it for the popup menu, and the Delete command
 * reads it. The ViewSet is held by reference and must outlive the toolbar, whose destructor may
 * call it.
 */
#include "viewer/ZoomToolbar.h"

#include "gui/WindowHelpers.h"
#include "viewer/ImageView.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ViewCommands.h"
#include "viewer/ViewSet.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

namespace {

int toolbarCount = 0;

const wxSize kToolSize(16, 16);

wxBitmap Art(const wxArtID& id) { return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, kToolSize); }

// "B_BOOK1" .. "B_BOOK10": the bookmark's number on a light tab. Drawn on
// each call (a few hundred bytes), so none outlives the GUI library.
wxBitmap BookmarkBitmap(int number)
{
    wxBitmap bitmap(kToolSize.x, kToolSize.y, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 248, 200)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(160, 120, 0)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, kToolSize.x, kToolSize.y);
    dc.SetFont(wxFont(wxFontInfo(7).Family(wxFONTFAMILY_SWISS).Bold()));
    dc.SetTextForeground(*wxBLACK);
    const wxString text = wxString::Format("%d", number);
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (kToolSize.x - extent.x) / 2, (kToolSize.y - extent.y) / 2);
    // The bitmap must be released from the DC before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

ZoomToolbar::ZoomToolbar(ImageView& owner, ViewSet& viewSet)
    : wxPanel(&owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      owner_(owner), viewSet_(viewSet)
{
    using namespace view_commands;
    // The desktop's 16-pixel tool icons in GTK tool buttons need more than
    // the 19 pixels of 9-pixel bitmaps: the bars take their natural height.
    SetMinSize(wxSize(0, -1));
    // Both menus send the same command id; bookmarkUnderMouse_ tells OnCommand whether one
    // bookmark or the whole list is meant.
    deleteMenu_.Append(kDeleteBookmark, "Delete");
    deleteAllMenu_.Append(kDeleteBookmark, "Delete all");
    ++toolbarCount;

    const long style = wxTB_HORIZONTAL | wxTB_FLAT | wxNO_BORDER | wxTB_NODIVIDER;
    tools_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, "toolbar");
    captionBar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, "toolbar");
    tools_->SetToolBitmapSize(kToolSize);
    captionBar_->SetToolBitmapSize(kToolSize);

    tools_->AddSeparator();
    tools_->AddTool(kPreviousView, "", Art(wxART_GO_BACK), "Previous view");
    tools_->AddTool(kNextView, "", Art(wxART_GO_FORWARD), "Next view");
    tools_->AddSeparator();
    tools_->AddTool(kZoomIn, "", Art(wxART_PLUS), "Zoom in");
    tools_->AddTool(kZoomOut, "", Art(wxART_MINUS), "Zoom out");
    tools_->AddSeparator();
    tools_->AddCheckTool(kMagnifier, "", Art(wxART_FIND), wxNullBitmap, "Show magnifier");
    tools_->AddCheckTool(kOverview, "", Art(wxART_REPORT_VIEW), wxNullBitmap, "Show overview");
    tools_->AddTool(kOriginalSize, "", Art(wxART_GO_HOME), "Original size");
    tools_->AddTool(kFitToWindow, "", Art(wxART_FULL_SCREEN), "Fit to window");
    tools_->AddSeparator();
    tools_->AddTool(kAddBookmark, "", Art(wxART_ADD_BOOKMARK), "Add to bookmarks");
    tools_->Realize();

    captionBar_->AddSeparator();
    caption_ = new wxStaticText(captionBar_, wxID_ANY, "");
    captionBar_->AddControl(caption_);
    captionBar_->AddSeparator();
    captionBar_->AddTool(kClose, "", Art(wxART_CLOSE), "Close");
    captionBar_->Realize();

    sizer_ = new wxBoxSizer(wxHORIZONTAL);
    // The tools take the spare width and the caption bar keeps its own, so the title and Close
    // stay at the right edge.
    sizer_->Add(tools_, 1, wxEXPAND);
    sizer_->Add(captionBar_, 0, wxEXPAND);
    SetSizer(sizer_);
    // Comes after the sizer is filled, because SetTitle sets the caption bar's minimum size in it.
    SetTitle("");
    // Bookmarks stored before this toolbar existed get their buttons here.
    for (int i = 0; i < ViewSet::kBookmarkCount; ++i) {
        if (viewSet_.IsBookmarkInUse(i))
            AddBookmarkButton(i);
    }

    Bind(wxEVT_TOOL, &ZoomToolbar::OnCommand, this);
    Bind(wxEVT_MENU, &ZoomToolbar::OnCommand, this);
    Bind(wxEVT_TOOL_ENTER, &ZoomToolbar::OnToolEnter, this);
    Bind(wxEVT_TOOL_RCLICKED, &ZoomToolbar::OnToolRightClick, this);
    // Mouse events do not travel from a child window to its parent, so the panel and the tool bar
    // are bound separately.
    for (wxWindow* bar : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(tools_)}) {
        for (const auto type : {wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN})
            bar->Bind(type, &ZoomToolbar::OnMouse, this);
    }
}

ZoomToolbar::~ZoomToolbar()
{
    --toolbarCount;
    // With the toolbar gone no leave event will clear the frame, so it is removed from the views
    // here.
    if (bookmarkUnderMouse_ != 0)
        viewSet_.PreviewBookmark(-1);
}

int ZoomToolbar::Count() { return toolbarCount; }

void ZoomToolbar::SetTitle(const wxString& title)
{
    // The title is a name: "&" is no mnemonic.
    caption_->SetLabelText(title);
    caption_->SetBackgroundColour(tools_->GetBackgroundColour());
    // Realize lets the bar take in the new label before its best size is read. The minimum is that
    // width plus 5 pixels, so a bar of 120 gets 125, and the sizer keeps this room for the title.
    captionBar_->Realize();
    const wxSize best = captionBar_->GetBestSize();
    sizer_->SetItemMinSize(captionBar_, wxSize(best.x + 5, best.y));
    Layout();
}

// Undoes the escaping of SetLabelText: "R&D" is stored as "R&&D" and comes back as "R&D".
wxString ZoomToolbar::GetTitle() const { return caption_->GetLabelText(); }

void ZoomToolbar::AddBookmarkButton(int index)
{
    if (index < 0 || index >= ViewSet::kBookmarkCount)
        return;
    const int id = view_commands::kFirstBookmark + index;
    // New tools go to the end, so buttons stand in the order they were added: with 1, 2 and 3
    // shown, deleting 1 and adding it again gives 2, 3, 1.
    if (tools_->FindById(id) == nullptr)
        tools_->AddTool(id, "", BookmarkBitmap(index + 1), "");
    tools_->Realize();
    Layout();
}

void ZoomToolbar::DeleteBookmarkButton(int index)
{
    const int id = view_commands::kFirstBookmark + index;
    if (tools_->FindById(id) != nullptr) {
        tools_->DeleteTool(id);
        tools_->Realize();
        Layout();
    }
}

bool ZoomToolbar::HasTool(int id) const { return tools_->FindById(id) != nullptr || captionBar_->FindById(id) != nullptr; }

void ZoomToolbar::ToggleTool(int id, bool on)
{
    if (tools_->FindById(id) != nullptr)
        tools_->ToggleTool(id, on);
}

bool ZoomToolbar::IsToolChecked(int id) const { return tools_->FindById(id) != nullptr && tools_->GetToolState(id); }

void ZoomToolbar::Realize()
{
    tools_->Realize();
    Layout();
}

bool ZoomToolbar::SetBackgroundColour(const wxColour& colour)
{
    // The null tests below cover a call made before the constructor has created the children.
    const bool changed = wxPanel::SetBackgroundColour(colour);
    if (tools_ != nullptr)
        tools_->SetBackgroundColour(colour);
    if (captionBar_ != nullptr)
        captionBar_->SetBackgroundColour(colour);
    if (caption_ != nullptr)
        caption_->SetBackgroundColour(colour);
    return changed;
}

void ZoomToolbar::OnMouse(wxMouseEvent& event)
{
    // Skipped so that the window under the mouse still gets its normal handling of the event.
    event.Skip();
    if (event.Leaving() && event.GetEventObject() == tools_)
        PreviewBookmarkUnderMouse(0);
    if (event.LeftDown()) {
        owner_.GetCanvas().SetFocus();
        owner_.ShowStatus(event);
    }
}

// GTK's tool bar cannot tell which tool lies at a position, so the tool
// under the mouse comes from the tool bar's own enter events (the tool's id,
// -1 when the mouse leaves the tools).
void ZoomToolbar::OnToolEnter(wxCommandEvent& event)
{
    event.Skip();
    const int id = event.GetInt();
    // The navigation tools and the -1 for leaving map to 0, meaning no bookmark.
    PreviewBookmarkUnderMouse(id >= view_commands::kAddBookmark ? id : 0);
}

void ZoomToolbar::OnToolRightClick(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id < view_commands::kAddBookmark) {
        event.Skip();
        return;
    }
    // Kept for OnCommand, which gets the id of the chosen menu entry, not that of the tool.
    bookmarkUnderMouse_ = id;
    PopupMenuAt(*this, id == view_commands::kAddBookmark ? deleteAllMenu_ : deleteMenu_,
                ScreenToClient(wxGetMousePosition()));
}

// Ids become slot numbers: button 222 previews slot 2. "Add to bookmarks" (219) gives -1 and 0
// gives -220; neither is a slot, so PreviewBookmark removes the frames. An unchanged id returns
// early and spares the views a redraw.
void ZoomToolbar::PreviewBookmarkUnderMouse(int id)
{
    if (id == bookmarkUnderMouse_)
        return;
    bookmarkUnderMouse_ = id;
    viewSet_.PreviewBookmark(id - view_commands::kFirstBookmark);
}

void ZoomToolbar::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == view_commands::kDeleteBookmark) {
        // A right click on button 222 deletes slot 2; one on "Add to bookmarks" gives 219 - 220 =
        // -1, and a negative index deletes every bookmark.
        viewSet_.DeleteBookmark(bookmarkUnderMouse_ - view_commands::kFirstBookmark);
        return;
    }
    if (id == view_commands::kAddBookmark) {
        viewSet_.AddBookmark(&owner_);
        return;
    }
    if (id >= view_commands::kFirstBookmark && id < view_commands::kFirstBookmark + ViewSet::kBookmarkCount) {
        viewSet_.GoToBookmark(id - view_commands::kFirstBookmark);
        return;
    }
    // The view's own commands.
    event.Skip();
}
