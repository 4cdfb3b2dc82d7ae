#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct SearchHit;

// What the experiment manager and its folder tree decide, apart from the
// windows: name checks, the texts of questions and reports, the drag texts
// and what happens after a drag. The dialogs only show the outcome.

inline constexpr const char* kIllegalNameMessage =
    "Illegal character in experiment name. Characters /, \\, :, *, ?, \", <, >, and | are not allowed.";
inline constexpr const char* kNewExperimentExistsMessage = "Experiment already exists in this folder.";
inline constexpr const char* kCopyNameExistsMessage =
    "An experiment with this name already exists in the target folder.";
inline constexpr const char* kMoveNameExistsMessage = "An experiment with this name already exists in target folder.";
inline constexpr const char* kCannotCopyFolderMessage = "Cannot copy a folder.";
inline constexpr const char* kFolderExistsInTargetMessage = "Folder already exists in target folder.";
inline constexpr const char* kFolderIntoItselfMessage = "Cannot copy folder into itself.";
inline constexpr const char* kCopyGelFilesLabel = "Copy gel files to new experiment";
inline constexpr const char* kSearchHint = "Hint: use * to allow wildcard search";

// True when the name holds one of / \ : * ? " < > | (names become folder and
// file names when experiments are exported).
bool HasIllegalNameCharacter(std::string_view name);

// Names are stored as text values of the object info, which take at most
// this many characters on every engine; a longer name must be refused
// before anything is written, or the old name is ended and no new one
// stored.
inline constexpr std::size_t kMaxNameChars = 4000;
// True when the name has more characters (UTF-8 sequences) than a name may.
bool IsNameTooLong(std::string_view name);
// "Folder names can have at most 4000 characters." (or "Experiment names").
std::string NameTooLongMessage(bool folder);

// "An experiment with the name '<name>' already exists.\nReverting to the
// old name."
std::string RenameExistsMessage(const std::string& name);
// "Could not delete folder '<name>'."
std::string FolderNotDeletedMessage(const std::string& name);
// "Duplicate experiment '<name>' in folder '<folder>'?"
std::string DuplicateQuestion(const std::string& name, const std::string& folder);
std::string CopyQuestion(const std::string& name, const std::string& folder);
std::string MoveQuestion(const std::string& name, const std::string& folder);
std::string SameFolderCopyMessage(const std::string& name);
std::string SameFolderMoveMessage(const std::string& name);

// The name of a new folder at the n-th try: "New Folder", then "New Folder 1",
// "New Folder 2", ...
std::string NewFolderName(int attempt);

// "Delete Experiments:" and the numbered names.
std::string DeleteQuestion(const std::vector<std::string>& names);
// "Delete Experiments Aborted:" and the numbered names, the first
// `deletedCount` marked " (Deleted)", the rest " (Not deleted)".
std::string DeleteAbortReport(const std::vector<std::string>& names, std::size_t deletedCount);

// An experiment open in a window of this program is not deleted behind the
// window, as one another user holds is not: the refusal names each open
// experiment and the window that shows it (its title), and tells that
// nothing was deleted.
struct OpenExperimentWindow {
    std::string experimentName;
    std::string windowTitle;
};
std::string OpenExperimentsNotDeletedMessage(const std::vector<OpenExperimentWindow>& open);

// The "Search Results" cell of a row: empty without hits, else "Hits: n
// found in :" and each place where something was found.
std::string SearchResultsText(const SearchHit* hit);

// ---- Drag and drop ---------------------------------------------------------

std::string ExperimentDragText(long experimentId);
std::string FolderDragText(long folderId);

// A dropped text: a folder, an experiment (with the id after its prefix), or
// anything else, which is refused.
struct DroppedText {
    enum Kind { Foreign, Folder, Experiment } kind = Foreign;
    long id = 0;
};
DroppedText ParseDroppedText(std::string_view text);

// How a drag ended, as the drag source saw it.
enum class DragEnd { Nothing, Move, Copy };

// What follows a folder drag.
enum class FolderDragOutcome { Nothing, Move, CannotCopyMessage, ExistsInTargetMessage, IntoItselfMessage };

// The drop target of a folder drag, recorded by the folder tree's drop
// handler. A drag starts with a clean record, so that a text dropped from
// another program earlier never steers it.
class FolderDragTracker {
public:
    // Clears the record and remembers the dragged folder.
    void BeginDrag(int draggedFolderId);
    // A folder text dropped on the tree: onItem when the point was on an
    // item's icon or label (then its folder id and name are given).
    void RecordDrop(bool onItem, int targetFolderId, const std::string& targetName);
    // The outcome of the drag, then a clean record. `isInsideDragged` tells
    // whether a folder lies in the dragged folder's subtree (itself
    // included); `nameExistsIn` whether the target folder holds a folder of
    // the dragged folder's name.
    FolderDragOutcome Finish(DragEnd end, const std::function<bool(int folderId)>& isInsideDragged,
                             const std::function<bool(int folderId)>& nameExistsIn);

    bool HasTarget() const { return recorded_; }
    int TargetFolderId() const { return targetId_; }
    const std::string& TargetName() const { return targetName_; }

private:
    void Clear();

    bool recorded_ = false;
    bool dropAllowed_ = false;
    int draggedId_ = -1;
    int targetId_ = -1;
    std::string targetName_;
};

// The drop target of an experiment drag, recorded by the tree in the
// experiment list: the folder and whether it differs from the experiment's.
struct ExperimentDropTarget {
    int folderId = -1;
    std::string name;
    bool differentFolder = false;
    bool Recorded() const { return folderId >= 0 && !name.empty(); }
};

// The answer to the question after an experiment drag.
enum class DragAnswer { Yes, No, Closed };

// What follows an experiment drag once the question was answered.
enum class ExperimentDragOutcome { Nothing, Copy, Move, NameExistsMessage, SameFolderMessage };

// After a copy (Ctrl) or a move; `nameExists` whether the target folder holds
// an experiment of that name. Without a recorded target nothing is asked and
// nothing happens.
ExperimentDragOutcome DecideExperimentDrag(DragEnd end, const ExperimentDropTarget& target, DragAnswer answer,
                                           bool nameExists);
