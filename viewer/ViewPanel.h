#pragma once

#include <wx/panel.h>

// ViewPanel: the base panel of image views. With keep-alive set, hiding the
// panel parks its native window off-screen at (15000, 15000) instead of
// hiding it, so that views that are switched often (pair-match panes, the
// zoom view) keep their native state; showing moves it back to the last
// placement the layout gave it. A page of a book control is neither hidden
// nor moved: the book places it, and hiding a page's native window would
// make GTK show another page.
class ViewPanel : public wxPanel {
public:
    ViewPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);

    // Refreshes the panel without erasing its background.
    virtual void Redraw() { Refresh(false); }

    void SetKeepAlive(bool keepAlive) { keepAlive_ = keepAlive; }
    bool IsKeptAlive() const { return keepAlive_; }
    bool Show(bool show = true) override;

protected:
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    static constexpr int kParkedPosition = 15000;

    bool IsBookPage() const;

    bool keepAlive_ = false;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
};
