/*
 * Holds the experiment manager's rules and texts apart from its windows: name checks, messages,
 * the text form of dragged items and the outcome of a drag. The drag decisions get what they need
 * from the database as functions or flags from the caller. A folder drag passes through
 * FolderDragTracker in the order BeginDrag, RecordDrop, Finish; an experiment drag is decided by
 * one call of DecideExperimentDrag. Callers show the messages and carry out the outcomes.
 */
#include "workspace/ManagerRules.h"

#include "core/experiment/ExperimentSearch.h"
#include "core/database/SqlParam.h"

#include <charconv>

namespace {

// The drag texts are written and recognised with these same prefixes. The colon keeps them apart:
// "TQExperiment:" does not occur within "TQExperimentFolder:".
constexpr std::string_view kExperimentPrefix = "TQExperiment:";
constexpr std::string_view kFolderPrefix = "TQExperimentFolder:";

std::string Quoted(const char* before, const std::string& name, const char* after)
{
    return std::string(before).append(name).append(after);
}

// Lists the names one to a line, numbered from 1, while `suffix` gets the index counted from 0. It
// returns a plain pointer, so it must point to text that outlives the call, such as a literal.
std::string NumberedNames(const char* heading, const std::vector<std::string>& names,
                          const std::function<const char*(std::size_t)>& suffix)
{
    std::string text = heading;
    for (std::size_t i = 0; i < names.size(); ++i)
        text.append("\n    ").append(std::to_string(i + 1)).append(". ").append(names[i]).append(suffix(i));
    return text;
}

// The decimal id after `prefix` in `text`; 0 when none can be read.
long IdAfter(std::string_view text, std::size_t prefixEnd)
{
    long id = 0;
    const char* first = text.data() + prefixEnd;
    // Reading stops at the first character that is no digit, so "12 x" gives 12. Without a number,
    // or with one too large for long, from_chars leaves the 0 in place.
    std::from_chars(first, text.data() + text.size(), id);
    return id;
}

}  // namespace

bool HasIllegalNameCharacter(std::string_view name)
{
    // An empty name holds none of these characters and passes; this check does not refuse it.
    return name.find_first_of("/\\:*?\"<>|") != std::string_view::npos;
}

bool IsNameTooLong(std::string_view name)
{
    // A name of exactly kMaxNameChars is still allowed.
    return Utf8Length(std::string(name)) > kMaxNameChars;
}

std::string NameTooLongMessage(bool folder)
{
    return std::string(folder ? "Folder" : "Experiment") + " names can have at most " + std::to_string(kMaxNameChars) +
           " characters.";
}

std::string RenameExistsMessage(const std::string& name)
{
    return Quoted("An experiment with the name '", name, "' already exists.\nReverting to the old name.");
}

std::string FolderNotDeletedMessage(const std::string& name)
{
    return Quoted("Could not delete folder '", name, "'.");
}

std::string DuplicateQuestion(const std::string& name, const std::string& folder)
{
    // Quoted places the first name and the opening quote of the second; the rest is appended, as
    // in "Duplicate experiment 'A' in folder 'B'?". The copy and move questions are built the same
    // way.
    return Quoted("Duplicate experiment '", name, "' in folder '") + folder + "'?";
}

std::string CopyQuestion(const std::string& name, const std::string& folder)
{
    return Quoted("Do you really want to copy the experiment '", name, "' to folder '") + folder + "'?";
}

std::string MoveQuestion(const std::string& name, const std::string& folder)
{
    return Quoted("Do you really want to move the experiment '", name, "' to folder '") + folder + "'?";
}

std::string SameFolderCopyMessage(const std::string& name)
{
    return Quoted("Cannot copy '", name, "': The source and the target folder are identical.");
}

std::string SameFolderMoveMessage(const std::string& name)
{
    return Quoted("Cannot move '", name, "': The source and the target folder are identical.");
}

std::string NewFolderName(int attempt)
{
    return attempt <= 0 ? std::string("New Folder") : "New Folder " + std::to_string(attempt);
}

std::string DeleteQuestion(const std::vector<std::string>& names)
{
    return NumberedNames("Delete Experiments:", names, [](std::size_t) { return ""; });
}

std::string DeleteAbortReport(const std::vector<std::string>& names, std::size_t deletedCount)
{
    // The first `deletedCount` names count as deleted, so `names` must be in the order of
    // deletion. With A, B and a count of 1, the lines read "1. A (Deleted)" and "2. B (Not
    // deleted)".
    return NumberedNames("Delete Experiments Aborted:", names,
                         [deletedCount](std::size_t i) { return i < deletedCount ? " (Deleted)" : " (Not deleted)"; });
}

