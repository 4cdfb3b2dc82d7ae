/*
 * Asks the user which clashing keys an import should skip, and connects this dialog to the import.
 * InstallMetadataWindows registers a resolver object; when its Resolve is called, it shows the
 * dialog on the caller's conflict list and returns true for OK alone. The dialog holds a reference
 * to that list, not a copy, so the vector must outlive it and keep its size and order while it is
 * open. Fill carries the skip flags to the check marks, OnCheckToggled carries them back.
 */
#include "metadata/ResolveConflictsDialog.h"

#include "core/experiment/Experiment.h"
#include "core/multimatch/SuperSpot.h"
#include "gui/MessageBox.h"
#include "gui/Unattended.h"
#include "metadata/MetadataPanelDialog.h"
#include "model/metadata/MetadataEntity.h"
#include "results/SpotTableHooks.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

ResolveConflictsDialog::ResolveConflictsDialog(std::vector<KeyConflict>& conflicts, wxWindow* parent, wxWindowID id,
                                               const wxPoint& position, const wxSize& size, long style,
                                               const wxString& name)
    : wxDialog(parent, id, wxASCII_STR("Resolve Conflicts"), position, size, style, name), conflicts_(conflicts)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // GTK shows a carriage return as a glyph, so the lines break at the line
    // feeds alone.
    column->Add(new wxStaticText(this, wxID_ANY,
                                 wxASCII_STR("The keys listed below already exists.\nChecked keys will be skipped on "
                                             "import.\nUnchecked duplicate keys will be merged."),
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
                0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(8));
    list_ = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(-1, 160)), 0, nullptr,
                               wxLB_EXTENDED | wxLB_NEEDED_SB);
    column->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kOkId, wxASCII_STR("OK")), 1, wxRIGHT, FromDIP(4));
    buttons->Add(new wxButton(this, kCancelId, wxASCII_STR("Cancel")), 1, wxLEFT, FromDIP(4));
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(column);
    const wxSize fitted = GetSize();
    // The fitted size is a lower bound as well: at 96 DPI a fit of 260 x 240 becomes 260 x 300.
    SetSize(wxSize(std::max(fitted.x, FromDIP(200)), std::max(fitted.y, FromDIP(300))));

    Fill();
    Bind(wxEVT_BUTTON, &ResolveConflictsDialog::OnButton, this);
    list_->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) { OnCheckToggled(event.GetInt()); });
}

void ResolveConflictsDialog::Fill()
{
    // While the flag is set OnCheckToggled returns at once, so half-filled check marks cannot
    // overwrite the skip flags they are being read from.
    updating_ = true;
    wxArrayString lines;
    for (const KeyConflict& conflict : conflicts_) {
        // A conflict without a key still gets a line, with an empty name before the entity,
        // because line i must stay entry i.
        const std::string name = conflict.key != nullptr ? conflict.key->GetName() : std::string();
        lines.Add(wxString::FromUTF8(name + " (" + MetadataEntityDisplayName(conflict.entity) + ")"));
    }
    list_->Set(lines);
    for (std::size_t i = 0; i < conflicts_.size(); ++i)
        list_->Check(static_cast<unsigned>(i), conflicts_[i].skip);
    updating_ = false;
}

void ResolveConflictsDialog::OnCheckToggled(int line)
{
    if (updating_ || line < 0 || static_cast<std::size_t>(line) >= conflicts_.size())
        return;
    const bool checked = list_->IsChecked(static_cast<unsigned>(line));
    for (unsigned i = 0; i < list_->GetCount(); ++i) {
        if (static_cast<int>(i) != line && list_->IsSelected(static_cast<int>(i)))
            list_->Check(i, checked);
    }
    // Several lines may have changed above, so every flag is copied, not just that of the toggled
    // line.
    for (std::size_t i = 0; i < conflicts_.size(); ++i)
        conflicts_[i].skip = list_->IsChecked(static_cast<unsigned>(i));
}

void ResolveConflictsDialog::OnButton(wxCommandEvent& event)
{
    if (event.GetId() == kOkId || event.GetId() == kCancelId)
        EndModal(event.GetId());
}

namespace {

class DialogResolver final : public KeyConflictResolver {
public:
    bool Resolve(std::vector<KeyConflict>& conflicts) override
    {
        // No one at the screen: the answer that changes nothing.
        if (IsUnattended())
            return false;
        ResolveConflictsDialog dialog(conflicts, GetDialogParent(nullptr));
        // Cancel and closing the window both give false, though the skip flags may have been
        // changed by then.
        return dialog.ShowModal() == ResolveConflictsDialog::kOkId;
    }
};

// Registered by address, so it has static lifetime and stays valid until the program ends.
DialogResolver g_resolver;

}  // namespace

void InstallMetadataWindows()
{
    SetKeyConflictResolver(&g_resolver);
    // "Metadata..." of the spot table's popup.
    SetSuperSpotMetadataOpener([](SuperSpot& superSpot, Experiment* experiment) {
        // Without an experiment the panel is given 0 as the experiment id.
        ShowMetadataPanel(superSpot.GetDisplayId(), 0, kEntitySuperSpot,
                          experiment != nullptr ? experiment->DatabaseId() : 0, true);
    });
}
