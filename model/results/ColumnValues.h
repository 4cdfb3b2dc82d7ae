#pragma once

#include <string>

class ComparedSuperSpot;
class Gel;
class SuperSpot;
struct Spot;

// The values of the results table's superspot and spot columns: texts and
// numbers about a superspot across the compared gels, and about its spot on
// one gel. Free functions over the model; they keep no state. -1 stands for
// a value that is not available.
namespace results {

// ---- Superspot columns (the row's superspot on the compared gels) ----------

// "ID": SuperSpot::FormatId of the superspot without spot.
std::string SuperSpotIdText(const ComparedSuperSpot& superSpot);
// "EUID": GetSuperSpotEuid.
std::string SuperSpotEuidText(const ComparedSuperSpot& superSpot);
std::string SuperSpotNameText(const ComparedSuperSpot& superSpot);
std::string SuperSpotAnnotationText(const ComparedSuperSpot& superSpot);
std::string SuperSpotUrlText(const ComparedSuperSpot& superSpot);
// "pI" and "MW": the mean calibrated value at the superspot's spots on the
// compared gels whose calibration has that axis; -1 without any.
float SuperSpotMeanPi(const ComparedSuperSpot& superSpot);
float SuperSpotMeanMw(const ComparedSuperSpot& superSpot);
// "Glob.Frq.": valid spots of the superspot on compared gels that are not
// average gels.
int SuperSpotGlobalFrequency(const ComparedSuperSpot& superSpot);

// Setters of the editable text columns: store the text (in its own
// annotation operation) and have the spot labels laid out again. The gel
// and spot are not used.
void SuperSpotNameSetter(const std::string& text, SuperSpot& superSpot, Gel* gel, Spot* spot);
void SuperSpotAnnotationSetter(const std::string& text, SuperSpot& superSpot, Gel* gel, Spot* spot);
void SuperSpotUrlSetter(const std::string& text, SuperSpot& superSpot, Gel* gel, Spot* spot);

// What the setters call after a text changed, so that the gel views lay
// their spot labels out again; the viewer installs it. Returns the previous.
using LabelLayoutReset = void (*)();
LabelLayoutReset SetLabelLayoutReset(LabelLayoutReset reset);

// ---- Spot columns (the superspot's spot on one gel) -------------------------

int SpotIdValue(Gel& gel, Spot& spot);
std::string SpotEuidText(Gel& gel, Spot& spot);
// 1 when the spot was edited by hand (flag 0x20000), else 0.
int SpotEditedFlag(Gel& gel, Spot& spot);
// 1 when the spot went to a spot picker (flag 0x02000000), else 0.
int SpotPickedFlag(Gel& gel, Spot& spot);
// Position and radius in pixels, rounded half up (truncated after + 0.5).
int SpotXValue(Gel& gel, Spot& spot);
int SpotYValue(Gel& gel, Spot& spot);
int SpotRadiusValue(Gel& gel, Spot& spot);
// Roundness of the outline; -1 below four outline points.
float SpotCircularity(Gel& gel, Spot& spot);
// The normalized intensity; -1 for a spot without intensity (flag 0x80).
float SpotIntensityValue(Gel& gel, Spot& spot);
// The amount from the gel's third calibration axis at the intensity (at 0
// for a spot without intensity; negative amounts become 0); the intensity
// itself without that axis.
float SpotProteinMass(Gel& gel, Spot& spot);

// ---- Identifier texts ---------------------------------------------------------

// "EU-<gel EUID>.<count>-<x>.<y>" over the superspot's real spots;
// "EU-NO-SUPERSPOT" for none.
std::string GetSuperSpotEuid(const SuperSpot* superSpot);
// "EU-<gel EUID>.0-<x>.<y>"; "EU-NO-SPOT" without a spot or gel.
std::string GetSpotEuid(const Spot* spot);
// The same two texts appended to `out`, formed in place: an export writes
// one a cell.
void AppendSuperSpotEuid(const SuperSpot* superSpot, std::string& out);
void AppendSpotEuid(const Spot* spot, std::string& out);

}  // namespace results
