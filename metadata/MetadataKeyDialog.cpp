/*
 * Lets the user define a metadata key and checks it before it is accepted. Name, prefix,
 * description, type and entity live in the controls, and ReadControls copies them into members;
 * the default text and the option lists live in members alone, filled by LoadKey or the two
 * sub-dialogs. IsComplete judges only the members, so ReadControls has to run before it. OnOk ends
 * the dialog once all checks pass, StoreInto writes the members into a key, and StoreKeyOrTell
 * saves a key and reports a failure.
 */
#include "metadata/MetadataKeyDialog.h"

#include "metadata/KeyDialogLayout.h"
#include "gui/MessageBox.h"
#include "gui/WindowHelpers.h"
#include "metadata/MetadataOptionListDialog.h"
#include "metadata/MetadataTextValueDialog.h"
#include "model/metadata/MetadataKeyEditing.h"
#include "model/metadata/MetadataRegistry.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }


}  // namespace

MetadataKeyDialog::MetadataKeyDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "New Metadata Key")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The width the caller's size leaves; the heights are GTK's own, since
    // the classic 22 pixels cut a choice's text in half here.
    const int width = size.x > 10 ? size.x - 10 : -1;
    auto addLabel = [&](const char* label) {
        column->Add(SetStandardFont(new wxStaticText(this, wxID_ANY, label)), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    };
    // The borders of 5 on the left and right are the 10 taken off the width above: a dialog 300
    // wide gets fields of 290.
    auto addField = [&](wxWindow* field) { column->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT, 5); };

    addLabel("Name:");
    nameField_ = new wxTextCtrl(this, kNameField, "", wxDefaultPosition, wxSize(width, -1));
    addField(nameField_);
    addLabel("URL-Prefix:");
    urlPrefixField_ = new wxTextCtrl(this, kUrlPrefixField, "", wxDefaultPosition, wxSize(width, -1));
    addField(urlPrefixField_);
    addLabel("Description:");
    descriptionField_ =
        new wxTextCtrl(this, kDescriptionField, "", wxDefaultPosition, wxSize(width, 66), wxTE_MULTILINE);
    addField(descriptionField_);
    addLabel("Annotated Entity:");
    entityChoice_ = new wxChoice(this, kEntityChoice, wxDefaultPosition, wxSize(width, -1));
    // Entities that are not offered are left out, so an index in the choice need not equal the
    // entity number. EntityToChoiceIndex and ChoiceIndexToEntity translate between them and must
    // count the same entities in the same order as this loop.
    for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
        if (IsKeysWindowEntity(entity))
            entityChoice_->Append(MetadataEntityDisplayName(entity));
    }
    entityChoice_->SetSelection(0);
    addField(entityChoice_);
    addLabel("Datatype:");
    valueTypeChoice_ = new wxChoice(this, kValueTypeChoice, wxDefaultPosition, wxSize(width, -1));
    // Added in rising order so that index and type differ by one: ReadControls adds 1 and LoadKey
    // takes it off. This relies on kValueTypeSingleLine being 1 and on the types having no gaps.
    for (int type = kValueTypeSingleLine; type <= kValueTypeMultiSelect; ++type)
        valueTypeChoice_->Append(MetadataValueTypeName(type));
    valueTypeChoice_->SetSelection(0);
    addField(valueTypeChoice_);

    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, "Default Value(s)");
    box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY,
                              "Each metadata key has one or\nseveral default values accelerating\nthe metadata value "
                              "definition."),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    box->AddSpacer(28);
    editValues_ = new wxButton(box->GetStaticBox(), kEditValues, "Edit...");
    box->Add(editValues_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column->Add(box, 0, wxEXPAND | wxALL, 5);

    ok_ = AddOkCancelRow(*this, *column, kOk, kCancel);
    FinishColumnLayout(*this, column);

    Bind(wxEVT_BUTTON, &MetadataKeyDialog::OnOk, this, kOk);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancel); }, kCancel);
    Bind(wxEVT_BUTTON, &MetadataKeyDialog::OnEditDefaultValues, this, kEditValues);
    // These two are bound without an id, so each choice and text field reports to the same
    // handler. They come after the controls are built because OnFieldChanged reads all of the
    // fields and uses ok_.
    Bind(wxEVT_CHOICE, &MetadataKeyDialog::OnFieldChanged, this);
    Bind(wxEVT_TEXT, &MetadataKeyDialog::OnFieldChanged, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
    // Brings the members in line with the preselected entries before any event has arrived.
    ReadControls();
}

void MetadataKeyDialog::SetName(const std::string& keyName)
{
    name_ = keyName;
    // ChangeValue, unlike SetValue, sends no text event, so OnFieldChanged does not run and the OK
    // button is not judged anew here. LoadKey does that itself once all fields are set.
    nameField_->ChangeValue(wxString::FromUTF8(keyName));
}

