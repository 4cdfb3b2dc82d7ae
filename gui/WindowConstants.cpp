/*
 * Builds each shared font through one helper, so the functions differ only in the size, family,
 * style and weight they pass.
 */
#include "gui/WindowConstants.h"

namespace window_constants {
namespace {

// The size is in points, not pixels, so the height in pixels depends on the display's resolution.
wxFont MakeFont(int points, wxFontFamily family, wxFontStyle style, wxFontWeight weight)
{
    return wxFont(wxFontInfo(points).Family(family).Style(style).Weight(weight));
}

}  // namespace

wxFont StandardFont()
{
    return MakeFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

wxFont StandardItalicFont()
{
    return MakeFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL);
}

wxFont StandardBoldFont()
{
    return MakeFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

// Asks for the same values as SettingsLabelFont, but a change to one does not reach the other.
wxFont StepBarBoldFont()
{
    return MakeFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

wxFont SpotLabelFont()
{
    return MakeFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

wxFont SettingsLabelFont()
{
    return MakeFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
}

wxFont SettingsHelpFont()
{
    return MakeFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

}  // namespace window_constants
