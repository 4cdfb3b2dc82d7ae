#pragma once

#include "model/metadata/AnnotationGrid.h"

#include <wx/panel.h>

class Core;
class wxGrid;
class wxGridEvent;

// MetadataGridPanel: the annotations of one object (experiment, group, gel
// or superspot) in a fixed grid of 256 lines and the columns "Key",
// "Value", "URL" and "Comment". Every key of the object's entity has a row,
// ordered by name; a key with values spans one line per value, a key the
// object has no annotation for is one grey line. A click on a "Value" cell
// edits the key's value in the option or the text dialog and stores the
// result as one journaled operation; a click on a "URL" cell opens the
// value's address (http and https only). The grid itself is never edited.
class MetadataGridPanel : public wxPanel {
public:
    static constexpr int kLines = 256;

    MetadataGridPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, const wxString& name = "panel");

    void SetCore(Core* core) { core_ = core; }
    // Fills the grid with the object's keys and values; a negative object
    // or experiment id empties and disables it. A superspot (experiment id
    // 0) is shown as reached through `journalExperimentId`, whose operation
    // history then lists the edits made here.
    void ShowAnnotations(int objectId, int experimentId, int entity, int journalExperimentId = 0);
    // Fills it again for the object shown.
    void RefreshAnnotations() { ShowAnnotations(objectId_, experimentId_, entity_, journalExperimentId_); }

    wxGrid* Grid() const { return grid_; }
    const AnnotationGridLayout& Layout() const { return layout_; }
    int ObjectId() const { return objectId_; }
    int Entity() const { return entity_; }

    // The click on a cell (also reached by tests): edits or opens as above.
    // While the database shows the state of an earlier operation the values
    // are only shown: nothing can be stored then.
    void ClickCell(int line, int column);

private:
    void OnCellLeftClick(wxGridEvent& event);
    void EditValue(int row, int line);
    void OpenUrl(int row, int line);
    bool ShowsPastState() const;
    // Re-reads the texts of every loaded superspot with the shown id.
    void RereadSuperSpotTexts();

    Core* core_ = nullptr;
    wxGrid* grid_ = nullptr;
    AnnotationGridLayout layout_;
    int objectId_ = -1;
    int experimentId_ = -1;
    int entity_ = 0;
    int journalExperimentId_ = 0;
};
