/*
 * Builds the captions, information lines and colours that the experiment and gel panels show, from
 * plain values alone, so a result depends on nothing but its arguments. Numbers go through one
 * small printf helper, while names, ids and paths are joined as strings because their length is
 * open. The colour functions work on the lightness of the group colour.
 */
#include "workspace/PanelTexts.h"

#include "core/helpers/ColourModels.h"

#include <algorithm>
#include <cstdio>

namespace {

// The threshold above which a ground counts as light.
constexpr double kLightGround = 0.4;
constexpr double kShadedLightness = 0.92;
constexpr RgbColour kDarkText{2, 1, 126};
constexpr RgbColour kWhite{255, 255, 255};
constexpr RgbColour kBlack{0, 0, 0};

// The result is cut at 63 characters, so this is for short literals with exactly one %d; callers
// append free text themselves.
std::string Format(const char* format, int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string ExperimentCaption(const std::string& name, int id, bool showId)
{
    return showId ? name + Format(" (ID: %d)", id) : name;
}

std::string GelCaption(const std::string& name, bool unsavedChanges, const std::string& fractionId)
{
    // The order is fixed: "A" with unsaved changes and fraction "F1" gives "A * /F1".
    std::string caption = name;
    if (unsavedChanges)
        caption += " *";
    if (!fractionId.empty())
        caption += " /" + fractionId;
    return caption;
}

std::string GelInfoText(const GelInfoFacts& facts)
{
    // An empty millimetre text leaves its line ending in "px " and moves nothing else.
    std::string text = Format("DBID: %d", facts.databaseId) + "\nEUID: " + facts.euid +
                       Format("\nWid: %d px ", facts.width) + facts.widthMm +
                       Format("\nHgt: %d px ", facts.height) + facts.heightMm;
    if (facts.calibrated)
        text += "\nCalibrated";
    if (!facts.fractionId.empty())
        text += "\nFraction ID: " + facts.fractionId;
    if (!facts.gradientId.empty())
        text += "\nGradient ID: " + facts.gradientId;
    // The IPS mark hangs on the index: with index 0, ownIps adds nothing.
    if (facts.mfaIndex != 0) {
        text += Format("\nMFA Index: %d", facts.mfaIndex);
        if (facts.ownIps)
            text += " (IPS)";
    }
    return text;
}

std::vector<std::string> ThumbnailLines(int total, int active, bool averageGel)
{
    if (total < 1)
        return {};
    if (averageGel)
        return {Format("%d spots", total)};
    return {Format("%d spots detected", total), Format("%d active", active)};
}

RgbColour TextColourOn(const RgbColour& ground)
{
    return GetColourLightness(ground) > kLightGround ? kDarkText : kWhite;
}

CaptionColours GelCaptionColours(const RgbColour& groupColour, bool selected)
{
    if (!selected)
        return {SetColourLightness(groupColour, kShadedLightness), kBlack};
    return {groupColour, TextColourOn(groupColour)};
}

ListMessage UnaddedImagesMessage(const std::vector<std::pair<std::string, std::string>>& problems)
{
    ListMessage message;
    if (problems.empty())
        return message;
    message.head = problems.size() == 1 ? "This file was not added as a gel:" : "These files were not added as gels:";
    // The path is added only where the reason lacks it: "a.tif" with "no access" becomes "'a.tif':
    // no access".
    for (const auto& [path, reason] : problems) {
        // The reason names the file; one line a file keeps the list readable.
        std::string line = reason.find(path) != std::string::npos ? reason : "'" + path + "': " + reason;
        std::replace(line.begin(), line.end(), '\n', ' ');
        message.items.push_back(std::move(line));
    }
    return message;
}
