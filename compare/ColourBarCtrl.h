#pragma once

#include "compare/ColourTarget.h"
#include "core/image/ColourSeparator.h"
#include "gui/widgets/DrawableView.h"

#include <wx/bitmap.h>
#include <wx/panel.h>

class ColourBarListener;
class ColourBarStatusSink;

// A horizontal colour bar cut into segments by separators that the user
// places (double-click), picks (click, Shift adds), drags (inner ones only,
// kept 5 pixels from their neighbours) and deletes (Delete). In gradient
// mode every segment blends from its left separator's colour above to its
// right separator's colour below; in flat mode it has one colour, hatched
// when marked "no colour". The first separator normally sits at 0 and the
// last at the right end; a resize scales every position.
//
// The owner sets the listener, the status sink and the two modes; the
// colour picker beside the bar reaches it as its ColourTarget.
class ColourBarCtrl : public wxPanel, public DrawableView, public ColourTarget {
public:
    static constexpr int kDeselectAll = 502;

    ColourBarCtrl(wxWindow* parent, const wxPoint& position, const wxSize& size);

    // Takes over the separators and forgets the selected segment.
    void SetSeparators(ColourSeparatorList separators);
    ColourSeparatorList& Separators() { return separators_; }
    // Inserts a separator at x between the two around it, coloured as the
    // bar shows that column; null when x lies on or outside every pair.
    ColourSeparator* InsertSeparatorAt(int x);
    int FindSeparatorByTag(int tag) const;
    void SelectAll(bool selected);
    void SelectOnly(int index);
    bool HasSelection() const;
    // Removes every selected separator (Delete).
    void RemoveSelected();
    void DeselectAll();

    void SetListener(ColourBarListener* listener) { listener_ = listener; }
    void SetStatusSink(ColourBarStatusSink* sink) { statusSink_ = sink; }
    void SetGradientMode(bool gradient) { gradientMode_ = gradient; }
    bool GradientMode() const { return gradientMode_; }
    void SetShowSeparators(bool show) { showSeparators_ = show; }
    bool ShowSeparators() const { return showSeparators_; }

    // The selected segment: left separator, right (null for one separator)
    // and the side the picker colours.
    ColourSeparator* SelectedLeft() const { return selectedLeft_; }
    ColourSeparator* SelectedRight() const { return selectedRight_; }
    bool LeftSide() const { return leftSide_; }

    // Paints the bar into `bitmap` (client size); what OnPaint shows.
    void Render(wxBitmap& bitmap);

    // ColourTarget
    void SetColour(PackedColour colour, bool notify) override;
    void AdjustBrightness(double factor, bool notify) override;

    // DrawableView
    void MoveView(const wxPoint& position) override { Move(position); }
    wxPoint ViewPosition() const override { return GetPosition(); }
    wxString ViewTitle() const override { return "Factor adjustment"; }
    wxSize ViewSize() const override { return GetSize(); }
    void HideView(bool hide) override { Show(!hide); }
    bool DrawView(wxDC&, const wxPoint&) override { return false; }

private:
    void ForgetSegment();
    void ShowHelp(const wxString& text);
    int IndexOf(const ColourSeparator* separator) const;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnDeselectAll(wxCommandEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    ColourSeparatorList separators_;
    wxBitmap offscreen_;
    bool bitmapStale_ = true;
    bool showSeparators_ = true;
    bool gradientMode_ = true;
    wxSize size_;
    // The separator under the mouse or being dragged, and its neighbours.
    ColourSeparator* hover_ = nullptr;
    ColourSeparator* hoverLeft_ = nullptr;
    ColourSeparator* hoverRight_ = nullptr;
    int lastClickX_ = 0;
    bool crossHairCursor_ = false;
    bool cursorSet_ = false;
    ColourSeparator* selectedLeft_ = nullptr;
    ColourSeparator* selectedRight_ = nullptr;
    bool leftSide_ = false;
    ColourBarListener* listener_ = nullptr;
    ColourBarStatusSink* statusSink_ = nullptr;
};
