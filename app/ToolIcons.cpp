#include "app/ToolIcons.h"

#include <array>
#include <string_view>

#include <wx/dcmemory.h>
#include <wx/pen.h>
#include <wx/brush.h>

namespace artwork {
namespace {

struct IconLook {
    std::string_view name;
    const char* letters;
    unsigned char red, green, blue;
};

// Each tool gets a rounded tile of its own colour with a short mark; the
// colours group the tools: files blue, spot tools green, analysis violet.
constexpr std::array kIcons = {
    IconLook{"I_NEW", "N", 70, 110, 180},      IconLook{"I_OPEN", "O", 70, 110, 180},
    IconLook{"I_HISTORY", "H", 120, 120, 140}, IconLook{"I_ZOOMVIEW", "Z", 60, 140, 160},
    IconLook{"I_DETECT", "D", 200, 120, 40},   IconLook{"I_PARWIZ", "W", 200, 150, 40},
    IconLook{"I_SELECT", "Se", 80, 150, 80},   IconLook{"I_DRAW", "Dr", 80, 150, 80},
    IconLook{"I_GROW", "+", 80, 150, 80},      IconLook{"I_SHRINK", "-", 80, 150, 80},
    IconLook{"I_SPLIT", "/", 80, 150, 80},     IconLook{"I_MERGE", "M", 80, 150, 80},
    IconLook{"I_DELETE", "X", 170, 60, 60},    IconLook{"I_ANSETS", "A", 130, 80, 150},
};

}  // namespace

wxBitmap ToolIcon(const std::string& name)
{
    IconLook look{"", "", 160, 160, 160};
    for (const IconLook& each : kIcons) {
        if (each.name == name)
            look = each;
    }
    wxBitmap bitmap(32, 32, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(40, 40, 40)));
    dc.SetBrush(wxBrush(wxColour(look.red, look.green, look.blue)));
    dc.DrawRoundedRectangle(2, 2, 28, 28, 5);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(11).Bold());
    const wxString text = look.letters;
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (32 - extent.x) / 2, (32 - extent.y) / 2);
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, wxColour(192, 192, 192)));
    return bitmap;
}

wxBitmap StepBarTile(const std::string& name)
{
    // A soft green-grey plate with a lighter top edge and a darker bottom
    // edge; the tiles join without seams.
    const bool top = name.find("TOP") != std::string::npos;
    const bool bottom = name.find("BOT") != std::string::npos;
    const bool left = name.find("LEFT") != std::string::npos;
    const bool right = name.find("RIGHT") != std::string::npos;
    wxImage image(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int shade = 232;
            if (top && y == 0)
                shade = 250;
            if (bottom && y == 7)
                shade = 170;
            if (left && x == 0)
                shade = 245;
            if (right && x == 7)
                shade = 175;
            image.SetRGB(x, y, static_cast<unsigned char>(shade - 8), static_cast<unsigned char>(shade),
                         static_cast<unsigned char>(shade - 14));
        }
    }
    return wxBitmap(image, 24);
}

}  // namespace artwork
