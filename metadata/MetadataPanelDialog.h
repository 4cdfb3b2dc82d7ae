#pragma once

#include <wx/dialog.h>
#include <wx/splitter.h>

class Core;
class MetadataGridPanel;
class MetadataTreeCtrl;
class wxTreeEvent;

// MetadataPanelSplitter: a double click on the sash turns the panes between
// side by side and one above the other instead of removing one.
class MetadataPanelSplitter : public wxSplitterWindow {
public:
    explicit MetadataPanelSplitter(wxWindow* parent);
    void Toggle();

private:
    void OnDoubleClickSash(int x, int y) override;
};

// MetadataPanelDialog: the "Metadata Panel": the annotated objects of the
// open experiments in a tree on the left, the annotations of the selected
// one in a grid on the right. Modeless; at most one is open, reached
// through Current(). F5 builds the tree again.
class MetadataPanelDialog : public wxDialog {
public:
    MetadataPanelDialog(Core* core, wxWindow* parent, wxWindowID id = wxID_ANY,
                        const wxString& title = "Metadata Panel", const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxSize(640, 480),
                        long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, const wxString& name = "dialogBox");
    ~MetadataPanelDialog() override;

    static MetadataPanelDialog* Current();

    MetadataTreeCtrl* Tree() const { return tree_; }
    MetadataGridPanel* GridPanel() const { return grid_; }
    MetadataPanelSplitter* Splitter() const { return splitter_; }

    // Selects the object's item (scope 0: anywhere) and scrolls it to the
    // top; nothing when the tree does not hold it.
    void SelectObject(int objectId, int experimentId, int entity, int scopeExperimentId);
    // Fills the grid again for the object shown.
    void RefreshGrid();
    // F5: the tree again from the open experiments.
    void RebuildTree();

private:
    void OnTreeSelChanged(wxTreeEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    Core* core_ = nullptr;
    MetadataPanelSplitter* splitter_ = nullptr;
    MetadataTreeCtrl* tree_ = nullptr;
    MetadataGridPanel* grid_ = nullptr;
};

// Shows the object in the metadata panel; with `open` the panel is made
// (or raised) first when there is none. Entity 2 experiment (object id and
// experiment id the experiment's), 3 group, 4 gel, 5 superspot (experiment
// id 0, `scopeExperimentId` the superspot's experiment or 0).
void ShowMetadataPanel(int objectId, int experimentId, int entity, int scopeExperimentId = 0, bool open = true,
                       wxWindow* parent = nullptr, Core* core = nullptr);
// Asks the open panel to close and forgets it.
void CloseMetadataPanel();
// Fills the open panel's grid again (keys changed, imports).
void RefreshMetadataPanel();
