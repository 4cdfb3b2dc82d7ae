/*
 * Shows the stored keys of one entity with an object's annotations in a read-only grid and turns
 * clicks into edits. ShowAnnotations joins the registry's keys with the annotations into rows and
 * LayOutAnnotationRows gives each row its first line; layout_ later maps a clicked line back to
 * its row. The ids that ShowAnnotations keeps are what later clicks and refreshes act on. After an
 * edit dialog the grid is filled again from the annotations, not patched cell by cell.
 */
#include "metadata/MetadataGridPanel.h"

#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/multimatch/SuperSpot.h"
#include "gui/WindowHelpers.h"
#include "metadata/MetadataPanelDialog.h"
#include "metadata/MetadataTextValueDialog.h"
#include "metadata/MetadataValueSelectDialog.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// These numbers index the labels and widths in the constructor, so the order must stay the same in
// both places.
enum Column { kKey = 0, kValue = 1, kUrl = 2, kComment = 3 };

// Copies the bytes into a string of its own, because the buffer utf8_str returns may be a
// temporary that ends with the statement.
std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

MetadataGridPanel::MetadataGridPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                     long style, const wxString& name)
    : wxPanel(parent, id, position, size, style, name)
{
    grid_ = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
    // All the lines are made once, here; ShowAnnotations clears and refills them and never adds or
    // removes any.
    grid_->CreateGrid(kLines, 4);
    const char* labels[] = {"Key", "Value", "URL", "Comment"};
    const int widths[] = {150, 300, 75, 150};
    for (int c = 0; c < 4; ++c) {
        grid_->SetColLabelValue(c, labels[c]);
        grid_->SetColSize(c, widths[c]);
    }
    grid_->SetColLabelSize(20);
    grid_->SetRowLabelSize(0);
    grid_->EnableGridLines(true);
    grid_->EnableEditing(false);
    grid_->SetCellHighlightPenWidth(0);
    grid_->SetCellHighlightROPenWidth(0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid_, 1, wxEXPAND);
    SetSizer(sizer);
    grid_->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &MetadataGridPanel::OnCellLeftClick, this);
}

void MetadataGridPanel::ShowAnnotations(int objectId, int experimentId, int entity, int journalExperimentId)
{
    // Holds back repainting while the many cells change, and lets go at the early return as well.
    wxGridUpdateLocker lock(grid_);
    grid_->ClearGrid();
    // ClearGrid empties the texts only. Spans, fonts and colours of the key column would stay from
    // the last object, so they are set back here; the underlined font of the URL column may stay,
    // since it is the only one used there.
    for (int line = 0; line < kLines; ++line) {
        grid_->SetCellSize(line, kKey, 1, 1);
        grid_->SetCellFont(line, kKey, grid_->GetDefaultCellFont());
        grid_->SetCellTextColour(line, kKey, *wxBLACK);
    }
    // With the object id at -1 ClickCell ignores clicks, and RefreshAnnotations comes through this
    // branch again instead of showing the last object.
    if (objectId < 0 || experimentId < 0) {
        objectId_ = -1;
        experimentId_ = -1;
        entity_ = 0;
        journalExperimentId_ = 0;
        layout_ = {};
        grid_->ForceRefresh();
        grid_->Enable(false);
        return;
    }
    // Another object starts at the top left, whatever was scrolled to for
    // the last one.
    if (objectId != objectId_ || experimentId != experimentId_ || entity != entity_)
        grid_->Scroll(0, 0);
    objectId_ = objectId;
    experimentId_ = experimentId;
    entity_ = entity;
    journalExperimentId_ = journalExperimentId;
    if (core_ != nullptr)
        SetMetadataCore(core_);
    // Fetched only after SetMetadataCore above. That is a free function and not state of this
    // panel, so the panel sets its core anew on each fill and does not rely on an earlier call.
    MetadataRegistry& registry = GetMetadataRegistry();
    ObjectAnnotations& annotations = GetObjectAnnotations(objectId, experimentId, entity);
    grid_->Enable(true);

    std::vector<MetadataAnnotation> rows;
    for (const auto& [keyId, key] : registry.KeysOfEntity(entity)) {
        if (!key.IsStored())
            continue;
        // The row is a local copy. Its id, name and prefix come from the registry's key, so they
        // are filled in even where the object has no annotation.
        MetadataAnnotation row = annotations.Get(keyId);
        row.keyId = keyId;
        row.keyName = key.GetName();
        row.keyUrlPrefix = key.GetUrlPrefix();
        rows.push_back(std::move(row));
    }
    layout_ = LayOutAnnotationRows(std::move(rows));

    const wxFont bold = grid_->GetDefaultCellFont().Bold();
    const wxFont underlined = grid_->GetDefaultCellFont().Underlined();
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
        const MetadataAnnotation& row = layout_.rows[i];
        const int first = layout_.firstLines[i];
        // Stopping here instead of skipping the row relies on firstLines rising from row to row.
        if (first >= kLines)
            break;
        const int lines = std::min(AnnotationGridLayout::LineCount(row), kLines - first);
        grid_->SetCellValue(first, kKey, wxString::FromUTF8(row.keyName));
        grid_->SetCellFont(first, kKey, row.present ? bold : grid_->GetDefaultCellFont());
        grid_->SetCellTextColour(first, kKey, row.present ? *wxBLACK : wxColour("grey"));
        if (lines > 1)
            grid_->SetCellSize(first, kKey, lines, 1);
        // A key without an annotation shows just its name; its other cells stay empty from
        // ClearGrid.
        if (!row.present)
            continue;
        // The second bound keeps the index valid where a row has more lines than values, as with a
        // present annotation that holds none.
        for (int j = 0; j < lines && j < static_cast<int>(row.values.size()); ++j) {
            const MetadataValue& value = row.values[static_cast<std::size_t>(j)];
            grid_->SetCellValue(first + j, kValue, wxString::FromUTF8(value.text));
            grid_->SetCellValue(first + j, kUrl, wxString::FromUTF8(row.keyUrlPrefix + value.urlSuffix));
            grid_->SetCellFont(first + j, kUrl, underlined);
            grid_->SetCellValue(first + j, kComment, wxString::FromUTF8(value.comment));
        }
    }
    grid_->ForceRefresh();
}

