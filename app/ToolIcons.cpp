#include "app/ToolIcons.h"

#include <array>
#include <string_view>

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/brush.h>

namespace artwork {
namespace {

struct IconLook {
    std::string_view name;
    const char* letters;
    unsigned char red, green, blue;
    // Freedesktop names, best first; the legacy full-colour icons of the
    // Adwaita theme have them all.
    std::array<const char*, 2> themeNames;
};

constexpr int kIconSide = 32;

// Each tool gets a rounded tile of its own colour with a short mark; the
// colours group the tools: files blue, spot tools green, analysis violet.
constexpr std::array kIcons = {
    IconLook{"I_NEW", "N", 70, 110, 180, {"document-new", nullptr}},
    IconLook{"I_OPEN", "O", 70, 110, 180, {"document-open", nullptr}},
    IconLook{"I_HISTORY", "H", 120, 120, 140, {"document-open-recent", "edit-undo"}},
    IconLook{"I_ZOOMVIEW", "Z", 60, 140, 160, {"zoom-in", nullptr}},
    IconLook{"I_DETECT", "D", 200, 120, 40, {"edit-find", nullptr}},
    IconLook{"I_PARWIZ", "W", 200, 150, 40, {"preferences-system", "document-properties"}},
    IconLook{"I_SELECT", "Se", 80, 150, 80, {"edit-select-all", nullptr}},
    IconLook{"I_DRAW", "Dr", 80, 150, 80, {"insert-object", "accessories-text-editor"}},
    IconLook{"I_GROW", "+", 80, 150, 80, {"list-add", nullptr}},
    IconLook{"I_SHRINK", "-", 80, 150, 80, {"list-remove", nullptr}},
    IconLook{"I_SPLIT", "/", 80, 150, 80, {"edit-cut", nullptr}},
    IconLook{"I_MERGE", "M", 80, 150, 80, {"insert-link", nullptr}},
    IconLook{"I_DELETE", "X", 170, 60, 60, {"edit-delete", nullptr}},
    IconLook{"I_ANSETS", "A", 130, 80, 150, {"x-office-spreadsheet", "applications-office"}},
};

const IconLook* LookOf(const std::string& name)
{
    for (const IconLook& each : kIcons) {
        if (each.name == name)
            return &each;
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> ThemeIconNames(const std::string& name)
{
    std::vector<std::string> names;
    if (const IconLook* look = LookOf(name)) {
        for (const char* themeName : look->themeNames) {
            if (themeName != nullptr)
                names.emplace_back(themeName);
        }
    }
    return names;
}

wxBitmap ThemedToolIcon(const std::string& name)
{
    for (const std::string& themeName : ThemeIconNames(name)) {
        // On GTK an art id that is not one of wxART_* is looked up as an
        // icon name of the desktop's theme.
        wxBitmap bitmap = wxArtProvider::GetBitmap(wxString::FromUTF8(themeName), wxART_TOOLBAR,
                                                   wxSize(kIconSide, kIconSide));
        if (!bitmap.IsOk())
            continue;
        // Themes ship 24 and 48 pixel pictures; the toolbar's tools are 32.
        if (bitmap.GetWidth() != kIconSide || bitmap.GetHeight() != kIconSide)
            bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(kIconSide, kIconSide, wxIMAGE_QUALITY_HIGH));
        return bitmap;
    }
    return wxNullBitmap;
}

wxBitmap ToolIcon(const std::string& name)
{
    wxBitmap themed = ThemedToolIcon(name);
    return themed.IsOk() ? themed : LetterToolIcon(name);
}

wxBitmap LetterToolIcon(const std::string& name)
{
    IconLook look{"", "", 160, 160, 160, {nullptr, nullptr}};
    if (const IconLook* known = LookOf(name))
        look = *known;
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

wxBitmap DisabledToolIcon(const wxBitmap& icon)
{
    if (!icon.IsOk())
        return icon;
    wxImage image = icon.ConvertToImage();
    if (!image.HasAlpha())
        image.InitAlpha();
    // Light grey, at half the opacity.
    image = image.ConvertToDisabled(255);
    unsigned char* alpha = image.GetAlpha();
    for (int i = 0; alpha != nullptr && i < image.GetWidth() * image.GetHeight(); ++i)
        alpha[i] = static_cast<unsigned char>(alpha[i] / 2);
    return wxBitmap(image);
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
