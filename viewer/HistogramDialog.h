#pragma once

#include <wx/dialog.h>

#include <vector>

class DisplayRangeTarget;
class Gel;
class GelHistogram;
class HistogramPanel;
class wxButton;
class wxCheckBox;
class wxToolBar;

// HistogramDialog: the modeless "Histogram of <gel>" dialog of a gel view.
// It shows the gel's grey-value histogram and sets the display range (the
// minimum and maximum grey values that the views map onto their scale) by
// dragging the lines, by nine buttons that move them by 100 or reset them,
// and by up to nine range bookmarks, which live as long as the dialog. It
// also switches the gel between grey and colour display. Every change goes
// at once to the DisplayRangeTarget, which repaints the views.
//
// The gel view creates it once and keeps it; closing only hides it. Close
// stores the gel's histogram lines; Escape hides without storing.
class HistogramDialog : public wxDialog {
public:
    enum Id {
        kClose = 500,
        kMinimumLeft = 501,
        kMinimumReset = 502,
        kMinimumRight = 503,
        kMaximumLeft = 504,
        kMaximumReset = 505,
        kMaximumRight = 506,
        kBothLeft = 507,
        kBothReset = 508,
        kBothRight = 509,
        kColour = 510,
        kSynchronize = 511,
        kRemoveBookmark = 512,
        kAddBookmark = 513,
        kFirstBookmark = 514,
        kLastBookmarkId = 523,
    };
    static constexpr int kMaximumBookmarks = 9;
    static constexpr int kStep = 100;

    HistogramDialog(wxWindow* parent, GelHistogram& histogram, Gel& gel, DisplayRangeTarget& target);
    ~HistogramDialog() override;

    // The colour mode and the "Synchronize" box follow the gel and the view
    // menu again; the panel repaints.
    void Resync();

    // The current display range of the gel (its user range).
    void GetRange(int& minimum, int& maximum);
    // Applies a range (each end kept within 0..65535) to the target.
    void ApplyRange(int minimum, int maximum);
    // What a press of button or check box `id` does.
    void RunCommand(int id);
    // The bookmark tool commands 512-523.
    void RunBookmarkCommand(int id);
    void ReleaseBookmarkTools();
    int GetBookmarkCount() const { return static_cast<int>(bookmarkMinima_.size()); }
    int GetBookmarkMinimum(int i) const { return bookmarkMinima_[static_cast<std::size_t>(i)]; }
    int GetBookmarkMaximum(int i) const { return bookmarkMaxima_[static_cast<std::size_t>(i)]; }
    bool IsBookmarkPressed(int i) const;

    Gel& GetGel() { return gel_; }
    GelHistogram& GetHistogram() { return histogram_; }
    HistogramPanel* GetPanel() { return panel_; }
    wxToolBar* GetBookmarkBar() { return toolbar_; }
    // Hides the dialog without storing (Escape on the panel).
    void HideWithoutStoring();

private:
    void OnClose(wxCloseEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnButtonHover(wxMouseEvent& event);
    void OnBookmarkTool(wxCommandEvent& event);

    void AddBookmark();
    void SelectBookmark(int index);
    void RemoveSelectedBookmark();

    std::vector<wxButton*> buttons_;
    DisplayRangeTarget& target_;
    HistogramPanel* panel_ = nullptr;
    wxCheckBox* colour_ = nullptr;
    wxCheckBox* synchronize_ = nullptr;
    GelHistogram& histogram_;
    wxButton* close_ = nullptr;
    Gel& gel_;
    wxToolBar* toolbar_ = nullptr;
    std::vector<int> bookmarkMinima_;
    std::vector<int> bookmarkMaxima_;
};
