/*
 * Turns the characters of a font into polygons in em units. Load chooses a font file, opens it
 * with FreeType and has each outline walked; the four callbacks receive its moves, lines and
 * curves and append points to the glyph being filled. Get and TextWidth only read the finished
 * table, so before a successful Load they yield empty glyphs and zero widths.
 */
#include "viewer/GlyphOutlines.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>

namespace {

// Outline units per em: FreeType gives 26.6 fixed point at this pixel size.
constexpr int kPixelsPerEm = 256;
// 26.6 fixed point has 64 units to the pixel, so one em is 256 * 64 = 16384 units and a coordinate
// of 8192 becomes 0.5.
constexpr double kUnitsPerEm = kPixelsPerEm * 64.0;
// Segments per curve: enough to look round at the sizes the view shows.
constexpr int kCurveSteps = 6;

// The state FreeType hands to each callback through its user pointer. `last` stays in FreeType's
// units, because the curve callbacks blend it with control points that are not yet divided by the
// em.
struct Decomposer {
    GlyphOutlines::Glyph* glyph = nullptr;
    GlyphOutlines::Point last;

    std::vector<GlyphOutlines::Point>& Contour() { return glyph->contours.back(); }
    void Add(double x, double y)
    {
        last = {x, y};
        Contour().push_back({x / kUnitsPerEm, y / kUnitsPerEm});
    }
};

int MoveTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->glyph->contours.emplace_back();
    d->Add(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->Add(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    // Copied, because Add overwrites `last` at every step while the whole curve must be blended
    // from its one starting point.
    const GlyphOutlines::Point p0 = d->last;
    // Starts at 1, as the starting point is already in the contour; the last step has t = 1 and
    // lands exactly on `to`.
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = static_cast<double>(i) / kCurveSteps;
        const double a = (1 - t) * (1 - t);
        const double b = 2 * (1 - t) * t;
        const double c = t * t;
        d->Add(a * p0.x + b * static_cast<double>(control->x) + c * static_cast<double>(to->x),
               a * p0.y + b * static_cast<double>(control->y) + c * static_cast<double>(to->y));
    }
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    const GlyphOutlines::Point p0 = d->last;
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = static_cast<double>(i) / kCurveSteps;
        const double u = 1 - t;
        // The weights sum to 1: halfway, at i = 3, they are 0.125, 0.375, 0.375 and 0.125.
        const double a = u * u * u;
        const double b = 3 * u * u * t;
        const double c = 3 * u * t * t;
        const double e = t * t * t;
        d->Add(a * p0.x + b * static_cast<double>(c1->x) + c * static_cast<double>(c2->x) + e * static_cast<double>(to->x),
               a * p0.y + b * static_cast<double>(c1->y) + c * static_cast<double>(c2->y) + e * static_cast<double>(to->y));
    }
    return 0;
}

}  // namespace

std::string GlyphOutlines::FindSansFont()
{
    std::string file;
    if (FcInit() == FcFalse)
        return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans"));
    if (pattern == nullptr)
        return file;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* path = nullptr;
        // The path belongs to the matched pattern, so it is copied into the string before that
        // pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

bool GlyphOutlines::Load(const std::string& fontFile)
{
    // Cleared first, so a failed reload does not leave the previous font's glyphs behind.
    glyphs_ = {};
    loaded_ = false;
    const std::string file = fontFile.empty() ? FindSansFont() : fontFile;
    if (file.empty())
        return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, kPixelsPerEm) == 0 &&
        FT_IS_SCALABLE(face)) {
        FT_Outline_Funcs funcs{};
        funcs.move_to = MoveTo;
        funcs.line_to = LineTo;
        funcs.conic_to = ConicTo;
        funcs.cubic_to = CubicTo;
        for (int i = 0; i < kCount; ++i) {
            // A character that fails to load keeps no contours and a zero advance; the rest of the
            // font still counts as loaded.
            if (FT_Load_Char(face, static_cast<FT_ULong>(kFirst + i), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
                continue;
            Glyph& glyph = glyphs_[static_cast<std::size_t>(i)];
            // Set before the format test, so a glyph without an outline still takes its space in a
            // text.
            glyph.advance = static_cast<double>(face->glyph->advance.x) / kUnitsPerEm;
            if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
                continue;
            Decomposer decomposer{&glyph, {}};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &decomposer);
        }
        loaded_ = true;
    }
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return loaded_;
}

const GlyphOutlines::Glyph& GlyphOutlines::Get(int character) const
{
    static const Glyph kEmpty;
    const int i = character - kFirst;
    return i >= 0 && i < kCount ? glyphs_[static_cast<std::size_t>(i)] : kEmpty;
}

// Adds up the advances byte by byte, without kerning. The cast matters where char is signed: byte
// 150 would otherwise arrive as -106 and count as out of range.
double GlyphOutlines::TextWidth(const std::string& text) const
{
    double width = 0.0;
    for (const char c : text)
        width += Get(static_cast<unsigned char>(c)).advance;
    return width;
}
