// The settings pages and the settings profiles dialog on a stored
// experiment: what each control stores, what it refuses, and the profiles
// end to end.
#include "gui/WindowHelpers.h"
#include "gui/settings/SettingControls.h"
#include "gui/settings/SettingsPanel.h"
#include "gui/settings/SettingsProfilesDialog.h"
#include "core/settings/CoreSettings.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/settings/SettingDefinition.h"
#include "tests/support/ExperimentGuiFixture.h"

#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

namespace {

// Answers the next text-entry dialog with `text` and OK.
void AnswerTextEntry(const std::string& text)
{
    // The handler runs later, inside the dialog's modal call, so it keeps its own copy of the
    // text. It returns a value, which rules out ASSERT_NE, and therefore checks the pointer again
    // before using it.
    testgui::ExpectModal([text](wxDialog& dialog) {
        auto* entry = dynamic_cast<wxTextEntryDialog*>(&dialog);
        EXPECT_NE(entry, nullptr);
        if (entry != nullptr)
            entry->SetValue(wxString::FromUTF8(text));
        return wxID_OK;
    });
}

// Searches the window tree depth first for the control whose setting has this label, and returns
// null if there is none. The label compared is the one in the setting's definition, so the
// function is meant for SettingNumberText and types derived from it; other types have no match.
template <class Control>
Control* FindControl(wxWindow& root, const std::string& label)
{
    for (wxWindow* child : root.GetChildren()) {
        if (auto* control = dynamic_cast<Control*>(child)) {
            if constexpr (std::is_base_of_v<SettingNumberText, Control>) {
                if (control->Definition().Label() == label)
                    return control;
            }
        }
        if (Control* found = FindControl<Control>(*child, label))
            return found;
    }
    return nullptr;
}

// Shows a settings panel on a newly created experiment. Type plays the user leaving a field, Shown
// reads the field back, and Changes counts the stored operations, so that tests can compare screen
// and journal. Addresses the panel would open are collected in opened_.
class SettingsPanelGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be checked before an experiment is created here.
        if (HasFatalFailure() || IsSkipped())
            return;
        experiment_ = &Create("settings");
        panel_ = new SettingsPanel(frame_, 6, experiment_->Settings());
        // The replacement records the address and reports success, so no browser starts. The
        // former launcher is kept for TearDown.
        previousLauncher_ = SetUrlLauncher([this](const std::string& address) {
            opened_.push_back(address);
            return true;
        });
    }

    void TearDown() override
    {
        // The launcher refers to this fixture and must be replaced before the fixture goes away.
        SetUrlLauncher(previousLauncher_);
        ExperimentGuiFixture::TearDown();
    }

    SettingNumberText& Field(const std::string& label)
    {
        SettingNumberText* field = FindControl<SettingNumberText>(*panel_, label);
        // Throwing names the missing label and ends the test, where a null field would crash it.
        if (field == nullptr)
            throw std::runtime_error("no field " + label);
        return *field;
    }

    // Types `text` into the field and leaves it.
    void Type(const std::string& label, const std::string& text)
    {
        SettingNumberText& field = Field(label);
        field.ChangeValue(wxString::FromUTF8(text));
        // The focus event is sent by hand, so the result does not depend on which window really
        // has the focus. It is handled before the call returns, and callers can check the effect
        // at once.
        wxFocusEvent leave(wxEVT_KILL_FOCUS, field.GetId());
        leave.SetEventObject(&field);
        field.ProcessWindowEvent(leave);
    }

    std::string Shown(const std::string& label) { return Field(label).GetValue().utf8_string(); }

    // Tests compare this count with one taken earlier, so operations from the setup do not matter.
    std::size_t Changes() { return OperationsOfType("CHANGE_CORE_PARAM").size(); }

    Experiment* experiment_ = nullptr;
    SettingsPanel* panel_ = nullptr;
    std::vector<std::string> opened_;
    UrlLauncher previousLauncher_;
};