void MetadataGridPanel::OnCellLeftClick(wxGridEvent& event)
{
    // Not passed on: the grid would make the clicked cell its current one,
    // which shows no mark in this grid, and scroll it wholly into view,
    // which slides the key column out of sight ("escription") whenever a
    // value cell is wider than the room beside the keys.
    ClickCell(event.GetRow(), event.GetCol());
}

void MetadataGridPanel::ClickCell(int line, int column)
{
    // A line that no row covers gives a negative index. Turning those away here is what lets
    // EditValue and OpenUrl cast the row to an unsigned index without a check of their own.
    const int row = layout_.RowAtLine(line);
    if (row < 0 || objectId_ < 0)
        return;
    if (column == kValue && !ShowsPastState())
        EditValue(row, line);
    else if (column == kUrl)
        OpenUrl(row, line);
}

bool MetadataGridPanel::ShowsPastState() const
{
    if (core_ != nullptr)
        SetMetadataCore(core_);
    // An operation number other than 0 counts as an earlier state. Without a database the answer
    // is false.
    const DatabaseManager* db = MetadataDatabase();
    return db != nullptr && db->HistoryOperation() != 0;
}

void MetadataGridPanel::EditValue(int row, int line)
{
    // A copy, not a reference: the modal dialogs below run their own event loop, and a refill of
    // the grid replaces layout_ and its rows.
    const MetadataAnnotation shown = layout_.rows[static_cast<std::size_t>(row)];
    // The key may have left the registry since the grid was filled; the click then does nothing.
    MetadataKey* key = GetMetadataRegistry().FindById(entity_, shown.keyId);
    if (key == nullptr)
        return;
    ObjectAnnotations& annotations = GetObjectAnnotations(objectId_, experimentId_, entity_);
    // The cached object is shared: another window may have reached the
    // superspot through another experiment since.
    annotations.SetJournalExperiment(journalExperimentId_);
    // A refused change was told by the database's dialog and changed
    // nothing; the grid, filled again below, shows what is stored.
    if (key->IsOptionType()) {
        MetadataValueSelectDialog dialog(*key, shown, this, wxID_ANY,
                                         key->IsMultiSelect() ? "Select one or many items..." : "Pick one item...");
        dialog.ClearButton()->Enable(shown.present);
        const int result = dialog.ShowModal();
        if (result == MetadataValueSelectDialog::kOk) {
            // Values for a key the object already has go through Store, the first ones through
            // SetValues. Both results are dropped on purpose, since the refill at the end shows
            // the outcome either way.
            const MetadataValueList values = ChosenOptionValues(*key, dialog.Selected());
            // An empty choice would store a present annotation without a
            // value; it removes the annotation instead.
            if (values.empty())
                static_cast<void>(annotations.Delete(shown.keyId));  // a refusal was told
            else if (shown.present)
                static_cast<void>(annotations.Store(shown.keyId, values, true, nullptr, -1));  // a refusal was told
            else
                static_cast<void>(annotations.SetValues(shown.keyId, values, false));  // a refusal was told
        } else if (result == MetadataValueSelectDialog::kClear) {
            static_cast<void>(annotations.Delete(shown.keyId));  // a refusal was told
        }
    } else {
        MetadataTextValueDialog dialog(!key->IsMultiLineText(), this, wxID_ANY,
                                       wxString::FromUTF8("Edit [" + key->GetName() + "]"), shown.present);
        // The fields start from the value on the clicked line. For a key the object has no
        // annotation for they start from the key's first default value, and without one they stay
        // empty.
        const MetadataValue* start = layout_.ValueAtLine(row, line);
        if (start == nullptr && !shown.present && !key->DefaultValues().empty())
            start = &key->DefaultValues().front();
        if (start != nullptr) {
            dialog.TextField()->SetValue(wxString::FromUTF8(start->text));
            dialog.CommentField()->SetValue(wxString::FromUTF8(start->comment));
            dialog.UrlField()->SetValue(wxString::FromUTF8(start->urlSuffix));
        }
        const int result = dialog.ShowModal();
        if (result == MetadataTextValueDialog::kOk) {
            // The initializer follows the member order text, comment, URL suffix, state. The first
            // three are all strings, so swapping two of them would still compile.
            const MetadataValueList values{MetadataValue{Utf8(dialog.TextField()->GetValue()),
                                                         Utf8(dialog.CommentField()->GetValue()),
                                                         Utf8(dialog.UrlField()->GetValue()), false}};
            if (shown.present)
                static_cast<void>(annotations.Store(shown.keyId, values, true, nullptr, -1));  // a refusal was told
            else
                static_cast<void>(annotations.SetValues(shown.keyId, values, false));  // a refusal was told
        } else if (result == MetadataTextValueDialog::kClear) {
            static_cast<void>(annotations.Delete(shown.keyId));  // a refusal was told
        }
    }
    // Reached after a cancelled dialog too. It replaces layout_, so row and line must not be used
    // to index it from here on.
    RefreshAnnotations();
    // Another grid (the experiment manager's beside the metadata panel) may
    // show the same object with the values as they were.
    if (MetadataPanelDialog* panel = MetadataPanelDialog::Current(); panel != nullptr && panel->GridPanel() != this)
        panel->RefreshGrid();
    if (entity_ == kEntitySuperSpot)
        RereadSuperSpotTexts();
}

