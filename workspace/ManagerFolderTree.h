#pragma once

#include "workspace/DbFolderTree.h"
#include "workspace/ManagerRules.h"

class ExperimentManagerDialog;
class ExperimentSearchList;

// The experiment manager's folder tree: folders are created, renamed, moved
// by dragging them onto another folder and deleted here, and experiments
// dragged from the manager's list are dropped here. Only the program starts
// label edits (Create Folder, Rename); each change is one journaled
// operation, committed at once.
class ManagerFolderTree : public DbFolderTree {
public:
    ManagerFolderTree(ExperimentManagerDialog& manager, wxWindowID id, CoreServices& core, ExperimentSearchList& list);

    // Creates "New Folder" (or "New Folder 1", ...) in the selected folder and
    // starts editing its name.
    void CreateFolder();
    // Starts editing the selected folder's name (never the root's).
    void EditSelectedLabel();
    // Deletes the selected folder when it holds no folder and no experiment;
    // false otherwise (and always for the root).
    bool DeleteSelectedFolder();

    // True while a label edit that the program started is open.
    bool ProgramEdit() const { return programEdit_; }
    // True while a folder or an experiment is dragged out of the manager.
    bool Dragging() const { return dragging_; }
    void SetDragging(bool dragging) { dragging_ = dragging; }

    // A text dropped at a client point; false when it is refused. The drop
    // target calls it; tests call it as a drop would.
    bool AcceptDroppedText(const wxPoint& point, const std::string& text);
    // What follows a folder drag that ended so: the drag loop calls it after
    // DoDragDrop; tests call it with the end a drag would have had.
    FolderDragOutcome FinishFolderDrag(const wxTreeItemId& dragged, DragEnd end);
    // Starts a folder drag as the begin-drag event does: the record of an
    // earlier drop is cleared.
    void BeginFolderDrag(const wxTreeItemId& dragged);

    // The item at a client point when the point is on its icon or label.
    wxTreeItemId ItemOnIconOrLabel(const wxPoint& point) const;

private:
    void OnSelectionChanged(wxTreeEvent& event);
    void OnItemCollapsed(wxTreeEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void StartProgramEdit(const wxTreeItemId& item);
    // Whether `folderId` is `ancestorId` or lies below it.
    bool IsInside(int folderId, int ancestorId);

    bool programEdit_ = false;
    ExperimentManagerDialog& manager_;
    FolderDragTracker folderDrag_;
    wxTreeItemId dropItem_;
    bool dragging_ = false;
    ExperimentSearchList& list_;
};
