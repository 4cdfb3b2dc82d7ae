/*
 * Turns a prepared pick-list job into the text layouts of several spot cutters, on a stream the
 * caller has opened. The comma-separated and TDS writers fetch every position through
 * GetCutterPosition, which converts it and may mark the spot picked, so writing a list also
 * changes the spots. The Ettan writer takes plain gel positions instead, and its markers are to be
 * checked with CheckEttanMarkers beforehand. pI and molecular weight are read at the spot's own
 * gel position on the command gel, never at the converted one.
 */
#include "export/PickListWriters.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/helpers/TextOutput.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "export/PickList.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <numbers>

namespace {

// Spelled out because a binary stream does not translate a bare line feed.
constexpr const char* kEol = "\r\n";

// A text field of a comma-separated pick list: the cutter's reader splits
// lines without regard to quotes, so a control character becomes a blank
// (a line break in a name would otherwise start a row of its own), and a
// spreadsheet opening the list must not read the text as a formula.
void TextField(std::ostream& out, std::string_view text)
{
    // Works from the inside out: control characters go first, then the formula guard sees the bare
    // text, and quoting comes last so that the quotes enclose the final wording.
    WriteQuotedField(out, GuardSpreadsheetText(ReplaceControlCharacters(text)), ',');
}

// The superspot's text id when the spot links to a loaded superspot.
std::string LoadedSuperSpotId(const Spot& spot)
{
    // A spot linked by a stored id only has no superspot object here and gives an empty text.
    const SuperSpot* superSpot = spot.GetSuperSpot();
    return superSpot != nullptr ? SuperSpot::FormatId(superSpot, &spot) : std::string();
}

std::string LoadedSuperSpotName(const Spot& spot)
{
    const SuperSpot* superSpot = spot.GetSuperSpot();
    return superSpot != nullptr ? superSpot->Name() : std::string();
}

// A slot counts as unset when it has no landmark at all or when the landmark's state is -2.
bool IsMarkerSet(const GelLandmark* landmark)
{
    return landmark != nullptr && landmark->state != -2;
}

}  // namespace

std::string FormatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point, so with a sign and the point there is
    // still room for 89 decimals; the writers here ask for at most 4. FormatFixed(2.5, 3) gives
    // "2.500".
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buffer, result.ptr);
}

bool WriteCortinelPickList(std::ostream& out, PickListJob& job)
{
    // FormatFixed does not depend on the locale, but integers sent straight to the stream do: with
    // digit grouping, id 12345 could come out as "12,345" and fill two columns.
    out.imbue(std::locale::classic());
    Gel& gel = *job.commandGel;
    const bool hasPi = HasIsoelectricAxis(gel);
    const bool hasMw = HasMwAxis(gel);
    out << "ID" << ",X" << ",Y" << ",I" << ",PI" << ",MW" << kEol;
    // Reorders the job's own list, so the caller finds the spots in this order afterwards.
    SortPickSpots(job.spots, pick_field::kIntensity, false);
    for (Spot* spot : job.spots) {
        float x = 0.0f;
        float y = 0.0f;
        // Fetched before anything of the row is written: a mark that fails ends the list after a
        // complete row, not in the middle of one.
        if (!GetCutterPosition(job, *spot, x, y))
            return false;
        if (spot->GetSuperSpot() != nullptr)
            TextField(out, LoadedSuperSpotId(*spot));
        else
            out << spot->id;
        out << ',' << FormatFixed(x, 1) << ',' << FormatFixed(y, 1) << ','
            << FormatFixed(spot->GetNormalizedIntensity(), 3);
        // The axes are calibrated on the gel, hence spot->x and spot->y rather than the cutter
        // position. A missing axis writes "0" instead of the -1 the lookup would give.
        out << ',' << (hasPi ? FormatFixed(IsoelectricPointAt(gel, spot->x, spot->y), 3) : "0");
        out << ',' << (hasMw ? FormatFixed(MolecularWeightAt(gel, spot->x, spot->y), 3) : "0");
        out << kEol;
    }
    return true;
}