void MetadataGridPanel::OpenUrl(int row, int line)
{
    const MetadataAnnotation& shown = layout_.rows[static_cast<std::size_t>(row)];
    const MetadataValue* value = layout_.ValueAtLine(row, line);
    if (!shown.present || value == nullptr)
        return;
    // No address comes back for a prefix and suffix that are not to be opened, and the click then
    // has no effect.
    if (const std::optional<std::string> address = AnnotationUrlToOpen(shown.keyUrlPrefix, value->urlSuffix))
        ShellOpen(*address);
}

void MetadataGridPanel::RereadSuperSpotTexts()
{
    // The panel's own core goes first; the global one is used only if none was set.
    Core* core = core_ != nullptr ? core_ : GetCore();
    if (core == nullptr)
        return;
    ExperimentList& experiments = core->Experiments();
    // The loop does not stop at the first hit, because several experiments can each hold an object
    // for the same superspot. Experiments whose multi-match is not loaded are passed over, not
    // loaded for this.
    for (int i = 0; i < experiments.GetCount(); ++i) {
        Experiment* experiment = experiments.Item(i);
        if (experiment == nullptr || !experiment->GetMultiMatch().IsLoaded())
            continue;
        if (SuperSpot* superSpot = experiment->GetMultiMatch().FindSuperSpot(objectId_))
            superSpot->ReadAnnotations();
    }
}
