/*
 * Offers the gel groups of stored experiments for picking, beside a tree that narrows them to one
 * folder. The dialog turns the check box and the tree's selection into a folder filter and hands
 * it to the list, which reads two parallel vectors of ids for it. The texts of a row come from the
 * database later, when the base list asks for that row. The caller reads the picked pair of ids
 * back through the selected row.
 */
#include "workspace/GelGroupChooserDialog.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Core.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GroupRows.h"
#include "workspace/DbFolderTree.h"
#include "gui/TextFit.h"

#include <algorithm>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/utils.h>

GroupChooserList::GroupChooserList(wxWindow* parent, Experiment& experiment)
    : ReportListCtrl(parent, wxID_ANY, wxSize(400, 300), wxLC_SINGLE_SEL), experiment_(experiment)
{
    const struct {
        const char* title;
        int width;
    } columns[] = {{"User", 50}, {"Date", 70}, {"Experiment", 160}, {"Group", 100}};
    for (const auto& column : columns)
        AppendColumn(column.title, wxLIST_FORMAT_LEFT, column.width);
    // 70 pixels cut the creation date ("2026-03-14") in the theme's font.
    SetColumnWidth(1, WidthToShow(*this, "0000-00-00", 70));
    // The list grows to show its columns side by side, with room for the
    // vertical scroll bar.
    int columnsWidth = 0;
    for (int col = 0; col < GetColumnCount(); ++col)
        columnsWidth += GetColumnWidth(col);
    constexpr int kScrollBarRoom = 24;
    // With the date column at 70 the widths add up to 50 + 70 + 160 + 100 = 380, and 380 + 24 =
    // 404 already passes the minimum of 400; a wider date column widens the list further.
    SetInitialSize(wxSize(std::max(400, columnsWidth + kScrollBarRoom), 300));
}

void GroupChooserList::Load(int folderId)
{
    wxBusyCursor busy;
    // Emptied before the database is tested, so a closed database shows an empty list and not the
    // rows of the previous folder.
    experimentIds_.clear();
    groupIds_.clear();
    DatabaseManager* db = experiment_.GetDatabase();
    if (db != nullptr && db->IsOpen()) {
        GroupRowStore(*db).ListGroupsInFolder(folderId, experimentIds_, groupIds_);
        // Both vectors are cut to the shorter length: 5 experiment ids with 4 group ids leave 4
        // rows. RowCount reads groupIds_ alone, and ExperimentIdOf relies on it as the bound for
        // experimentIds_ too.
        experimentIds_.resize(std::min(experimentIds_.size(), groupIds_.size()));
        groupIds_.resize(experimentIds_.size());
    }
    DeleteAllItems();
    SetRowCount(RowCount());
    if (RowCount() > 0)
        EnsureVisible(RowCount() - 1);
}

int GroupChooserList::ExperimentIdOf(int row) const
{
    return row >= 0 && row < RowCount() ? experimentIds_[static_cast<std::size_t>(row)] : 0;
}

int GroupChooserList::GroupIdOf(int row) const
{
    return row >= 0 && row < RowCount() ? groupIds_[static_cast<std::size_t>(row)] : 0;
}

bool GroupChooserList::GetRowTexts(long row, std::vector<wxString>& texts) const
{
    DatabaseManager* db = experiment_.GetDatabase();
    // Tested again here because the database may have closed since Load, while the ids are still
    // held.
    if (row < 0 || row >= RowCount() || db == nullptr || !db->IsOpen())
        return false;
    std::vector<std::string> header;
    GroupRowStore(*db).LoadGroupHeader(ExperimentIdOf(static_cast<int>(row)), GroupIdOf(static_cast<int>(row)),
                                       header);
    for (const std::string& text : header)
        texts.push_back(wxString::FromUTF8(text));
    return !header.empty();
}

GelGroupChooserDialog::GelGroupChooserDialog(wxWindow* parent, Experiment& experiment)
    : wxDialog(parent, wxID_ANY, "Choose a Gel Group", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    list_ = new GroupChooserList(this, experiment);
    folderOnly_ = new wxCheckBox(this, wxID_ANY, "Search in current folder only");
    folderOnly_->SetValue(true);
    // The experiment must have an owner core, as the pointer is dereferenced untested.
    tree_ = new DbFolderTree(this, wxID_ANY, *experiment.GetOwnerCore());

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(folderOnly_, 0);
    left->Add(tree_, 1, wxEXPAND | wxTOP | wxBOTTOM, 1);
    row->Add(left, 0, wxEXPAND | wxRIGHT, 5);
    row->Add(list_, 1, wxEXPAND);
    main->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 10);
    buttons->Add(20, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 10);
    main->Add(buttons, 0, wxALIGN_CENTER);
    SetSizerAndFit(main);
    Centre();

    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { RefreshList(); });
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
        if (event.GetItem() != event.GetOldItem())
            RefreshList();
        // Skipped so that the tree's own handling of the selection still runs.
        event.Skip();
    });
    // SetValue sends no check box event, so the first fill is asked for here, once the list, the
    // box and the tree that RefreshList reads all exist.
    RefreshList();
}

void GelGroupChooserDialog::RefreshList()
{
    const int selected = tree_->GetSelectedFolderId();
    // With the box ticked, folder 7 gives 7 and the top level gives 0; no selection (a negative
    // id) or a clear box gives -1.
    list_->Load(folderOnly_->GetValue() && selected >= 0 ? selected : -1);
}

int GelGroupChooserDialog::GetSelectedExperimentId() const
{
    return list_->ExperimentIdOf(list_->GetSelectedIndex());
}

int GelGroupChooserDialog::GetSelectedGroupId() const
{
    return list_->GroupIdOf(list_->GetSelectedIndex());
}
