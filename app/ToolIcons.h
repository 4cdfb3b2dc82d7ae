#pragma once

#include <string>
#include <vector>

#include <wx/bitmap.h>

// The toolbar icons and the step bar's skin tiles. Tool icons come from the
// desktop's icon theme (freedesktop names, through wxArtProvider); where the
// theme has none (no theme installed), a tile with a letter drawn in code
// stands in, so that the program needs no picture files. Unknown names give
// a plain grey picture.
namespace artwork {

// A 32 x 32 tool icon by its resource name ("I_NEW", "I_DETECT", ...): the
// theme's icon when there is one, else the letter tile.
wxBitmap ToolIcon(const std::string& name);
// The theme's icon alone (32 x 32), or an invalid bitmap when the theme has
// none of the tool's names.
wxBitmap ThemedToolIcon(const std::string& name);
// The drawn letter tile alone.
wxBitmap LetterToolIcon(const std::string& name);
// The picture of a disabled tool: the icon in light grey at half its
// opacity. GTK's own dimming of a disabled tool's picture was too faint to
// tell it from an enabled one.
wxBitmap DisabledToolIcon(const wxBitmap& icon);
// The freedesktop icon names tried for a tool, best first; none for an
// unknown name.
std::vector<std::string> ThemeIconNames(const std::string& name);
// An 8 x 8 skin tile of the step bar ("B_BAR_TOPLEFT", ..., "B_BAR_CENTER").
wxBitmap StepBarTile(const std::string& name);

}  // namespace artwork