TEST_P(SettingsPanelGui, ElevenPagesInTheirOrder)
{
    wxNotebook& notebook = *panel_->Notebook();
    // A wrong count must stop the test, because the loop uses the same index for both lists.
    ASSERT_EQ(notebook.GetPageCount(), SettingsPages().size());
    for (size_t i = 0; i < notebook.GetPageCount(); ++i) {
        EXPECT_EQ(notebook.GetPageText(i).utf8_string(), SettingsPages()[i].title);
        EXPECT_EQ(notebook.GetPage(i)->GetId(), SettingsPages()[i].id);
    }
    // SelectPage takes a page id, not a position: id 9 is the page at index 4, and id 3 is
    // refused.
    EXPECT_TRUE(panel_->SelectPage(9));
    EXPECT_EQ(notebook.GetSelection(), 4);
    EXPECT_FALSE(panel_->SelectPage(3));
    EXPECT_NE(panel_->FindWindow(SettingsPanel::kLoadDefaultId), nullptr);
    EXPECT_NE(panel_->FindWindow(SettingsPanel::kManageProfilesId), nullptr);
}

TEST_P(SettingsPanelGui, EachChangeIsOneOperationAndAnUntouchedFieldNone)
{
    EXPECT_EQ(Shown("Pattern size"), "10");
    const std::size_t before = Changes();
    // The text equals what the field already shows, so leaving it records no operation.
    Type("Pattern size", "10");
    EXPECT_EQ(Changes(), before);
    Type("Pattern size", "3.9");
    EXPECT_EQ(Changes(), before + 1);
    EXPECT_EQ(Shown("Pattern size"), "3");
    std::vector<double> stored;
    // Reads the stored rows back. Exactly one value is expected for the pattern size, and it is
    // the whole part 3, not the typed 3.9.
    for (const ObjectInfoRow& row : ExperimentObjectInfo(*experiment_).ReadValues("CORE_SETTINGS", 2, 0)) {
        if (row.infoType == "PM_PATT_SIZE")
            stored.push_back(row.number);
    }
    EXPECT_EQ(stored, std::vector<double>{3});
}

TEST_P(SettingsPanelGui, TheResolutionFieldsFollowEachOther)
{
    Type("Image resolution DPI", "254");
    EXPECT_EQ(Shown("Image resolution DPI"), "254");
    // Only the DPI field was typed into; the other one is recalculated as 25400 / 254 = 100.
    EXPECT_EQ(Shown("Image resolution um/pix"), "100");
}

TEST_P(SettingsPanelGui, RefusedTextShowsTheMessageAndKeepsTheValue)
{
    struct Row {
        const char* name;
        const char* label;
        const char* text;
        const char* dialog;  // empty: no message
        const char* shown;
    };
    const Row rows[] = {
        {"letters", "Pattern size", "abc",
         "Invalid Parameter [Pattern size]: Invalid number format 'abc'\nTessarune uses current value '10'", "10"},
        {"empty", "Pattern size", "", "", "10"},
        {"above the maximum", "Normalization point", "150",
         "Invalid Parameter [Normalization point]: Your value is '150'\nMaximum value is '100'\n"
         "Tessarune uses current value '95'",
         "95"},
    };
    const std::size_t before = Changes();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string seen;
        // The row without a message registers no answer, and `seen` stays empty to match its empty
        // dialog text.
        if (*row.dialog != '\0')
            testgui::AnswerNextModal(wxID_OK, &seen);
        Type(row.label, row.text);
        EXPECT_EQ(seen, row.dialog);
        EXPECT_EQ(Shown(row.label), row.shown);
    }
    // Checked once for all the rows: none of the refused texts may have become an operation.
    EXPECT_EQ(Changes(), before);
}

TEST_P(SettingsPanelGui, AReadOnlyExperimentKeepsAndShowsTheStoredValue)
{
    experiment_->SetReadOnly(true);
    const std::size_t before = Changes();
    Type("Pattern size", "12");
    EXPECT_EQ(Changes(), before);
    EXPECT_EQ(Shown("Pattern size"), "10");
    // The field's text and the setting's live value are separate, and both have to be back at 10.
    EXPECT_EQ(experiment_->Settings().FindByLabel("Pattern size")->GetLiveValue(), 10);
    // Calling back() on an empty list is undefined, so this check has to stop the test.
    ASSERT_FALSE(core_.askCalls.empty());
    EXPECT_EQ(core_.askCalls.back().text, "This operation is not allowed in read-only mode.");
}

