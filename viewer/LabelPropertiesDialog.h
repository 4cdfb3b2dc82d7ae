#pragma once

#include "viewer/SpotLabelStyle.h"

#include <wx/dialog.h>

class wxNotebook;

// Where a click falls in the width picker of the label dialog: the value of
// the row at height y of a picker `height` pixels high that lists the
// values minimum..maximum in rows of equal height; clamped to the range.
int WidthPickerValueAt(int y, int height, int minimum, int maximum);

// What a click in a colour chooser of `width` x `height` pixels chooses:
// -1 the "No Color" bar, the palette index of a colour cell, or -2 nothing.
// The bar runs from y = 2, 16 pixels high; below it from y = 18 the palette
// colours in cells 14 x 16, as many columns as fit in the width less 8,
// the block centred.
int ColourChooserHit(int x, int y, int width, int height, int paletteSize);

// LabelPropertiesDialog: the modal "Spot Label Properties" dialog. It edits
// a copy of the program's label style: font and text colour on its "Font"
// page, border and arrow widths (0-10) and the border and background colours
// (each may be "No Color") on its "Border" page. Apply makes the copy the
// program's style and re-places every label (ResetAllLabelLayouts); OK
// applies and closes; Cancel closes and changes nothing.
class LabelPropertiesDialog : public wxDialog {
public:
    static constexpr int kOk = 1001;
    static constexpr int kCancel = 1002;
    static constexpr int kApply = 1003;
    static constexpr int kSample = 2001;
    static constexpr int kFontButton = 2003;
    static constexpr int kBorderWidth = 3001;
    static constexpr int kArrowWidth = 3002;
    static constexpr int kBorderColour = 3003;
    static constexpr int kBackgroundColour = 3004;

    explicit LabelPropertiesDialog(wxWindow* parent);

    SpotLabelStyle& GetStyle() { return style_; }
    void Apply();
    // Redraws the sample and the preview after a change of the style copy.
    void RefreshPreviews();

    wxNotebook* Pages() const { return notebook_; }
    // The "Border Color" / "Background Color" notebook of the "Border" page.
    wxNotebook* ColourPages() const { return colourPages_; }

private:
    void OnButton(wxCommandEvent& event);
    void ChooseFont();

    SpotLabelStyle style_;
    wxNotebook* notebook_ = nullptr;
    wxNotebook* colourPages_ = nullptr;
    wxWindow* fontPage_ = nullptr;
    wxWindow* borderPage_ = nullptr;
};
