#pragma once

#include "model/metadata/MetadataKey.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxButton;
class wxChoice;
class wxTextCtrl;

// MetadataKeyDialog: the definition of one metadata key: name, URL prefix,
// description (the key's comment), annotated entity, value type and default
// values ("Edit..." opens the text value dialog for a text type, the option
// list editor for an option type). It only collects and checks: "OK" is
// enabled while the definition is complete, and refused with a message
// while the name is another key's of the entity. Ends with 1006 "OK" or
// 1007 "Cancel"; closing the window gives wxID_CANCEL. The caller builds the
// key (StoreInto) and stores it.
//
// Switching the value type keeps both kinds of default values; the caller
// uses the kind that matches the final type. The window name is always
// "New Metadata Key".
class MetadataKeyDialog : public wxDialog {
public:
    static constexpr int kNameField = 1001;
    static constexpr int kEntityChoice = 1002;
    static constexpr int kDescriptionField = 1003;
    static constexpr int kUrlPrefixField = 1004;
    static constexpr int kValueTypeChoice = 1005;
    static constexpr int kOk = 1006;
    static constexpr int kCancel = 1007;
    static constexpr int kEditValues = 1009;

    MetadataKeyDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(310, 290),
                      long style = wxDEFAULT_DIALOG_STYLE);

    // Fills the dialog from the key.
    void LoadKey(const MetadataKey& key);
    // Sets the key name and its field. The window keeps its window name:
    // this hides, and does not override, the library's window-name setter.
    using wxDialog::SetName;
    void SetName(const std::string& keyName);
    // Sets the entity and selects it (no selection for one not offered).
    void SetEntity(int entity);
    // The name of the key being edited (empty for a new key): a name that
    // differs from it only in case is no clash.
    void SetOldName(const std::string& oldName) { oldName_ = oldName; }
    // Keeps the entity of an existing key.
    void DisableEntityChoice();

    void ReadControls();
    bool IsComplete() const;

    // Gives the key this dialog's definition: name, comment, URL prefix,
    // value type, entity and the default values of the final type (each
    // option a value, checked ones selected; a text type one selected value).
    void StoreInto(MetadataKey& key) const;

    const std::string& GetKeyName() const { return name_; }
    const std::string& GetUrlPrefix() const { return urlPrefix_; }
    const std::string& GetDescription() const { return description_; }
    int GetEntity() const { return entity_; }
    int GetValueType() const { return valueType_; }
    const std::vector<std::string>& OptionTexts() const { return optionTexts_; }
    const std::vector<int>& SelectedOptions() const { return selectedOptions_; }
    const std::string& DefaultText() const { return defaultText_; }

    wxTextCtrl* NameField() const { return nameField_; }
    wxTextCtrl* UrlPrefixField() const { return urlPrefixField_; }
    wxTextCtrl* DescriptionField() const { return descriptionField_; }
    wxChoice* EntityChoice() const { return entityChoice_; }
    wxChoice* ValueTypeChoice() const { return valueTypeChoice_; }
    wxButton* OkButton() const { return ok_; }
    wxButton* EditValuesButton() const { return editValues_; }

private:
    void OnOk(wxCommandEvent& event);
    void OnEditDefaultValues(wxCommandEvent& event);
    void OnFieldChanged(wxCommandEvent& event);
    void EditTextDefault();
    void EditOptions();

    std::string oldName_;
    std::string name_;
    std::string urlPrefix_;
    std::string description_;
    std::vector<std::string> optionTexts_;
    std::vector<std::string> optionSuffixes_;
    std::vector<std::string> optionComments_;
    std::vector<bool> optionChecks_;
    std::string defaultText_;
    std::string defaultComment_;
    std::string defaultSuffix_;
    std::vector<int> selectedOptions_;
    int entity_ = -1;
    int valueType_ = kValueTypeSingleLine;

    wxTextCtrl* nameField_ = nullptr;
    wxTextCtrl* urlPrefixField_ = nullptr;
    wxTextCtrl* descriptionField_ = nullptr;
    wxChoice* entityChoice_ = nullptr;
    wxChoice* valueTypeChoice_ = nullptr;
    wxButton* editValues_ = nullptr;
    wxButton* ok_ = nullptr;
};

// Stores the key, new (MD_KEY_CREATION) or changed (MD_KEY_MODIFY), unless a
// text is too long for the database; tells the user over `parent` when it
// was not stored. False then: the caller keeps the registry as it was.
enum class KeyStoreMode { Create, Modify };
bool StoreKeyOrTell(MetadataKey& key, KeyStoreMode mode, wxWindow* parent);