void MetadataKeyDialog::SetEntity(int entity)
{
    entity_ = entity;
    // An entity that is not offered leaves the choice blank. ReadControls then takes entity_ from
    // that blank selection, so the number passed in is not kept.
    const int index = EntityToChoiceIndex(entity);
    entityChoice_->SetSelection(index >= 0 ? index : wxNOT_FOUND);
    ReadControls();
    ok_->Enable(IsComplete());
}

void MetadataKeyDialog::DisableEntityChoice() { entityChoice_->Disable(); }

void MetadataKeyDialog::LoadKey(const MetadataKey& key)
{
    SetName(key.GetName());
    urlPrefix_ = key.GetUrlPrefix();
    urlPrefixField_->ChangeValue(wxString::FromUTF8(urlPrefix_));
    description_ = key.GetComment();
    descriptionField_->ChangeValue(wxString::FromUTF8(description_));
    const int type = key.GetValueType();
    // Type 3 selects index 2; a type outside the offered range falls back to the first entry.
    valueTypeChoice_->SetSelection(type >= kValueTypeSingleLine && type <= kValueTypeMultiSelect ? type - 1 : 0);
    entity_ = key.GetEntity();
    const int index = EntityToChoiceIndex(entity_);
    entityChoice_->SetSelection(index >= 0 ? index : wxNOT_FOUND);

    // The three option lists run in parallel: index i in each belongs to one option, and
    // selectedOptions_ holds such indexes. They must therefore be cleared and filled together.
    optionTexts_.clear();
    optionSuffixes_.clear();
    optionComments_.clear();
    selectedOptions_.clear();
    const MetadataValueList& values = key.DefaultValues();
    if (key.IsOptionType()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            optionTexts_.push_back(values[i].text);
            optionSuffixes_.push_back(values[i].urlSuffix);
            optionComments_.push_back(values[i].comment);
            if (values[i].state)
                selectedOptions_.push_back(static_cast<int>(i));
        }
    } else if (!values.empty()) {
        defaultText_ = values.front().text;
        defaultComment_ = values.front().comment;
        defaultSuffix_ = values.front().urlSuffix;
    }
    ReadControls();
    ok_->Enable(IsComplete());
}

void MetadataKeyDialog::ReadControls()
{
    // The name alone goes through TrimmedText, so it can differ from what the field shows; the
    // other texts are kept as typed.
    name_ = TrimmedText(Utf8(nameField_->GetValue()));
    urlPrefix_ = Utf8(urlPrefixField_->GetValue());
    description_ = Utf8(descriptionField_->GetValue());
    // Index 2 gives type 3. With nothing selected the index is -1 and the type becomes 0, which is
    // none of the offered types.
    valueType_ = valueTypeChoice_->GetSelection() + 1;
    entity_ = ChoiceIndexToEntity(entityChoice_->GetSelection());
}

bool MetadataKeyDialog::IsComplete() const
{
    // A key must annotate an offered entity: one without would be filed
    // nowhere the windows show.
    return IsKeyDefinitionComplete(name_, valueType_, optionTexts_.size(), selectedOptions_.size()) &&
           EntityToChoiceIndex(entity_) >= 0;
}

void MetadataKeyDialog::OnFieldChanged(wxCommandEvent& event)
{
    event.Skip();
    ReadControls();
    ok_->Enable(IsComplete());
}