std::string OpenExperimentsNotDeletedMessage(const std::vector<OpenExperimentWindow>& open)
{
    if (open.size() == 1)
        return "The experiment '" + open.front().experimentName + "' is open in the window '" +
               open.front().windowTitle +
               "'.\nClose that window before you delete the experiment. Nothing was deleted.";
    std::string text = "These experiments are open in windows of Tessarune:";
    for (const OpenExperimentWindow& each : open)
        text += "\n    " + each.experimentName + " (window '" + each.windowTitle + "')";
    return text + "\nClose their windows before you delete them. Nothing was deleted.";
}

std::string SearchResultsText(const SearchHit* hit)
{
    // Without a hit the text is empty, not "Hits: 0".
    if (hit == nullptr || hit->hitCount == 0)
        return {};
    std::string text = "Hits: " + std::to_string(hit->hitCount);
    if (hit->hitCount > 0)
        text += " found in : ";
    // Only the categories are named; the texts found in them are left out.
    for (const auto& [place, texts] : hit->textsByCategory)
        text.append(" ").append(place);
    return text;
}

std::string ExperimentDragText(long experimentId)
{
    // Experiment 42 becomes "TQExperiment:42", which ParseDroppedText turns back into the kind and
    // the id.
    return std::string(kExperimentPrefix) + std::to_string(experimentId);
}

std::string FolderDragText(long folderId)
{
    return std::string(kFolderPrefix) + std::to_string(folderId);
}

// The prefix may stand anywhere in the text, and its first occurrence counts. A prefix without a
// readable number still gives its kind, with the id 0.
DroppedText ParseDroppedText(std::string_view text)
{
    // The folder prefix first: the experiment prefix is not part of it, but
    // a text may hold both.
    if (const std::size_t at = text.find(kFolderPrefix); at != std::string_view::npos)
        return {DroppedText::Folder, IdAfter(text, at + kFolderPrefix.size())};
    if (const std::size_t at = text.find(kExperimentPrefix); at != std::string_view::npos)
        return {DroppedText::Experiment, IdAfter(text, at + kExperimentPrefix.size())};
    return {};
}

// Leaves draggedId_ alone; BeginDrag and Finish set it themselves.
void FolderDragTracker::Clear()
{
    recorded_ = false;
    dropAllowed_ = false;
    targetId_ = -1;
    targetName_.clear();
}

// Must come before RecordDrop, which compares the target with the dragged folder.
void FolderDragTracker::BeginDrag(int draggedFolderId)
{
    Clear();
    draggedId_ = draggedFolderId;
}

void FolderDragTracker::RecordDrop(bool onItem, int targetFolderId, const std::string& targetName)
{
    recorded_ = true;
    // A drop beside the items or on the dragged folder itself is recorded but not allowed, which
    // Finish tells apart from no drop at all.
    dropAllowed_ = onItem && targetFolderId != draggedId_;
    targetId_ = onItem ? targetFolderId : -1;
    targetName_ = onItem ? targetName : std::string();
}

FolderDragOutcome FolderDragTracker::Finish(DragEnd end, const std::function<bool(int)>& isInsideDragged,
                                            const std::function<bool(int)>& nameExistsIn)
{
    FolderDragOutcome outcome = FolderDragOutcome::Nothing;
    // A copy is refused wherever it was dropped, before either function is called.
    if (end == DragEnd::Copy)
        outcome = FolderDragOutcome::CannotCopyMessage;
    else if (recorded_ && dropAllowed_ && !isInsideDragged(targetId_))
        outcome = nameExistsIn(targetId_) ? FolderDragOutcome::ExistsInTargetMessage : FolderDragOutcome::Move;
    else if (recorded_)
        outcome = FolderDragOutcome::IntoItselfMessage;
    // Comes last, because the decision reads these fields; afterwards no drop is left for the next
    // drag to find.
    Clear();
    draggedId_ = -1;
    return outcome;
}

ExperimentDragOutcome DecideExperimentDrag(DragEnd end, const ExperimentDropTarget& target, DragAnswer answer,
                                           bool nameExists)
{
    if (!target.Recorded())
        return ExperimentDragOutcome::Nothing;
    // The name matters only once the user has agreed to a different folder. Any end other than
    // Copy then counts as a move.
    if (target.differentFolder && answer == DragAnswer::Yes) {
        if (nameExists)
            return ExperimentDragOutcome::NameExistsMessage;
        return end == DragEnd::Copy ? ExperimentDragOutcome::Copy : ExperimentDragOutcome::Move;
    }
    if (target.differentFolder)
        return ExperimentDragOutcome::Nothing;
    // The same folder: a copy reports it whatever the answer, a move unless
    // the answer was No.
    if (end == DragEnd::Copy || answer != DragAnswer::No)
        return ExperimentDragOutcome::SameFolderMessage;
    // Left for a move within the same folder that was answered with No.
    return ExperimentDragOutcome::Nothing;
}
