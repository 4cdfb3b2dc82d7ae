#pragma once

#include "scanfile/CMVScan.h"

#include <cstdint>
#include <memory>
#include <string>

class CMVGelImage;
class CMVSFile;

// CMVImageSource: the import facade, one per opened file. It holds the file
// as a scan (from a scan file, or built from a TIFF-family file) and copies
// its pixels out as 16-bit values, raw, scaled up from 8 bits, or through the
// scan's quantity table.
//
// The open functions catch every library failure and give no source; the
// other functions raise the library's exceptions. The scan keeps its rows
// bottom-up, so callers ask for bottom-up copies to get file order.
//
// It is also the scan's CMVScanFileSource: the structured file is opened on
// the first AcquireFile and closed at the last ReleaseFile.
class CMVImageSource : public CMVScanFileSource {
public:
    // Pixel copy modes of GetPixels16.
    static constexpr int kModeRaw = 0;
    static constexpr int kModeEightToSixteen = 1;
    static constexpr int kModeCalibrated = 2;
    static constexpr int kModeCalibratedTarget = 3;

    CMVImageSource();
    ~CMVImageSource() override;
    CMVImageSource(const CMVImageSource&) = delete;
    CMVImageSource& operator=(const CMVImageSource&) = delete;

    // A source loaded from a scan file, or null (not a scan file, or any
    // failure).
    static std::unique_ptr<CMVImageSource> OpenScanFile(const std::string& path);
    // A source built from a TIFF-family file by CMVTiffReader, or null.
    static std::unique_ptr<CMVImageSource> OpenTiffFile(const std::string& path);
    // The same, raising the reader's exceptions (CMVTIFFException with its
    // message and code) instead of giving null.
    static std::unique_ptr<CMVImageSource> LoadTiffFile(const std::string& path);

    // Releases what is claimed and the scan or gel image; empties the path.
    void Close();

    // The scan's scanner range (0 without a scan).
    int GetMaxPixelValue() const;
    bool IsCalibrated() const;
    // Copies width x height pixels into buffer (rows of width values),
    // last source row first with bottomUp. Modes: raw; x256 when the
    // maximum pixel value is at most 256; through the quantity table; the
    // same scaled so that the largest pixel gives `target`. A null buffer
    // does nothing.
    void GetPixels16(uint16_t* buffer, bool bottomUp, int mode, int target);

    CMVSFile* AcquireFile() override;
    void ReleaseFile() override;

    // Steps of the open functions, public for tests.
    bool LoadScanFile(const std::string& path);
    // Takes the scan (a TIFF source's): the path is emptied. A null scan
    // raises CMVException.
    void AttachScan(std::unique_ptr<CMVScan> scan);
    // Takes a gel image; GetPixels16 then copies its pixels raw.
    void AttachGelImage(std::unique_ptr<CMVGelImage> image);
    // Sets both times and writes the time's text into "creation_date" and
    // "last_use_date".
    void SetDates(int64_t seconds);

    CMVScan* Scan() const { return scan_.get(); }
    CMVGelImage* GelImage() const { return gelImage_.get(); }
    const std::string& Path() const { return path_; }
    // 0 for 8-bit, 1 for 16-bit pixels.
    int PixelType() const { return pixelType_; }
    int UnitNumber() const { return unitNumber_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // "img_size_x" and "img_size_y" x 0.1.
    float SizeX() const { return sizeX_; }
    float SizeY() const { return sizeY_; }
    float PixelWidth() const { return pixelWidth_; }
    float PixelHeight() const { return pixelHeight_; }
    int MDScalingKind() const { return mdKind_; }
    double MDScale() const { return mdScale_; }
    int64_t CreationTime() const { return creationTime_; }
    int64_t LastUseTime() const { return lastUseTime_; }
    int PixelClaims() const { return pixelClaims_; }
    int QtyTableClaims() const { return qtyClaims_; }
    int FileUses() const { return fileUses_; }

private:
    void TakeFields();
    void ReadPixelsScaled(uint16_t* buffer, bool bottomUp, int factor);
    void ReadPixelsCalibrated(uint16_t* buffer, bool bottomUp, int target);
    void ClaimScanPixels();
    void ReleasePixels(bool changed);
    // Source row r of the claimed pixels, counted in output order.
    std::size_t SourceRow(int r, bool bottomUp) const;
    void CopyRowScaled(uint16_t* out, std::size_t sourceRow, int factor) const;
    void CopyRowThroughTable(uint16_t* out, std::size_t sourceRow, const uint16_t* table, uint32_t length,
                             double factor) const;

    std::string path_;
    std::unique_ptr<CMVScan> scan_;
    std::unique_ptr<CMVGelImage> gelImage_;
    int pixelType_ = 0;
    int unitNumber_ = 0;
    int width_ = 0;
    int height_ = 0;
    float sizeX_ = 0, sizeY_ = 0;
    float pixelWidth_ = 0, pixelHeight_ = 0;
    int mdKind_ = 0;
    double mdScale_ = 0;
    int pixelClaims_ = 0;
    bool pixelsChanged_ = false;
    int qtyClaims_ = 0;
    int64_t creationTime_ = 0;
    int64_t lastUseTime_ = 0;
    std::unique_ptr<CMVSFile> file_;
    int fileUses_ = 0;
    bool statusR_ = false;
    bool version21_ = false;
    bool statusS_ = false;
    bool writable_ = false;
    bool savedSwitch_ = false;
};