TEST_P(SettingsPanelGui, LoadDefaultAsksAndResetsEveryValue)
{
    // Moves the value away from its default of 10, since otherwise a reset could not be seen.
    Type("Pattern size", "12");
    // Each click uses up one queued answer. The declined question leaves 12 in place, and the
    // single reset counted at the end shows that it recorded nothing.
    core_.QueueAnswer(false);
    testgui::Click(*panel_->FindWindow(SettingsPanel::kLoadDefaultId));
    EXPECT_EQ(Shown("Pattern size"), "12");
    core_.QueueAnswer(true);
    testgui::Click(*panel_->FindWindow(SettingsPanel::kLoadDefaultId));
    EXPECT_EQ(Shown("Pattern size"), "10");
    EXPECT_EQ(OperationsOfType("RESET_CORE_PARAMS").size(), 1u);
    EXPECT_EQ(core_.askCalls.back().text,
              "Are you sure you want to overwrite current settings for this experiment\n"
              "with the system default settings?");
}

// One profile is taken through its whole life, and each step builds on the state before it. The
// order of the steps therefore matters: the comparison without differences has to come before the
// setting is changed.
TEST_P(SettingsPanelGui, ProfilesSaveCompareSetDefaultAndDelete)
{
    SettingsProfilesDialog dialog(panel_, experiment_->Settings());
    wxListBox& list = *dialog.List();
    EXPECT_EQ(list.GetCount(), 0u);

    // The name holds characters with a meaning in HTML; the comparison page further down has to
    // escape them.
    AnswerTextEntry("Gels <A&B>");
    testgui::Click(*dialog.FindWindow(SettingsProfilesDialog::kSaveAsId));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetString(0).utf8_string(), "Gels <A&B>");

    // A second profile of the same name is refused before any operation.
    const std::size_t saves = OperationsOfType("SAVE_SETT_PROFILE").size();
    std::string seen;
    AnswerTextEntry("Gels <A&B>");
    // One click leads to two dialogs, the name entry and then the refusal, so their answers are
    // registered in that order.
    testgui::AnswerNextModal(wxID_OK, &seen);
    testgui::Click(*dialog.FindWindow(SettingsProfilesDialog::kSaveAsId));
    EXPECT_EQ(seen, "Tessarune: A profile with name 'Gels <A&B>' already exists!");
    EXPECT_EQ(OperationsOfType("SAVE_SETT_PROFILE").size(), saves);
    EXPECT_EQ(list.GetCount(), 1u);

    // Unchanged settings: nothing to show.
    list.SetSelection(0);
    seen.clear();
    testgui::AnswerNextModal(wxID_OK, &seen);
    testgui::Click(*dialog.FindWindow(SettingsProfilesDialog::kCompareId));
    EXPECT_EQ(seen, "Tessarune: No differences detected.");
    // Without differences only the message appears, and no page is opened.
    EXPECT_TRUE(opened_.empty());

    // A changed setting opens the page with one escaped row.
    Type("Pattern size", "12");
    testgui::Click(*dialog.FindWindow(SettingsProfilesDialog::kCompareId));
    ASSERT_EQ(opened_.size(), 1u);
    // The launched address is used directly as the path of the page that was written.
    std::ifstream page(opened_.front());
    std::stringstream html;
    html << page.rdbuf();
    // Only the changed setting has a row, with the current 12 beside the profile's 10. The
    // characters <, & and > of the name appear as numeric references, so they show as text.
    EXPECT_EQ(html.str(),
              "<table border=1><tr><th>Parameter</th><th>Current value</th><th>Profile: Gels &#60;A&#38;B&#62;</th>"
              "</tr><tr><td>Pattern size</td><td align=right>12</td><td align=right>10</td></tr></table>");
    // The page's folder must be open to its owner alone. The mask limits the comparison to the
    // read, write and execute bits.
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(opened_.front()).parent_path()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    testgui::Click(*dialog.FindWindow(SettingsProfilesDialog::kSetDefaultId));
    // The list keeps each profile's id as a number inside the client data pointer, so it is cast
    // back to compare it with the stored default.
    EXPECT_EQ(config_.ReadLong("profile_id", 0), static_cast<long>(reinterpret_cast<intptr_t>(list.GetClientData(0))));
    EXPECT_EQ(dialog.DefaultField()->GetValue().utf8_string(), "Gels <A&B>");
    list.SetSelection(wxNOT_FOUND);
    testgui::Click(*dialog.FindWindow(SettingsProfilesDialog::kSetDefaultId));
    // With nothing selected, the button clears the default. The fallback of -1 shows that a 0 was
    // really written; a missing key would give -1.
    EXPECT_EQ(config_.ReadLong("profile_id", -1), 0);
    EXPECT_TRUE(dialog.DefaultField()->GetValue().empty());

    list.SetSelection(0);
    // Deleting asks first, and this is the agreement.
    core_.QueueAnswer(true);
    testgui::Click(*dialog.FindWindow(SettingsProfilesDialog::kDeleteId));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(OperationsOfType("DELETE_SETT_PROFILE").size(), 1u);
}

