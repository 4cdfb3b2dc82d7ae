#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>

// The about box: the splash picture with the version written on it (and in
// the title, "Tessarune <version>"), whose title rectangle (x 35..229,
// y 10..49 inclusive) is a link to the product's web page. A click elsewhere,
// or on the link before the pointer moved there, closes the box (wxID_CANCEL).
class AboutDialog : public wxDialog {
public:
    static constexpr const char* kProductPage = "https://tessarune.example.org/";
    static constexpr const char* kVersion = "4.0.0.16";
    // The version line's top and its distance from the right edge, on the
    // line of the picture's maker name.
    static constexpr int kVersionTop = 230;
    static constexpr int kVersionMargin = 14;
    static inline const wxRect kLinkRect{35, 10, 195, 40};

    explicit AboutDialog(wxWindow* parent);

    bool HandCursorShown() const { return handCursor_; }
    const wxBitmap& Picture() const { return picture_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    wxBitmap picture_;
    bool handCursor_ = false;
};
