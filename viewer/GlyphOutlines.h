#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

// GlyphOutlines: the outlines of the characters 32 to 158 of a sans-serif
// font, for lettering in the 3-D view. Each glyph is a set of closed
// contours (curves flattened to lines) in em units: the em square is 1 high,
// the base line at y = 0, and the pen advances by `advance` after the glyph.
//
// The font is the one fontconfig picks for "sans" (a font file FreeType
// reads); without one, Load fails and the view leaves its lettering out.
class GlyphOutlines {
public:
    static constexpr int kFirst = 32;
    static constexpr int kCount = 127;

    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    struct Glyph {
        std::vector<std::vector<Point>> contours;
        double advance = 0.0;
    };

    // Loads the font file, or the sans font fontconfig finds when the path
    // is empty. False, with every glyph empty, when there is none or
    // FreeType cannot read it.
    bool Load(const std::string& fontFile = {});
    bool IsLoaded() const { return loaded_; }
    const Glyph& Get(int character) const;
    // The width of a text in em units.
    double TextWidth(const std::string& text) const;

    // The sans-serif font file fontconfig chooses, or empty.
    static std::string FindSansFont();

private:
    std::array<Glyph, kCount> glyphs_;
    bool loaded_ = false;
};
