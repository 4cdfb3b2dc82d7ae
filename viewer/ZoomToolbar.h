#pragma once

#include <wx/menu.h>
#include <wx/panel.h>

class ImageView;
class ViewSet;
class wxBoxSizer;
class wxStaticText;
class wxToolBar;

// ZoomToolbar: the strip above an image view: a tool bar with the
// navigation tools (200-207, 219) and one button per bookmark in use
// (220-229), and a caption bar with the view's title and a Close tool (209).
// Tool commands go to the owner view. Moving the mouse over a bookmark
// button previews the bookmark as a frame in every view of the set; a right
// click on a bookmark offers "Delete", on "Add to bookmarks" "Delete all".
// A program-wide count of existing toolbars lets views stop at 100.
class ZoomToolbar : public wxPanel {
public:
    ZoomToolbar(ImageView& owner, ViewSet& viewSet);
    ~ZoomToolbar() override;

    static int Count();

    void SetTitle(const wxString& title);
    wxString GetTitle() const;
    // Tool 220 + index (0-9).
    void AddBookmarkButton(int index);
    void DeleteBookmarkButton(int index);
    bool HasTool(int id) const;
    void ToggleTool(int id, bool on);
    bool IsToolChecked(int id) const;
    void Realize();
    bool SetBackgroundColour(const wxColour& colour) override;
    wxToolBar& GetToolBar() { return *tools_; }

private:
    void OnMouse(wxMouseEvent& event);
    void OnToolEnter(wxCommandEvent& event);
    void OnToolRightClick(wxCommandEvent& event);
    void PreviewBookmarkUnderMouse(int id);
    void OnCommand(wxCommandEvent& event);

    ImageView& owner_;
    ViewSet& viewSet_;
    wxToolBar* tools_ = nullptr;
    wxToolBar* captionBar_ = nullptr;
    wxStaticText* caption_ = nullptr;
    wxBoxSizer* sizer_ = nullptr;
    wxMenu deleteMenu_;
    wxMenu deleteAllMenu_;
    int bookmarkUnderMouse_ = 0;
};
