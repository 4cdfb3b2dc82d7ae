#include "gui/TextFit.h"

#include <algorithm>

#include <wx/font.h>
#include <wx/textctrl.h>
#include <wx/window.h>

int WidthToShow(const wxWindow& window, const wxString& text, int minimum, int padding, const wxFont* font)
{
    int width = 0;
    int height = 0;
    window.GetTextExtent(text, &width, &height, nullptr, nullptr, font);
    return std::max(minimum, width + padding);
}

void WidenToShow(wxTextCtrl& field, const wxString& widest, int minimum)
{
    const wxSize needed = field.GetSizeFromTextSize(field.GetTextExtent(widest).x);
    field.SetInitialSize(wxSize(std::max(minimum, needed.x), -1));
}
