#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

// The program's pictures, drawn in code so that the executable needs no
// files beside it: the splash picture (also the about box), the wallpaper of
// the experiment area, the maker's logo and the window icon.
namespace artwork {

wxBitmap SplashPicture();     // 460 x 260
wxBitmap WallpaperPicture();  // 500 x 400, tiles without seams
// The maker's logo on the colour LogoBackground(), which shows through.
wxBitmap MarvelloLogo();
wxColour LogoBackground();  // (212, 208, 200)
wxIcon ProgramIcon();       // 32 x 32

}  // namespace artwork
