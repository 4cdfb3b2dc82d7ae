#include "gui/TextFit.h"

#include <algorithm>

#include <wx/font.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace {

// The width that shows `text` whole in the field with its entry padding.
int FieldWidthFor(wxTextCtrl& field, const wxString& text, int minimum)
{
    return std::max(minimum, field.GetSizeFromTextSize(field.GetTextExtent(text).x).x);
}

}  // namespace

int WidthToShow(const wxWindow& window, const wxString& text, int minimum, int padding, const wxFont* font)
{
    int width = 0;
    int height = 0;
    window.GetTextExtent(text, &width, &height, nullptr, nullptr, font);
    return std::max(minimum, width + padding);
}

int LabelHeightToShow(const wxWindow& window, int minimum, const wxFont* font)
{
    int width = 0;
    int height = 0;
    int descent = 0;
    window.GetTextExtent("Hgy", &width, &height, &descent, nullptr, font);
    // Room for the label's border and its margin above and below.
    constexpr int kLabelMargin = 6;
    return std::max(minimum, height + kLabelMargin);
}

void WidenToShow(wxTextCtrl& field, const wxString& widest, int minimum)
{
    field.SetInitialSize(wxSize(FieldWidthFor(field, widest, minimum), -1));
    // GTK knows an entry's padding only once the entry is styled in its
    // shown window, which is later: the width is checked again then.
    field.CallAfter([&field, widest, minimum] {
        const int width = FieldWidthFor(field, widest, minimum);
        if (width <= field.GetMinSize().x)
            return;
        field.SetMinSize(wxSize(width, field.GetMinSize().y));
        if (wxWindow* parent = field.GetParent())
            parent->Layout();
        // A dialog fitted to its layout before is now too narrow for it: it
        // grows (never shrinks) to the layout's size.
        if (wxWindow* top = wxGetTopLevelParent(&field)) {
            const wxSize best = top->GetBestSize();
            const wxSize now = top->GetSize();
            if (best.x > now.x || best.y > now.y)
                top->SetSize(wxSize(std::max(best.x, now.x), std::max(best.y, now.y)));
            top->Layout();
        }
    });
}
