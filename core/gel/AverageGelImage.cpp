/*
 * Prepares an average gel's file name and builds its picture in two separate ways. AddMeanShare
 * accumulates truncated shares of the warped gels, one call per gel, in an image the caller keeps.
 * RenderSpotsImage instead paints a synthetic picture: it finds the densest spot, fills the
 * background and hands the usable spots to AddGaussianSpotToImage, whose bumps add up where they
 * overlap. Pixels hold 16 bits, so both ways saturate instead of wrapping.
 */
#include "core/gel/AverageGelImage.h"

#include "core/base/Image16.h"
#include "core/spot/Spot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Grey value of the artificial image where no spot is.
constexpr uint16_t kBackground = 125;
// What the brightest spot of the artificial image rises above the background.
constexpr float kPeakHeight = 32000.0f;

uint16_t ClampedSum(uint16_t pixel, double add)
{
    // The sum is formed in double, so it cannot wrap before the clamp: 65000 + 1000 gives 65535,
    // and 100 - 200 gives 0.
    return static_cast<uint16_t>(std::clamp(static_cast<double>(pixel) + add, 0.0, 65535.0));
}

// The brightness that decides a spot's bump: normalized intensity per pixel
// of its disc.
double Density(const Spot& spot)
{
    // Callers must skip a radius of 0 before coming here, as it would divide by zero.
    return static_cast<double>(spot.GetNormalizedIntensity()) / (static_cast<double>(spot.r) * spot.r);
}

}  // namespace

int SanitizeFileName(std::string& text)
{
    int replaced = 0;
    for (char& c : text) {
        char with = c;
        switch (c) {
        case '"': with = ';'; break;
        case '\'': with = ','; break;
        case '*': with = 'x'; break;
        case '/':
        case '\\': with = '+'; break;
        case ':': with = '#'; break;
        case '<': with = '('; break;
        case '>': with = ')'; break;
        case '?': with = '.'; break;
        case '|': with = 'I'; break;
        // This continues the for loop, so an ordinary character is neither written nor counted. No
        // replacement is itself a replaced character, so a second run returns 0.
        default: continue;
        }
        c = with;
        ++replaced;
    }
    return replaced;
}

void AddMeanShare(Image16& sum, const Image16& warped, int gelCount)
{
    if (gelCount < 1 || sum.IsEmpty() || warped.IsEmpty())
        return;
    const int rows = std::min(sum.height, warped.height);
    const int columns = std::min(sum.width, warped.width);
    const auto count = static_cast<unsigned>(gelCount);
    for (int row = 0; row < rows; ++row) {
        uint16_t* out = sum.RowAt(row);
        const uint16_t* in = warped.RowAt(row);
        for (int column = 0; column < columns; ++column) {
            // Both operands are at most 65535, so the unsigned sum cannot overflow before it is
            // limited.
            const unsigned total = out[column] + in[column] / count;
            out[column] = static_cast<uint16_t>(std::min(total, 65535u));
        }
    }
}

void AddGaussianSpotToImage(Image16& image, double cx, double cy, double sx, double sy, double height,
                            double cap)
{
    // The form !(s > 0) refuses NaN as well; an infinite width passes here and is caught by the
    // loop below.
    if (image.IsEmpty() || !(sx > 0) || !(sy > 0))
        return;
    for (const double value : {cx, cy, sx, sy, height})
        if (!std::isfinite(value))
            return;
    // The window bounds are clamped in double before they become ints, so
    // that a spot far outside the image gives an empty window.
    const double firstRow = std::floor(std::max(cy - 4 * sy, 0.0));
    // With cy = 10, sy = 2 and 15 rows the window is rows 2 to 14: the upper bound 18 is cut to
    // the last row.
    const double lastRow = std::floor(std::min(cy + 4 * sy, image.height - 1.0));
    const double firstColumn = std::floor(std::max(cx - 4 * sx, 0.0));
    const double lastColumn = std::floor(std::min(cx + 4 * sx, image.width - 1.0));
    if (firstRow > lastRow || firstColumn > lastColumn)
        return;
    for (int row = static_cast<int>(firstRow); row <= static_cast<int>(lastRow); ++row) {
        const double dy = (row - cy) / sy;
        uint16_t* pixels = image.RowAt(row);
        for (int column = static_cast<int>(firstColumn); column <= static_cast<int>(lastColumn); ++column) {
            const double dx = (column - cx) / sx;
            // At 4 widths the factor is exp(-16), about 1.1e-7, so a bump of height 32000 has
            // already rounded to 0 at the window's edge and shows no seam.
            const double v = height * std::exp(-(dx * dx + dy * dy));
            pixels[column] = ClampedSum(pixels[column], std::floor(std::min(cap, v) + 0.5));
        }
    }
}

void RenderSpotsImage(Image16& image, std::span<const Spot* const> spots)
{
    if (image.IsEmpty() || spots.empty())
        return;
    double largest = 0;
    for (const Spot* spot : spots) {
        // A NaN density loses the comparison inside std::max and leaves the maximum alone; its
        // bump is later refused as not finite.
        if (spot != nullptr && spot->r != 0)
            largest = std::max(largest, Density(*spot));
    }
    image.Fill(kBackground);
    // Without any brightness the scale would be 32000 / 0 and every bump NaN.
    if (!(largest > 0) || !std::isfinite(largest))
        return;
    // Densities 2 and 0.5 give a scale of 16000 and bumps of 32000 and 8000.
    const float scale = kPeakHeight / static_cast<float>(largest);
    for (const Spot* spot : spots) {
        if (spot == nullptr || spot->r == 0)
            continue;
        // The cap lies far above the peak height, so it never flattens a bump here.
        AddGaussianSpotToImage(image, spot->x, spot->y, spot->r, spot->r, scale * Density(*spot), 1e10);
    }
}
