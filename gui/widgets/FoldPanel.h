#pragma once

#include "gui/widgets/FoldLayout.h"

#include <cstddef>
#include <vector>

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

class DrawableView;
class wxBitmapButton;
class wxButton;
class wxDC;

// A scrolled panel that stacks chart panels one below the other. Each
// section has a small shrink button at its left that folds the section away
// to a 16-pixel caption plate and opens it again; the sections below move up
// or down by the difference. The stack can be drawn onto any device context
// (printing). Sections are not owned: they are child windows of the panel.
//
// The left margin (20 pixels) is painted in a light blue.
class FoldPanel : public wxScrolledWindow {
public:
    explicit FoldPanel(wxWindow* parent);

    // Appends a section below the others (the view must be a child window
    // of this panel).
    void AddSection(DrawableView& view);

    // Width of the widest expanded section; height the sum of the expanded
    // sections' heights + 6.
    wxSize GetContentSize() const;

    // Draws the expanded sections one below the other, centred in the
    // content width, as one page; does nothing on an unusable context.
    void DrawSections(wxDC& dc);
    // The same onto a page that the caller started (a printout's page,
    // which the printing framework starts and ends itself).
    void DrawSectionsOnPage(wxDC& dc);

    // One pixel per scroll unit over (widest + 20) x (sum of heights + 6),
    // scrolled to the origin.
    void UpdateScrollArea();

    // Folds an open section or opens a folded one (what its shrink button
    // does).
    void ToggleSection(std::size_t index);

    std::size_t SectionCount() const { return sections_.size(); }
    bool IsExpanded(std::size_t index) const { return sections_.at(index).expanded; }
    wxBitmapButton* ShrinkButton(std::size_t index) const { return sections_.at(index).shrink; }
    wxButton* CaptionPlate(std::size_t index) const { return sections_.at(index).plate; }

    static const wxColour& MarginColour();

private:
    struct Entry {
        DrawableView* view = nullptr;
        wxBitmapButton* shrink = nullptr;
        wxButton* plate = nullptr;
        bool expanded = true;
    };

    std::vector<fold_layout::Section> LayoutSections() const;
    void OnShrinkClicked(wxCommandEvent& event);
    void OnPlateClicked(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);

    std::vector<Entry> sections_;
    wxBitmap marginCache_;
};
