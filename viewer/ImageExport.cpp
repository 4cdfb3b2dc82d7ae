/*
 * Turns what a view shows into a TIFF file or a clipboard bitmap. Both ways start from
 * ImageView::RenderSnapshot, which draws into an off-screen bitmap: the file takes the
 * full-resolution rendering, unpacked by RgbBytesOf, and the clipboard takes the picture at screen
 * zoom. SaveViewImage only settles the path; rendering, writing and error messages belong to
 * SaveViewImageTo, which can also be called with a known path and no chooser.
 */
#include "viewer/ImageExport.h"

#include "gui/MessageBox.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ImageView.h"
#include "viewer/OffscreenBitmap.h"
#include "viewer/RgbTiffFile.h"

#include <filesystem>

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/utils.h>

namespace {

constexpr const char* kSaveTitle = "Save image in file...";
constexpr const char* kTiffFilter = "Tagged Image File Format (*.tif) |*.tif";

}  // namespace

std::vector<uint8_t> RgbBytesOf(const OffscreenBitmap& bitmap)
{
    if (bitmap.IsEmpty())
        return {};
    // The cast stands before the multiplication so that the product is computed in size_t and not
    // in int. A 3 x 2 bitmap gives 6 pixels and 18 bytes.
    const std::size_t count = static_cast<std::size_t>(bitmap.GetWidth()) * bitmap.GetHeight();
    std::vector<uint8_t> rgb(count * 3);
    const uint32_t* words = bitmap.GetPixels();
    uint8_t* out = rgb.data();
    // Rows follow each other without padding (the row length is the width).
    for (std::size_t i = 0; i < count; ++i, out += 3) {
        const uint32_t word = words[i];
        out[0] = static_cast<uint8_t>(PixelRed(word));
        out[1] = static_cast<uint8_t>(PixelGreen(word));
        out[2] = static_cast<uint8_t>(PixelBlue(word));
    }
    return rgb;
}

void SaveViewImage(ImageView& view)
{
    if (view.GetCanvas().GetSource() == nullptr)
        return;  // nothing shown, nothing to save
    wxFileDialog chooser(GetDialogParent(&view), kSaveTitle, wxString(), wxString(), kTiffFilter,
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    std::string path = chooser.GetPath().utf8_string();
    if (path.empty() && !chooser.GetDirectory().empty() && !chooser.GetFilename().empty()) {
        // GTK's chooser answers no path when it was confirmed without being
        // shown; its folder and name are then still known.
        path = (std::filesystem::path(chooser.GetDirectory().utf8_string()) / chooser.GetFilename().utf8_string())
                   .string();
    }
    if (path.empty())
        return;
    // Only a name without extension is completed: "gel" becomes "gel.tif", while "gel.png" stays
    // as typed and still receives TIFF data.
    if (std::filesystem::path(path).extension().empty())
        path += ".tif";
    SaveViewImageTo(view, path);
}

bool SaveViewImageTo(ImageView& view, const std::string& path)
{
    RgbTiffWriteResult result = RgbTiffWriteResult::BadSize;
    {
        // The block ends the busy cursor before a message box can appear, and frees the snapshot
        // and its byte copy.
        wxBusyCursor busy;
        OffscreenBitmap snapshot;
        view.RenderSnapshot(snapshot, true);
        const std::vector<uint8_t> rgb = RgbBytesOf(snapshot);
        result = WriteRgbTiffFile(std::filesystem::path(path), snapshot.GetWidth(), snapshot.GetHeight(), rgb);
    }
    const wxString name = wxString::FromUTF8(path);
    switch (result) {
    case RgbTiffWriteResult::Written: return true;
    case RgbTiffWriteResult::CannotOpen:
        ShowMessageBox("Cannot open file '" + name + "' for writing", kProductName, wxOK | wxICON_ERROR);
        return false;
    case RgbTiffWriteResult::CannotWrite:
        // Opened but not written whole (a full disk): the broken file is gone.
        ShowMessageBox("Cannot write file '" + name + "'", kProductName, wxOK | wxICON_ERROR);
        return false;
    case RgbTiffWriteResult::BadSize:
        // No picture (a view without source) or one too large for a TIFF.
        ShowMessageBox("Cannot save the image of this view in file '" + name + "'", kProductName,
                       wxOK | wxICON_ERROR);
        return false;
    }
    // Reached only by a value outside the cases above, which counts as not written.
    return false;
}

bool CopyViewToClipboard(ImageView& view)
{
    OffscreenBitmap snapshot;
    view.RenderSnapshot(snapshot, false);
    // The clipboard is opened last, so an empty snapshot leaves it untouched and needs no Close.
    if (snapshot.IsEmpty() || !wxTheClipboard->Open())
        return false;
    // The clipboard owns the data object from here on, so it is not deleted. Close must follow
    // even when SetData refuses.
    const bool taken = wxTheClipboard->SetData(new wxBitmapDataObject(snapshot.SyncToBitmap()));
    wxTheClipboard->Close();
    return taken;
}