void MetadataKeyDialog::OnOk(wxCommandEvent&)
{
    ReadControls();
    // Checked here as well as through the disabled button, so that no way into this handler can
    // end the dialog with an incomplete key.
    if (!IsComplete())
        return;
    if (KeyNameIsTaken(GetMetadataRegistry(), name_, oldName_, entity_)) {
        ShowMessageBox(wxString::FromUTF8(KeyExistsMessage(name_)), "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    // A text the database cannot hold is refused here, where it can still
    // be shortened.
    MetadataKey probe;
    // Filled by the same method that fills the real key, so the length check sees the very texts
    // that would be stored, default values included. The probe is a local and nothing is saved
    // here.
    StoreInto(probe);
    if (const std::string tooLong = KeyTextTooLongMessage(probe); !tooLong.empty()) {
        ShowMessageBox(wxString::FromUTF8(tooLong), "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    EndModal(kOk);
}

void MetadataKeyDialog::OnEditDefaultValues(wxCommandEvent&)
{
    // The type selected at this moment decides which editor opens. The text default and the
    // options are kept in separate members, so changing the type and back loses neither.
    ReadControls();
    if (valueType_ == kValueTypeSingleLine || valueType_ == kValueTypeMultiLine)
        EditTextDefault();
    else if (valueType_ == kValueTypeSingleSelect || valueType_ == kValueTypeMultiSelect)
        EditOptions();
    // The options and their selection are not controls of this dialog, so no event reports their
    // change; the OK button has to be judged again here.
    ReadControls();
    ok_->Enable(IsComplete());
}

void MetadataKeyDialog::EditTextDefault()
{
    const wxString firstLine = nameField_->GetValue().BeforeFirst('\n');
    MetadataTextValueDialog dialog(valueType_ == kValueTypeSingleLine, this, wxID_ANY,
                                   "Edit Default Value [" + firstLine + "]", false, wxDefaultPosition,
                                   wxSize(300, 200));
    dialog.TextField()->ChangeValue(wxString::FromUTF8(defaultText_));
    dialog.UrlField()->ChangeValue(wxString::FromUTF8(defaultSuffix_));
    dialog.CommentField()->ChangeValue(wxString::FromUTF8(defaultComment_));
    // Any result but kOk leaves the old default untouched.
    if (dialog.ShowModal() != MetadataTextValueDialog::kOk)
        return;
    defaultText_ = Utf8(dialog.TextField()->GetValue());
    defaultSuffix_ = Utf8(dialog.UrlField()->GetValue());
    defaultComment_ = Utf8(dialog.CommentField()->GetValue());
}

void MetadataKeyDialog::EditOptions()
{
    MetadataOptionListDialog editor(this, wxID_ANY, "Edit Metadata Values...", wxDefaultPosition, wxSize(350, 250));
    // Turns indexes into one flag per option: four options with the selection 1 and 3 give false,
    // true, false, true. For a single-select key the loop ends after index 1, leaving only that
    // flag set. Indexes beyond the list are ignored.
    optionChecks_.assign(optionTexts_.size(), false);
    for (const int index : selectedOptions_) {
        if (index >= 0 && static_cast<std::size_t>(index) < optionChecks_.size())
            optionChecks_[static_cast<std::size_t>(index)] = true;
        // A single-select key passes on only its first selection.
        if (valueType_ == kValueTypeSingleSelect)
            break;
    }
    editor.SetOptions(optionTexts_, optionComments_, optionSuffixes_, optionChecks_,
                      valueType_ == kValueTypeSingleSelect);
    if (editor.ShowModal() != MetadataOptionListDialog::kOk)
        return;
    // Texts, comments, suffixes and selection are taken over in one call, so the indexes keep
    // matching the lists.
    editor.GetOptions(optionTexts_, optionComments_, optionSuffixes_, selectedOptions_);
}

void MetadataKeyDialog::StoreInto(MetadataKey& key) const
{
    key.SetName(name_);
    key.SetComment(description_);
    key.SetUrlPrefix(urlPrefix_);
    // Must come before IsOptionType is asked below, since the type decides which kind of default
    // values is written.
    key.SetValueType(valueType_);
    // A negative entity means that none is chosen; the key then keeps the one it had.
    if (entity_ >= 0)
        key.SetEntity(entity_);
    MetadataValueList& values = key.DefaultValues();
    values.clear();
    if (key.IsOptionType()) {
        // Comments and suffixes may be shorter than the texts: with three texts and two comments
        // the third option gets an empty comment. The states start as false and the next loop sets
        // the selected ones.
        for (std::size_t i = 0; i < optionTexts_.size(); ++i) {
            values.push_back(MetadataValue{optionTexts_[i], i < optionComments_.size() ? optionComments_[i] : "",
                                           i < optionSuffixes_.size() ? optionSuffixes_[i] : "", false});
        }
        for (const int index : selectedOptions_) {
            if (index >= 0 && static_cast<std::size_t>(index) < values.size())
                values[static_cast<std::size_t>(index)].state = true;
        }
    } else {
        // A text key gets exactly one default value, even when its text is empty.
        values.push_back(MetadataValue{defaultText_, defaultComment_, defaultSuffix_, true});
    }
}

// True only if the key was stored. Before each false the user has seen a message, so a caller need
// not add its own.
bool StoreKeyOrTell(MetadataKey& key, KeyStoreMode mode, wxWindow* parent)
{
    if (const std::string tooLong = KeyTextTooLongMessage(key); !tooLong.empty()) {
        ShowMessageBox(wxString::FromUTF8(tooLong), "Error", wxOK | wxICON_ERROR, parent);
        return false;
    }
    // The count before the attempt shows whether a dialog came up during it: 3 before and 3 after
    // a failure means nobody told the user yet, while 4 means the database's dialog did.
    const int told = MetadataErrorsTold();
    if (mode == KeyStoreMode::Create ? key.Create() : key.Modify())
        return true;
    // A refusal of the database was told by its own dialog: one failure,
    // one message.
    if (MetadataErrorsTold() == told)
        ShowMessageBox(wxString::FromUTF8("The key '" + key.GetName() +
                                          "' could not be stored in the database; nothing was changed."),
                       "Error", wxOK | wxICON_ERROR, parent);
    return false;
}
