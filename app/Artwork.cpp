/*
 * Draws the program's pictures in memory with wxWidgets, so wxApp must be initialised before a
 * call. GelImage turns a size, a spot count and a seed into an RGB image; the splash, the
 * wallpaper and the icon are that image, the splash with text on top, while the logo is a circle
 * and a word on a plain ground. Nothing is kept between calls: each builds a new picture.
 */
#include "app/Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace artwork {
namespace {

// A gel-like picture: dark spots of Gaussian profile on a light background
// graded from top to bottom. Deterministic, so every start looks the same.
wxImage GelImage(int width, int height, int spots, std::uint32_t seed)
{
    wxImage image(width, height);
    unsigned char* rgb = image.GetData();
    std::vector<float> ink(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);
    std::uint32_t state = seed;
    const auto next = [&state] {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Each spot takes
        // four values in a fixed order, so adding or reordering a draw changes the pictures.
        state = state * 1664525u + 1013904223u;  // small LCG: enough for artwork
        // The upper 24 bits fit a float exactly, so the result stays in [0, 1) and never rounds up
        // to 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int s = 0; s < spots; ++s) {
        const float cx = next() * static_cast<float>(width);
        const float cy = next() * static_cast<float>(height);
        const float r = 2.0f + next() * 7.0f;
        const float strength = 0.3f + next() * 0.7f;
        // Ink is added only within three radii, where the profile has dropped to exp(-4.5), about
        // 1% of its peak. The box is cut at the borders: cx = 5 and r = 4 give -7, so x0 is 0, and
        // x1 is 17.
        const int x0 = std::max(0, static_cast<int>(cx - 3 * r));
        const int x1 = std::min(width - 1, static_cast<int>(cx + 3 * r));
        const int y0 = std::max(0, static_cast<int>(cy - 3 * r));
        const int y1 = std::min(height - 1, static_cast<int>(cy + 3 * r));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float dx = (static_cast<float>(x) - cx) / r;
                const float dy = (static_cast<float>(y) - cy) / r;
                ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] +=
                    strength * std::exp(-0.5f * (dx * dx + dy * dy));
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        const float shade = 1.0f - 0.15f * static_cast<float>(y) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            // Overlapping spots can sum above 1, and without the cap the colours below could fall
            // under 0. As v goes from 0 to 1, red goes from 225 to 35 before shading.
            const float v = std::min(1.0f,
                ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]);
            const std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x));
            rgb[at + 0] = static_cast<unsigned char>((225.0f - 190.0f * v) * shade);
            rgb[at + 1] = static_cast<unsigned char>((232.0f - 170.0f * v) * shade);
            rgb[at + 2] = static_cast<unsigned char>((240.0f - 110.0f * v) * shade);
        }
    }
    return image;
}

}  // namespace

wxBitmap SplashPicture()
{
    wxBitmap bitmap(GelImage(460, 260, 140, 20250101u));
    wxMemoryDC dc(bitmap);
    dc.SetBackgroundMode(wxTRANSPARENT);
    // The title sits where the about box's link rectangle is (35..229, 10..49).
    dc.SetFont(wxFontInfo(26).Family(wxFONTFAMILY_SWISS).Bold());
    dc.SetTextForeground(wxColour(20, 40, 110));
    dc.DrawText("Tessarune", 35, 10);
    dc.SetFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
    dc.SetTextForeground(wxColour(40, 40, 60));
    dc.DrawText("Two-dimensional gel image analysis", 37, 56);
    // Shares its top, 230, with AboutDialog::kVersionTop: move both together.
    dc.DrawText("Marvello Laboratories", 37, 230);
    // Detaches the bitmap from the device context, which wxWidgets requires before it is used
    // elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxBitmap WallpaperPicture() { return wxBitmap(GelImage(500, 400, 220, 7u)); }

wxColour LogoBackground() { return wxColour(212, 208, 200); }

wxBitmap MarvelloLogo()
{
    wxBitmap bitmap(120, 28, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(LogoBackground()));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(150, 20, 40)));
    dc.DrawCircle(13, 14, 10);
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS).Bold());
    dc.SetTextForeground(wxColour(60, 60, 70));
    dc.DrawText("Marvello", 29, 5);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxIcon ProgramIcon()
{
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(GelImage(32, 32, 6, 3u)));
    return icon;
}

}  // namespace artwork
