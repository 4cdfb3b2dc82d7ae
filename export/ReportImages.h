#pragma once

#include <filesystem>
#include <string>
#include <vector>

class AnalysisSetList;
class ComparedSuperSpot;
class Gel;
class wxImage;
struct Spot;

// The pictures of an HTML report, PNG files in the report's "img" folder:
// per table group "gelgroup_<t>.png", the group's sample gel 400 pixels wide
// with the outlines of the selected superspots in red, and per selected
// superspot and compared gel "<text id>_<k>.png", the 150 x 150 pixels
// around the spot (or where it would be) with its outline. Gel pixels are
// drawn as the gel views show them (GelImageSource); the part of a crop
// that lies outside the gel is neutral grey. Outlines are one pixel wide,
// solid red, not filled.

inline constexpr int kGroupImageWidth = 400;
inline constexpr int kSpotCropHalfSize = 75;

// Every picture is written whole or not at all (OutputFile: a link planted
// under its name is replaced, never followed).

// Writes the image of every table group; the scale factor of each (-1 when
// the group has no sample gel and so no image), by table group position.
// The reason of each image that could not be written is added to
// `failures`.
std::vector<float> CreateClickableGelImages(AnalysisSetList& list, const std::filesystem::path& reportFolder,
                                            std::vector<std::string>& failures);

// The image of table group `tableGroup` at `file`, `targetWidth` wide; its
// scale factor, or -1 when the group has no sample gel. A file that cannot
// be saved is reported ("File Save").
float WriteGroupGelImage(AnalysisSetList& list, const std::filesystem::path& file, int tableGroup,
                         int targetWidth);

// Draws, on an image scaled by `scale` from the sample gel of experiment
// group `groupPosition`, the outline of that gel's spot of every selected
// superspot: its outline points times the scale (rounded down), or a
// circle of radius ceil(r x scale) around the scaled centre.
void DrawSelectedSpotOutlines(AnalysisSetList& list, wxImage& image, float scale, int groupPosition);

// Writes the pictures of every selected superspot, letting pending events
// run between two superspots; the reasons of the pictures that could not be
// written (none: all are there).
[[nodiscard]] std::vector<std::string> WriteSpotDetails(AnalysisSetList& list,
                                                        const std::filesystem::path& reportFolder);
void WriteSuperSpotImages(const ComparedSuperSpot& superSpot, const std::filesystem::path& reportFolder);

// The crop of 2h x 2h gel pixels around the spot with its outline (or a
// circle of radius h/5 in the middle) at `file`; a failed save is reported.
void WriteSpotCropImage(Spot& spot, Gel& gel, const std::filesystem::path& file, int halfSize);