TEST_P(SettingsPanelGui, LoadingAProfileFromThePanelShowsItsValues)
{
    AnswerTextEntry("base");
    {
        // The block closes the first dialog. The profile is saved while the pattern size is still
        // 10, so loading it later has to undo the 12.
        SettingsProfilesDialog dialog(panel_, experiment_->Settings());
        testgui::Click(*dialog.FindWindow(SettingsProfilesDialog::kSaveAsId));
    }
    Type("Pattern size", "12");
    // Everything below happens within the click on the manage button: the dialog opens, this
    // handler selects and loads the profile, and the question is asked. Handler and answer must
    // therefore both be in place before the click.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& dialog) {
        auto& profiles = dynamic_cast<SettingsProfilesDialog&>(dialog);
        profiles.List()->SetSelection(0);
        testgui::Click(*dialog.FindWindow(SettingsProfilesDialog::kLoadId));
    }));
    core_.QueueAnswer(true);
    testgui::Click(*panel_->FindWindow(SettingsPanel::kManageProfilesId));
    // The panel has to refresh its fields after the dialog, as the field itself was not touched.
    EXPECT_EQ(Shown("Pattern size"), "10");
    EXPECT_EQ(OperationsOfType("LOAD_SETT_PROFILE").size(), 1u);
}

// Every page cut its bold labels short ("Borde" for "Border", "Min" for
// "Min Contrast", "X-" for "X-Shift"): a label's room was measured before
// its bold font was set, and GTK wraps or clips what does not fit. The
// profile buttons had a fixed width too small for their texts.
TEST_P(SettingsPanelGui, EveryPageShowsItsLabelsWhole)
{
    // The frame is made large, so that a short label points to its own measured size and not to a
    // lack of room.
    frame_->SetClientSize(1200, 900);
    frame_->Show();
    wxNotebook& notebook = *panel_->Notebook();
    for (size_t i = 0; i < notebook.GetPageCount(); ++i) {
        SCOPED_TRACE(notebook.GetPageText(i).utf8_string());
        // Sizes are read only after the page has been selected, laid out and settled, because a
        // hidden page may not have its final layout.
        notebook.SetSelection(i);
        frame_->Layout();
        testgui::Settle(*frame_);
        int labels = 0;
        for (wxWindow* child : notebook.GetPage(i)->GetChildren()) {
            if (auto* button = dynamic_cast<wxButton*>(child)) {
                // The button must be at least as wide as its text.
                EXPECT_GE(button->GetSize().x, button->GetTextExtent(button->GetLabel()).x) << button->GetLabel();
            }
            auto* text = dynamic_cast<wxStaticText*>(child);
            // Blank texts have nothing to cut off. GetLabel returns a copy, so trimming it does
            // not change the control.
            if (text == nullptr || text->GetLabel().Trim().empty())
                continue;
            ++labels;
            // The extent is measured in the font the control has now, bold included, and so is the
            // room the text really needs.
            const wxSize needed = text->GetTextExtent(text->GetLabel());
            EXPECT_GE(text->GetSize().x, needed.x) << text->GetLabel();
            EXPECT_GE(text->GetSize().y, needed.y) << text->GetLabel();
        }
        // A page on which no label was found would otherwise pass without a check.
        EXPECT_GT(labels, 0);
        testgui::SaveScreenshot(*frame_, "settings-page-" + std::to_string(SettingsPages()[i].id));
    }
}

// The tests take the database engine as their parameter and run here for SQLite only.
INSTANTIATE_TEST_SUITE_P(Engines, SettingsPanelGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
