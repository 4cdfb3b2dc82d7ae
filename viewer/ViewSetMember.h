#pragma once

class ImageView;

// ViewSetMember: what a ViewSet asks of each view it keeps in step. ImageView
// implements it for real windows; tests implement it with plain objects that
// record the calls. Coordinates are set coordinates (zoomed pixels without
// the view's own shift) unless said otherwise.
class ViewSetMember {
public:
    virtual ~ViewSetMember() = default;

    // Shows the view at `zoom` centred at (x, y); a zoom below 0 only centres.
    virtual void ApplyView(double zoom, int x, int y) = 0;
    // This view's displacement in image pixels against the set's centre.
    virtual float GetShiftX() const = 0;
    virtual float GetShiftY() const = 0;
    // Called after each view received a new zoom and centre.
    virtual void Sync3DRegion() {}
    virtual void ShowBars(bool toolbar, bool scrollbars) = 0;
    // Bookmark buttons 220 + index on the view's toolbar, when it has one.
    virtual void AddBookmarkButton(int index) = 0;
    virtual void DeleteBookmarkButton(int index) = 0;
    // Draws the frame of a view with `zoom` centred at (x, y); zoom < 0
    // removes the frame drawn last.
    virtual void DrawViewFrame(double zoom, int x, int y) = 0;
    // Moves the cross hair to the client point (x, y); (-1, -1) hides it.
    virtual void MoveCrossHair(int x, int y) = 0;
    virtual void SetMagnifier(bool on) = 0;
    virtual void Redraw() = 0;
    // Destroys the view's window (the set's destructor does this for views
    // still in it).
    virtual void DestroyView() = 0;
    // The image view behind the member; null for test doubles.
    virtual ImageView* AsImageView() { return nullptr; }
};
