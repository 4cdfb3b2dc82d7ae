#pragma once

#include "core/helpers/GroupColour.h"
#include "gui/ListMessage.h"

#include <string>
#include <utility>
#include <vector>

// The texts and colours of the experiment panel, the group panels and the
// gel panels, as plain functions of what they show (no window needed).

// The experiment panel's caption: the name, with " (ID: n)" while the
// experiment shows ids.
std::string ExperimentCaption(const std::string& name, int id, bool showId);

// A gel panel's caption: the gel's display name, " *" while its image has
// unsaved changes, " /" and the fraction id when there is one.
std::string GelCaption(const std::string& name, bool unsavedChanges, const std::string& fractionId);

// What a gel panel's information text says about its gel.
struct GelInfoFacts {
    int databaseId = 0;
    std::string euid;
    int width = 0;   // pixels
    int height = 0;  // pixels
    std::string widthMm;   // "%.1f mm" or empty
    std::string heightMm;  // "%.1f mm" or empty
    bool calibrated = false;
    std::string fractionId;
    std::string gradientId;
    int mfaIndex = 0;  // 0: none
    bool ownIps = false;  // the gel is the IPS gel of its own MFA set
};

// "DBID: %d\nEUID: %s\nWid: %d px %s\nHgt: %d px %s", then "\nCalibrated",
// "\nFraction ID: %s", "\nGradient ID: %s" and "\nMFA Index: %d" (with
// " (IPS)" for an own IPS gel) where they apply.
std::string GelInfoText(const GelInfoFacts& facts);

// The lines a thumbnail shows over the gel: none without spots, "%d spots"
// for an average gel, else "%d spots detected" and "%d active".
std::vector<std::string> ThumbnailLines(int total, int active, bool averageGel);

// Text on a coloured ground: RGB (2, 1, 126) when the ground's lightness is
// above 0.4, else white.
RgbColour TextColourOn(const RgbColour& ground);

// The gel panel's caption colours: the full group colour when selected, its
// shaded form (lightness 0.92) otherwise; the text black when not selected,
// else TextColourOn the ground.
struct CaptionColours {
    RgbColour ground;
    RgbColour text;
};
CaptionColours GelCaptionColours(const RgbColour& groupColour, bool selected);

// The most groups an experiment may have.
inline constexpr int kMaximumGroupCount = 99;

// What "Add New Images" tells about the chosen files that did not become
// gels: one line a file, with its path and why (`problems` holds (path,
// reason) pairs, in the order chosen); no items when every file was added.
ListMessage UnaddedImagesMessage(const std::vector<std::pair<std::string, std::string>>& problems);
