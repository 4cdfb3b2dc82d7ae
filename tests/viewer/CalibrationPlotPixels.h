#pragma once

#include "viewer/CalibrationPlot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

// The dark pixels of a calibration plot drawn at its client size, between
// its axes (45 px from the left, 25 px from the right and the bottom, 8 px
// from the top): a curve across the plot gives at least a quarter of its
// width; axes, ticks and labels alone give none.
// The plot drawn at its client size, as a paint draws it.
inline wxImage DrawnPlot(CalibrationPlot& plot)
{
    const wxSize size = plot.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        plot.Draw(dc, size.x, size.y);
    }
    return bitmap.ConvertToImage();
}

inline int DarkPlotPixels(CalibrationPlot& plot)
{
    const wxSize size = plot.GetClientSize();
    const wxImage image = DrawnPlot(plot);
    int dark = 0;
    for (int x = 45; x < size.x - 25; ++x)
        for (int y = 8; y < size.y - 25; ++y)
            if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128)
                ++dark;
    return dark;
}