bool WriteGelPixPickList(std::ostream& out, PickListJob& job, const PickFieldChoice& choice)
{
    namespace f = pick_field;
    // The columns in file order, with their header texts.
    static constexpr struct {
        // The table's order is the column order and differs from the field numbers, so ticks are
        // looked up by `field`, not by position in the table. Superspot id and spot id share the
        // header "ID"; with both ticked, only their order tells them apart.
        int field;
        const char* header;
    } kColumns[] = {{f::kOriginalFilePath, "ORIGPATH"}, {f::kGelFilePath, "GELPATH"}, {f::kExperimentId, "EXP"},
                    {f::kSuperSpotId, "ID"},           {f::kSuperSpotName, "NAME"},   {f::kSpotId, "ID"},
                    {f::kX, "X"},                      {f::kY, "Y"},                  {f::kIntensity, "I"},
                    {f::kIsoelectricPoint, "PI"},      {f::kMolecularWeight, "MW"}};
    out.imbue(std::locale::classic());
    Gel& gel = *job.commandGel;
    const bool hasPi = HasIsoelectricAxis(gel);
    const bool hasMw = HasMwAxis(gel);
    const std::string fileName = gel.GetFileName();
    const std::string filePath = gel.GetFilePath();
    const std::string originalPath = gel.Info().SourcePath();
    const int experimentId = gel.GetExperiment() != nullptr ? gel.GetExperiment()->DatabaseId() : 0;

    SortPickSpots(job.spots, choice.sortField, choice.sortDescending);
    out << "GEL NAME";
    for (const auto& column : kColumns) {
        // Header and rows walk the same table with the same test, which keeps them aligned. The
        // default ticks give "GEL NAME,EXP,ID,NAME,X,Y,I".
        if (choice.ticked[static_cast<std::size_t>(column.field)])
            out << ',' << column.header;
    }
    out << kEol;
    for (Spot* spot : job.spots) {
        float x = 0.0f;
        float y = 0.0f;
        if (!GetCutterPosition(job, *spot, x, y))
            return false;
        TextField(out, fileName);
        for (const auto& column : kColumns) {
            if (!choice.ticked[static_cast<std::size_t>(column.field)])
                continue;
            // Written before the value is known, so an empty name still keeps its column.
            out << ',';
            switch (column.field) {
            case f::kOriginalFilePath: TextField(out, originalPath); break;
            case f::kGelFilePath: TextField(out, filePath); break;
            case f::kExperimentId: out << experimentId; break;
            case f::kSuperSpotId: TextField(out, LoadedSuperSpotId(*spot)); break;
            case f::kSuperSpotName: TextField(out, LoadedSuperSpotName(*spot)); break;
            case f::kSpotId: out << spot->id; break;
            case f::kX: out << FormatFixed(x, 1); break;
            case f::kY: out << FormatFixed(y, 1); break;
            case f::kIntensity: out << FormatFixed(spot->GetNormalizedIntensity(), 3); break;
            case f::kIsoelectricPoint:
                // A missing axis leaves a blank here, where the Cortinel list writes "0".
                out << (hasPi ? FormatFixed(IsoelectricPointAt(gel, spot->x, spot->y), 3) : " ");
                break;
            case f::kMolecularWeight:
                out << (hasMw ? FormatFixed(MolecularWeightAt(gel, spot->x, spot->y), 3) : " ");
                break;
            default: break;
            }
        }
        out << kEol;
    }
    return true;
}

EttanMarkers CheckEttanMarkers(const Gel& gel)
{
    const GelLandmark* first = gel.Landmark(0);
    const GelLandmark* second = gel.Landmark(1);
    const bool one = IsMarkerSet(first);
    const bool two = IsMarkerSet(second);
    if (!one && !two)
        return EttanMarkers::None;
    if (one != two)
        return EttanMarkers::OnlyOne;
    // Both landmarks are known to exist from here on. IR1 at x 50 and IR2 at 900 is Ready, the
    // reverse is Swapped, and equal x counts as Ready.
    return second->x < first->x ? EttanMarkers::Swapped : EttanMarkers::Ready;
}

