#pragma once

#include <array>
#include <string_view>

#include <wx/font.h>

// Fonts, texts and tables that the window code of several folders shares.
// The fonts are built on each call (wxFont shares its data, so a copy is
// cheap) so that none outlives the GUI library at process exit. The Swiss
// family is the desktop's sans-serif font on GTK.
namespace window_constants {

wxFont StandardFont();        // 10 pt, Swiss, normal
wxFont StandardItalicFont();  // 10 pt, Swiss, italic
wxFont StandardBoldFont();    // 10 pt, Swiss, bold
wxFont StepBarBoldFont();     // 10 pt, default family, bold
wxFont SpotLabelFont();       // 8 pt, Swiss, normal
wxFont SettingsLabelFont();   // 10 pt, default family, bold
wxFont SettingsHelpFont();    // 10 pt, default family, normal

inline constexpr const char* SeparatorTooltip = "Drag to move the separator.";
inline constexpr const char* SegmentTooltip = "Double click to add new separator,\nor click to select a segment.";

// Digits of the seven-character gel identifier: base 33, the digits and the
// capital letters without U, V and W.
inline constexpr std::string_view EuidAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTXYZ";
static_assert(EuidAlphabet.size() == 33);

// Field choice and extra columns of the spot list export, in this order. The
// spelling of "Eperiment ID" is the one existing export files carry.
inline constexpr std::array<const char*, 11> SpotExportColumns = {
    "Tessarune gel file path", "Original gel file path", "Eperiment ID",
    "Superspot ID", "Superspot Name", "Spot ID",
    "Spot X pixel coordinate", "Spot Y pixel coordinate", "Spot intensity",
    "Spot isoelectric point", "Spot molecular weight",
};

}  // namespace window_constants
