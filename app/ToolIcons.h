#pragma once

#include <string>

#include <wx/bitmap.h>

// The toolbar icons and the step bar's skin tiles, drawn in code so that the
// program needs no picture files. Unknown names give a plain grey picture.
namespace artwork {

// A 32 x 32 tool icon by its resource name ("I_NEW", "I_DETECT", ...).
wxBitmap ToolIcon(const std::string& name);
// An 8 x 8 skin tile of the step bar ("B_BAR_TOPLEFT", ..., "B_BAR_CENTER").
wxBitmap StepBarTile(const std::string& name);

}  // namespace artwork
