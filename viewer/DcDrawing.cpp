/*
 * Provides drawing helpers for a wxDC, text shortening, a two-colour swatch and a bold font for
 * controls. The functions keep no state between calls. Those that draw rely on the pen, brush or
 * font the caller has selected into the context.
 */
#include "viewer/DcDrawing.h"

#include "core/helpers/ColourModels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/tokenzr.h>
#include <wx/window.h>

namespace {

constexpr double kArrowLength = 10.0;
constexpr double kArrowHalfWidth = 10.0 / 3.0;
constexpr double kEdgeShade = 0.7;

// Adding a half and truncating rounds values from zero up to the nearest pixel: 46.67 becomes 47.
int Nearest(double v) { return static_cast<int>(v + 0.5); }

RgbColour ToRgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }
wxColour ToColour(const RgbColour& c) { return {static_cast<unsigned char>(c.red), static_cast<unsigned char>(c.green),
                                                static_cast<unsigned char>(c.blue)}; }

}  // namespace

void DrawArrow(wxDC& dc, int x1, int y1, int x2, int y2)
{
    dc.DrawLine(x1, y1, x2, y2);
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::hypot(dx, dy);
    // A line without length has no direction, and the division below would be by zero.
    if (length == 0)
        return;
    const double ux = dx / length, uy = dy / length;
    const wxPoint base(Nearest(x2 - kArrowLength * ux), Nearest(y2 - kArrowLength * uy));
    // (-uy, ux) is perpendicular to the line and gives the two rear corners. An arrow from (0, 50)
    // to (100, 50) has its base at (90, 50) and corners at (90, 53) and (90, 47).
    const wxPoint head[] = {{x2, y2},
                            {Nearest(base.x - kArrowHalfWidth * uy), Nearest(base.y + kArrowHalfWidth * ux)},
                            {Nearest(base.x + kArrowHalfWidth * uy), Nearest(base.y - kArrowHalfWidth * ux)}};
    dc.DrawPolygon(3, head, 0, 0, wxODDEVEN_RULE);
}

void DrawRaisedRect(wxDC& dc, int x, int y, int width, int height)
{
    const wxColour fill = dc.GetBrush().GetColour();
    const wxPen oldPen = dc.GetPen();
    dc.SetPen(wxPen(fill, 1));
    dc.DrawRectangle(x, y, width, height);
    dc.SetPen(wxPen(ToColour(LightenColour(ToRgb(fill), kEdgeShade)), 1));
    // DrawLine omits its end pixel, hence the + 1. The dark edges lie at x + width and y + height,
    // so the box covers one pixel more each way than its size.
    dc.DrawLine(x, y, x, y + height + 1);
    dc.DrawLine(x, y, x + width, y);
    dc.SetPen(wxPen(ToColour(ScaleColour(ToRgb(fill), kEdgeShade)), 1));
    dc.DrawLine(x + 1, y + height, x + width + 1, y + height);
    dc.DrawLine(x + width, y, x + width, y + height);
    dc.SetPen(oldPen);
}

void DrawMultilineText(wxDC& dc, const wxRect& rect, const wxString& text, int divisor)
{
    if (text.empty() || divisor == 0)
        return;
    // The '\0' turns off wxSplit's escape character, so backslashes in the text stay as they are.
    const wxArrayString lines = wxSplit(text, '\n', '\0');
    int widest = 0;
    int lineHeight = 0;
    for (const wxString& line : lines) {
        const wxSize extent = dc.GetTextExtent(line);
        widest = std::max(widest, extent.x);
        lineHeight = std::max(lineHeight, extent.y);
    }
    // Line spacing is 1.2 times the tallest line in whole pixels: 15 gives 18.
    const int step = lineHeight * 12 / 10;
    const int n = static_cast<int>(lines.size());
    const int x = rect.x + (rect.width - widest) / divisor;
    int y = rect.y + rect.height - n * step - lineHeight - 1;
    for (const wxString& line : lines) {
        dc.DrawText(line, x, y);
        y += step;
    }
}

int DrawTextRightAligned(wxDC& dc, const wxString& text, int x, int y)
{
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, x - extent.x, y);
    return y + extent.y;
}

wxString FitTextToWidth(wxDC& dc, const wxString& text, int width)
{
    // Text exactly as wide as the limit is shortened too.
    if (dc.GetTextExtent(text).x < width)
        return text;
    const wxString ellipsis = " ...";
    const int room = width - dc.GetTextExtent(ellipsis).x;
    if (room < 0)
        return "Somthing went wrong ...";
    wxString shortened = text;
    while (!shortened.empty() && dc.GetTextExtent(shortened).x > room)
        shortened.RemoveLast();
    return shortened + ellipsis;
}

wxBitmap MakeColourSwatch(int width, int height, const wxColour& first, const wxColour& second)
{
    if (width <= 0 || height <= 0)
        return {};
    wxImage image(width, height, false);
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            // Equals i + j < width - 1: in a 4 by 4 swatch, row 0 has the second colour in columns
            // 0 to 2, row 3 in none, and the diagonal itself takes the first.
            const wxColour& c = second.IsOk() && i + 1 < width - j ? second : first;
            image.SetRGB(j, i, c.Red(), c.Green(), c.Blue());
        }
    return wxBitmap(image);
}

wxWindow* ApplyBoldFont(wxWindow* control)
{
    if (control != nullptr)
        control->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS).Bold()));
    return control;
}
