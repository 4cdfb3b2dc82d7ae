#pragma once

#include "core/experiment/ExperimentSearch.h"
#include "gui/widgets/ReportListCtrl.h"
#include "workspace/ManagerRules.h"

#include <string>
#include <vector>

class CoreServices;
class DatabaseManager;
class ExperimentManagerDialog;

// The experiment manager's list of found experiments: name, kind, creation
// date and user, and where the search text was found. Each search fills the
// rows' names, folders and ids; the other texts are read when a row is first
// drawn. Labels are edited only when the program starts the edit (Rename);
// the end of such an edit renames the experiment.
class ExperimentSearchList : public ReportListCtrl {
public:
    static constexpr int kId = 502;
    static constexpr int kDateColumn = 2;

    ExperimentSearchList(ExperimentManagerDialog& manager, CoreServices& core);

    // Cleans a typed text into the search pattern (ManagerSearchPattern).
    void SetSearchPattern(const std::string& text);
    const std::string& SearchPattern() const { return pattern_; }
    // Searches again with the current pattern in the manager's folder filter,
    // then fits the columns to the rows found and has the manager make room
    // for them.
    void Requery();

    int RowCount() const { return static_cast<int>(ids_.size()); }
    int ExperimentIdOf(int row) const;
    int FolderIdOf(int row) const;
    const std::string& NameOf(int row) const;
    // The selected rows in row order.
    std::vector<int> SelectedRows() const;
    // Selects exactly the row (and focuses it).
    void SelectOnly(int row);

    // Starts the program's label edit of a row (Rename).
    void StartRename(int row);
    int EditRow() const { return editRow_; }
    // Drops a pending program edit (closing its editor without renaming).
    void CancelPendingEdit();

    // The folder the tree last recorded as the drop target of an experiment.
    void RecordDropTarget(int folderId, const std::string& name, bool differentFolder);
    const ExperimentDropTarget& DropTarget() const { return dropTarget_; }
    void ForgetDropTarget() { dropTarget_ = {}; }

protected:
    bool GetRowTexts(long row, std::vector<wxString>& texts) const override;

private:
    DatabaseManager* Database() const;
    // Gives each column the width its header and first rows need (the
    // classic width at least); returns the columns' total width.
    int FitColumns();
    void OnBeginLabelEdit(wxListEvent& event);
    void OnEndLabelEdit(wxListEvent& event);
    // Renames the row's experiment unless the name is taken in its folder,
    // holds an illegal character, is too long or empty (each refusal but the
    // last is told).
    void Rename(int row, const std::string& name);

    CoreServices& core_;
    int editRow_ = -1;
    ExperimentDropTarget dropTarget_;
    std::string pattern_;
    std::vector<std::string> names_;
    std::vector<int> folderIds_;
    std::vector<int> ids_;
    SearchHitTable hits_;
    ExperimentManagerDialog& manager_;
};
