#pragma once

#include <memory>
#include <string>
#include <vector>

// What the identification server gets of one cut gel and gives back: the
// experiment, the gel with its JPEG copy, one gel spot per cut-list line,
// the plates with their wells, and the hits read back.

struct IdServerGelInfo {
    std::string name;       // the gel's display name
    std::string userId;     // MakeGelUserId: names the gel on the server
    std::string imagePath;  // the temporary JPEG of the gel image; empty when none
    int width = 0;          // the gel image in pixels
    int height = 0;
    std::string units = "pixel";
};

struct IdServerGelSpot {
    long number = 0;      // superspot database id
    std::string id;       // gel user id + "_" + number
    float x = 0;          // centre in image pixels
    float y = 0;
    float size = 0;       // radius in pixels
    float mr = 0;         // molecular weight, 0 without that calibration axis
    float pi = 0;         // isoelectric point, 0 without that axis
    float quantityRaw = 0;
    float quantityNorm = 0;
};

struct IdServerWell {
    long number = 0;  // superspot database id of the spot cut into the well
    int row = 0;      // 0 for row 'A'
    int column = 0;   // 0 for column 1
};

struct IdServerPlate {
    std::string name;     // the cut list's "mtp", editable before sending
    std::string barcode;  // the first barcode seen for the plate
    std::vector<IdServerWell> wells;
};

struct IdServerHit {
    std::string sampleId;
    std::string status;
    long number = 0;  // superspot database id read back from the sample name
    bool hasHit = false;
    std::string hitId;
    std::string entry;  // " (more hits)" appended when there are several
    std::string description;
};

class CMVIdServerExport {
public:
    CMVIdServerExport() = default;
    virtual ~CMVIdServerExport() = default;
    CMVIdServerExport(const CMVIdServerExport&) = delete;
    CMVIdServerExport& operator=(const CMVIdServerExport&) = delete;

    void SetExperimentInfo(const std::string& name, const std::string& description, int id);
    // Finds the plate of that name or appends one with the barcode, then
    // appends a well: row = the first character in upper case minus 'A',
    // column = the number its digits after that character spell, minus 1.
    void AddWell(const std::string& plateName, const std::string& barcode, long number, const std::string& well);
    void AddGelSpot(const IdServerGelSpot& spot) { gelSpots_.push_back(spot); }
    // The id of the first gel spot with that number, else the empty text.
    std::string FindSpotId(long number) const;
    // The largest row and column over all wells (0 and 0 without wells).
    void GetMaxWellPosition(int& maxRow, int& maxColumn) const;
    std::string GetPlateName(std::size_t index) const;
    void SetPlateName(std::size_t index, const std::string& name);
    IdServerHit GetHit(std::size_t index) const { return hits_.at(index); }

    const std::string& ExperimentName() const { return experimentName_; }
    const std::string& ExperimentDescription() const { return experimentDescription_; }
    int ExperimentId() const { return experimentId_; }
    IdServerGelInfo& Gel() { return gel_; }
    const IdServerGelInfo& Gel() const { return gel_; }
    const std::vector<IdServerGelSpot>& GelSpots() const { return gelSpots_; }
    const std::vector<std::unique_ptr<IdServerPlate>>& Plates() const { return plates_; }
    std::vector<IdServerHit>& Hits() { return hits_; }
    const std::vector<IdServerHit>& Hits() const { return hits_; }
    void SetPlateSize(int rows, int columns)
    {
        plateRows_ = rows;
        plateColumns_ = columns;
    }
    int PlateRows() const { return plateRows_; }
    int PlateColumns() const { return plateColumns_; }

private:
    std::string experimentName_;
    std::string experimentDescription_;
    int experimentId_ = 0;
    IdServerGelInfo gel_;
    std::vector<IdServerGelSpot> gelSpots_;
    std::vector<std::unique_ptr<IdServerPlate>> plates_;
    std::vector<IdServerHit> hits_;
    int plateRows_ = 8;
    int plateColumns_ = 12;
};

// The row and column of a well name ("A1" is 0, 0; "h12" 7, 11); false for
// a name outside the rows A to P and the columns 1 to 24 of the largest
// plate ("A0", "Q1", "A25", a missing or non-digit number).
bool ParseWellName(const std::string& well, int& row, int& column);
