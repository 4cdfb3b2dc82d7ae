#pragma once

#include "gui/widgets/ComponentPanel.h"

class Gel;
class GelPanelList;
class GelThumbnailCanvas;
class wxCheckBox;
class wxStaticText;

// GelPanel: one gel in its group panel: the thumbnail with its spot counts,
// an "Include in analysis" box and a short information text, under a
// caption with the gel's name. A click selects it (the caption then takes
// the full group colour), a double click takes the gel into the zoom view,
// the close button deletes the gel (asking first when it has spots).
class GelPanel : public ComponentPanel {
public:
    static constexpr int kIncludeBoxId = 1110;

    GelPanel(GelPanelList& list, Gel& gel);

    // Null once the gel was deleted through this panel or went otherwise.
    Gel* GetGel() const { return gel_; }
    // The gel goes: the panel, until it is rebuilt, shows nothing of it.
    void ForgetGel();
    bool IsSelected() const { return selected_; }
    void SetSelected(bool selected);
    // Caption, information text and include box from the gel.
    void UpdateTexts();
    // Sizes the panel to the thumbnail; unless forced only when the
    // thumbnail's size changed.
    void RefreshThumbnail(bool force);

    wxCheckBox* GetIncludeBox() const { return includeBox_; }
    wxStaticText* GetInfoText() const { return infoText_; }
    GelThumbnailCanvas* GetThumbnail() const { return thumbnail_; }

    // ComponentPanel
    void OnClick(bool selected) override { SetSelected(selected); }
    bool HasSelection() const override { return selected_; }
    void OnBackTextChanged(const wxString& text) override;
    void OnEditCommand() override;
    wxWindow* GetContentWindow() const override;
    void OnDoubleClick() override;
    bool CanClose() const override;
    void RefreshContent() override { UpdateTexts(); }
    void FillContextMenu(wxMenu& menu) override;
    void OnCommand(wxCommandEvent& event) override;
    bool Layout() override;

private:
    void OnIncludeBox(bool value);

    // Mutable: the close check deletes the gel and forgets it.
    mutable Gel* gel_;
    bool selected_ = false;
    wxColour groupColour_;
    wxColour shadedColour_;
    wxPanel* content_ = nullptr;
    wxStaticText* infoText_ = nullptr;
    wxCheckBox* includeBox_ = nullptr;
    GelThumbnailCanvas* thumbnail_ = nullptr;
    wxBoxSizer* contentSizer_ = nullptr;
    wxSize thumbnailSize_;
};
