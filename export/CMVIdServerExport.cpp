/*
 * Gathers the plates and wells of a cut gel for the identification server and turns well names
 * into zero-based positions. AddWell builds the plate list in order of first appearance, and the
 * index used by GetPlateName and SetPlateName follows that order. AddWell and ParseWellName share
 * the same letter and digit helpers, but only ParseWellName checks the result against the plate
 * limits.
 */
#include "export/CMVIdServerExport.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int kMaxPlateRows = 16;
constexpr int kMaxPlateColumns = 24;

int UpperAscii(char c)
{
    // Only a to z are changed, whatever the locale; other bytes come back as 0 to 255, never
    // negative.
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<unsigned char>(c);
}

// The column number of the digits after the row letter (leading digits
// only, as the cut lists write them); -1 when there are none.
long ColumnNumber(const std::string& well)
{
    long number = 0;
    std::size_t i = 1;
    for (; i < well.size() && std::isdigit(static_cast<unsigned char>(well[i])); ++i) {
        number = number * 10 + (well[i] - '0');
        // Stopping here keeps a long run of digits from overflowing and lets the result fit an
        // int.
        if (number > 1000000)
            return -1;
    }
    return i == 1 ? -1 : number;
}

}  // namespace

void CMVIdServerExport::SetExperimentInfo(const std::string& name, const std::string& description, int id)
{
    experimentName_ = name;
    experimentDescription_ = description;
    experimentId_ = id;
}

void CMVIdServerExport::AddWell(const std::string& plateName, const std::string& barcode, long number,
                                const std::string& well)
{
    // Plates are matched by their current name, so a rename through SetPlateName affects which
    // plate later wells join.
    auto it = std::find_if(plates_.begin(), plates_.end(), [&](const auto& p) { return p->name == plateName; });
    IdServerPlate* plate = nullptr;
    if (it != plates_.end()) {
        plate = it->get();
    } else {
        auto made = std::make_unique<IdServerPlate>();
        made->name = plateName;
        made->barcode = barcode;
        plate = made.get();
        plates_.push_back(std::move(made));
    }
    IdServerWell added;
    added.number = number;
    // "B07" gives row 1 and column 6. An empty text gives row -65, as if its first character were
    // zero, and column -1.
    added.row = well.empty() ? -'A' : UpperAscii(well[0]) - 'A';
    const long column = ColumnNumber(well);
    added.column = column < 0 ? -1 : static_cast<int>(column) - 1;
    plate->wells.push_back(added);
}

std::string CMVIdServerExport::FindSpotId(long number) const
{
    for (const IdServerGelSpot& spot : gelSpots_) {
        if (spot.number == number)
            return spot.id;
    }
    return {};
}

void CMVIdServerExport::GetMaxWellPosition(int& maxRow, int& maxColumn) const
{
    // Starting from 0 means that negative positions from unreadable well names never show in the
    // result.
    maxRow = 0;
    maxColumn = 0;
    for (const auto& plate : plates_) {
        for (const IdServerWell& well : plate->wells) {
            maxRow = std::max(maxRow, well.row);
            maxColumn = std::max(maxColumn, well.column);
        }
    }
}

std::string CMVIdServerExport::GetPlateName(std::size_t index) const
{
    return index < plates_.size() ? plates_[index]->name : std::string();
}

void CMVIdServerExport::SetPlateName(std::size_t index, const std::string& name)
{
    if (index < plates_.size())
        plates_[index]->name = name;
}

bool ParseWellName(const std::string& well, int& row, int& column)
{
    if (well.empty())
        return false;
    const int letter = UpperAscii(well[0]);
    if (letter < 'A' || letter >= 'A' + kMaxPlateRows)
        return false;
    const long number = ColumnNumber(well);
    // Also catches the -1 that ColumnNumber returns for missing digits or an oversized number.
    if (number < 1 || number > kMaxPlateColumns)
        return false;
    // Anything after the digits is not a well name.
    std::size_t end = 1;
    while (end < well.size() && std::isdigit(static_cast<unsigned char>(well[end])))
        ++end;
    if (end != well.size())
        return false;
    // The outputs are written only on success; after false they keep their former values.
    row = letter - 'A';
    column = static_cast<int>(number) - 1;
    return true;
}
