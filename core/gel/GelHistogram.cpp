/*
 * Counts how often each 16-bit grey value occurs in a gel's raw image and moves the lines that
 * bound the grey range. Compute has to run first, since it sets the gap, the used range and the
 * defaults that the set and toggle methods rely on. The lines live in the gel's info, so a change
 * made here is seen by all who read that info.
 */
#include "core/gel/GelHistogram.h"

#include "core/gel/Gel.h"

#include <algorithm>

void GelHistogram::Compute(int defaultMinimum, int defaultMaximum)
{
    gap_ = 100;
    lowest_ = 0;
    highest_ = 0;
    usedLevels_ = 0;
    peak_ = 0;
    colourMode_ = false;
    // A second run replaces the array, so a pointer taken from Counts() earlier is no longer
    // valid.
    counts_ = std::make_unique<uint32_t[]>(65536);  // zeroed
    const Image16& image = gel_.RawImage();
    if (image.pixels != nullptr) {
        for (int i = 0; i < image.height; ++i) {
            const uint16_t* row = image.RowAt(i);
            for (int j = 0; j < image.width; ++j)
                ++counts_[row[j]];
        }
    }
    // Starts at the top so that std::min finds the lowest used value; an image without pixels gets
    // 0 back below.
    lowest_ = 65535;
    for (int v = 0; v < 65536; ++v) {
        const uint32_t n = counts_[static_cast<size_t>(v)];
        if (n == 0)
            continue;
        lowest_ = std::min(lowest_, v);
        highest_ = std::max(highest_, v);
        ++usedLevels_;
        peak_ = std::max(peak_, n);
    }
    if (usedLevels_ == 0)
        lowest_ = 0;
    // In this order, so that the colour-mode lines copy grey-mode lines that
    // were only just set.
    GelInfo& info = gel_.Info();
    if (info.HistogramLine(GelInfo::kMinLine) < 0)
        info.SetHistogramLine(GelInfo::kMinLine, defaultMinimum);
    if (info.HistogramLine(GelInfo::kMaxLine) < 0)
        info.SetHistogramLine(GelInfo::kMaxLine, defaultMaximum);
    if (info.HistogramLine(GelInfo::kMinLineColour) < 0)
        info.SetHistogramLine(GelInfo::kMinLineColour, info.HistogramLine(GelInfo::kMinLine));
    if (info.HistogramLine(GelInfo::kMaxLineColour) < 0)
        info.SetHistogramLine(GelInfo::kMaxLineColour, info.HistogramLine(GelInfo::kMaxLine));
    defaultMinimum_ = defaultMinimum;
    defaultMaximum_ = defaultMaximum;
    computed_ = true;
    minimumToggle_ = true;
    maximumToggle_ = true;
}

int& GelHistogram::GetMinLine()
{
    return gel_.Info().HistogramLineRef(GelInfo::kMinLine);
}

int& GelHistogram::GetMaxLine()
{
    return gel_.Info().HistogramLineRef(GelInfo::kMaxLine);
}

int& GelHistogram::GetMinLineC()
{
    return gel_.Info().HistogramLineRef(GelInfo::kMinLineColour);
}

int& GelHistogram::GetMaxLineC()
{
    return gel_.Info().HistogramLineRef(GelInfo::kMaxLineColour);
}

int GelHistogram::SetMinLine(int v)
{
    int& line = colourMode_ ? GetMinLineC() : GetMinLine();
    const int maximum = colourMode_ ? GetMaxLineC() : GetMaxLine();
    line = std::min(std::clamp(v, 0, 65535), std::max(lowest_, maximum - gap_));
    return line;
}

int GelHistogram::SetMaxLine(int v)
{
    int& line = colourMode_ ? GetMaxLineC() : GetMaxLine();
    const int minimum = colourMode_ ? GetMinLineC() : GetMinLine();
    line = std::max(std::clamp(v, 0, 65535), std::min(highest_, minimum + gap_));
    return line;
}

int GelHistogram::ToggleMinLine()
{
    int& line = colourMode_ ? GetMinLineC() : GetMinLine();
    // The toggle starts true after Compute, so the first call gives the default and the second the
    // lowest used value.
    line = minimumToggle_ ? defaultMinimum_ : lowest_;
    minimumToggle_ = !minimumToggle_;
    return line;
}

int GelHistogram::ToggleMaxLine()
{
    int& line = colourMode_ ? GetMaxLineC() : GetMaxLine();
    line = maximumToggle_ ? defaultMaximum_ : highest_;
    maximumToggle_ = !maximumToggle_;
    return line;
}

void GelHistogram::SetLines(const int32_t lines[4])
{
    // Stored as given, without the clamping and the gap that SetMinLine and SetMaxLine apply.
    GetMinLine() = lines[0];
    GetMaxLine() = lines[1];
    GetMinLineC() = lines[2];
    GetMaxLineC() = lines[3];
}