void WriteEttanPickList(std::ostream& out, const PickListJob& job)
{
    out.imbue(std::locale::classic());
    out << "SPOT\tX\tY\tCOMMENT" << kEol;
    // Taken from the last spot in list order, not from the highest id. If that spot has id 42, the
    // markers become 10042 (IR1) and 10043 (IR2).
    const int lastId = job.spots.empty() ? 0 : job.spots.back()->id;
    for (int marker = 0; marker < 2; ++marker) {
        const GelLandmark* landmark = job.commandGel->Landmark(marker);
        if (!IsMarkerSet(landmark))
            continue;
        out << lastId + 10000 + marker << '\t' << FormatFixed(landmark->x, 2) << '\t' << FormatFixed(landmark->y, 2)
            << "\tIR" << marker + 1 << kEol;
    }
    // The tab after Y leaves the COMMENT column present but empty.
    for (const Spot* spot : job.spots)
        out << spot->id << '\t' << FormatFixed(spot->x, 2) << '\t' << FormatFixed(spot->y, 2) << '\t' << kEol;
}

void WriteTdsPickList(std::ostream& out, PickListJob& job)
{
    out.imbue(std::locale::classic());
    Gel& gel = *job.commandGel;
    const bool hasPi = HasIsoelectricAxis(gel);
    const bool hasMw = HasMwAxis(gel);
    // The file is read line by line as "key=value" under "[SECTION]" heads:
    // a line break in a name would let it write lines and sections of its
    // own, so control characters become blanks.
    const std::string project = gel.GetExperiment() != nullptr ? gel.GetExperiment()->Name() : std::string();
    out << "[HEADER]" << kEol << "Project=" << ReplaceControlCharacters(project) << kEol
        << "Image=" << ReplaceControlCharacters(gel.GetName()) << kEol << kEol;
    out << "[DATA]" << kEol << "Numspots=" << job.spots.size() << kEol;
    out << ";Spot #,Spot_x,Spot_y,Area,Int.,I.I.,Match #" << ",pI,MW" << kEol;
    int index = 0;
    for (Spot* spot : job.spots) {
        float x = 0.0f;
        float y = 0.0f;
        GetCutterPosition(job, *spot, x, y);
        // Written twice, as the spot number and as "Match #"; the spot's own id does not appear in
        // this format.
        const int superSpotId = spot->GetSuperSpotId();
        // The spot is taken as a circle. Radius 4 gives area 50.2655, and an intensity of 10 then
        // gives a mean of 0.1989.
        const double area = std::numbers::pi * static_cast<double>(spot->r) * static_cast<double>(spot->r);
        const double intensity = spot->GetNormalizedIntensity();
        // A spot of radius 0 has no area to spread its intensity over.
        const double mean = area > 0.0 ? intensity / area : 0.0;
        // Adding a half before the cast rounds coordinates from 0 upwards to whole pixels: 12.4
        // becomes 12 and 12.5 becomes 13. Keys count from SPOT0, so the last one is Numspots minus
        // 1. A missing axis is written as -1.0000.
        out << "SPOT" << index++ << '=' << superSpotId << ',' << static_cast<int>(x + 0.5f) << ','
            << static_cast<int>(y + 0.5f) << ',' << FormatFixed(area, 4) << ',' << FormatFixed(mean, 4) << ','
            << FormatFixed(intensity, 4) << ',' << superSpotId << ','
            << FormatFixed(hasPi ? IsoelectricPointAt(gel, spot->x, spot->y) : -1.0, 4) << ','
            << FormatFixed(hasMw ? MolecularWeightAt(gel, spot->x, spot->y) : -1.0, 4) << kEol;
    }
}
