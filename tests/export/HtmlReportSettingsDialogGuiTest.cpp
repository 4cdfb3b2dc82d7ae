// "HTML Report Settings": what it shows from the settings, what OK and
// Cancel store, and its question when Cancel would lose changes.
#include "core/base/ConfigStore.h"
#include "core/base/MapConfigStore.h"
#include "export/HtmlReportSettings.h"
#include "export/HtmlReportSettingsDialog.h"
#include "export/ReportFolderChooser.h"
#include "tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/button.h>
#include <wx/textctrl.h>

namespace {

class HtmlReportSettingsGui : public GuiTest {
protected:
    // The test body has ended by now and its dialogs on the stack are gone, so this clears away
    // top-level windows left over from the test.
    void TearDown() override
    {
        GuiTest::TearDown();
        testgui::DestroyTopLevelWindows();
    }

    // Shows the dialog modally and does `action` inside its modal loop.
    int Run(HtmlReportSettingsDialog& dialog, std::function<void(HtmlReportSettingsDialog&)> action)
    {
        // The action is registered before ShowModal, which blocks until the dialog closes. Each
        // action below therefore ends with a click on OK or Cancel. The cast holds because the
        // dialog shown next is the one passed in.
        testgui::ExpectModal(testgui::RunModalThen(
            [action](wxDialog& shown) { action(static_cast<HtmlReportSettingsDialog&>(shown)); }));
        return dialog.ShowModal();
    }

    // scoped_ is built from store_, so store_ has to come first and outlive it.
    MapConfigStore store_;
    ScopedConfigStore scoped_{store_};
};

TEST(HtmlReportSettings, SpotsPerPageTextsAreStoredAsTheirNumberAndNegativeOnesAsZero)
{
    struct Row {
        const char* text;
        long stored;
    };
    // " 7x" gives 7: the blank is skipped and reading stops at the x. Texts without a leading
    // number give 0, the same value that makes the generator write no detail pages.
    for (const Row& row : {Row{"12", 12}, Row{"-5", 0}, Row{"abc", 0}, Row{"", 0}, Row{" 7x", 7}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseSpotsPerPage(row.text), row.stored);
    }
}

TEST_F(HtmlReportSettingsGui, OpeningAndClosingWithoutChangesAsksAndStoresNothing)
{
    HtmlReportSettingsDialog dialog(nullptr);
    EXPECT_FALSE(dialog.OkButton()->IsEnabled());
    // Nothing is stored yet, so 10 is the default for a missing key.
    EXPECT_EQ(dialog.SpotsPerPageField()->GetValue(), "10");
    EXPECT_EQ(dialog.GeneratorField()->GetValue().utf8_string(), DefaultGeneratorBase())
        << "an empty generator setting shows the default folder";
    // The two folder fields can't be typed into; their folders are changed through a chooser.
    EXPECT_FALSE(dialog.GeneratorField()->IsEnabled());
    EXPECT_FALSE(dialog.ReportField()->IsEnabled());
    EXPECT_EQ(Run(dialog, [](HtmlReportSettingsDialog& shown) {
                  testgui::Click(*shown.FindWindow(HtmlReportSettingsDialog::kCancelId));
              }),
              wxID_CANCEL);
    // Has() is asked because a read would give its default and hide whether the key was written.
    EXPECT_FALSE(store_.Has(kSpotsPerPageKey));
    EXPECT_FALSE(store_.Has(kTransformPathKey));
}

TEST_F(HtmlReportSettingsGui, OkStoresEveryFieldWithMinusFiveAsZeroAndTheShownGeneratorFolder)
{
    // The name is stored before the dialog is built, because the constructor fills the fields.
    store_.WriteString(kAuthorNameKey, "Ann");
    HtmlReportSettingsDialog dialog(nullptr);
    EXPECT_EQ(dialog.NameField()->GetValue(), "Ann");
    EXPECT_EQ(Run(dialog,
                  [](HtmlReportSettingsDialog& shown) {
                      shown.NameField()->SetValue("Ann\nSmith");
                      shown.MailField()->SetValue("ann@lab.org");
                      shown.SpotsPerPageField()->SetValue("-5");
                      EXPECT_TRUE(shown.OkButton()->IsEnabled());
                      testgui::SaveScreenshot(shown, "html-report-settings-changed");
                      testgui::Click(*shown.OkButton());
                  }),
              wxID_OK);
    // The default of -1 differs from the expected 0, so a key that was never written would fail
    // here.
    EXPECT_EQ(store_.ReadLong(kSpotsPerPageKey, -1), 0);
    EXPECT_EQ(store_.ReadString(kAuthorNameKey, ""), "Ann\nSmith");
    EXPECT_EQ(store_.ReadString(kAuthorMailKey, ""), "ann@lab.org");
    // The user did not touch this field; OK still stores the default folder it shows.
    EXPECT_EQ(store_.ReadString(kTransformPathKey, ""), DefaultGeneratorBase());
}

TEST_F(HtmlReportSettingsGui, CancelAfterAChangeAsksAndYesSavesNoForgets)
{
    const std::string chosen = std::filesystem::temp_directory_path().string();
    // Both rounds share store_, so "no" has to come first: after "yes" the chosen folder would
    // already be stored and the check for an empty value would fail.
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_YES ? "yes" : "no");
        HtmlReportSettingsDialog dialog(nullptr);
        std::string question;
        Run(dialog, [&](HtmlReportSettingsDialog& shown) {
            // The report folder changes only through its chooser.
            std::string message;
            // The replacement answers at once in place of a real folder dialog. It refers to local
            // variables, so the previous chooser is put back right after the click.
            const ReportFolderChooserFunction previous =
                SetReportFolderChooser([&](wxWindow*, const std::string& text, const std::string&) {
                    message = text;
                    return std::optional<std::string>(chosen);
                });
            testgui::Click(*shown.FindWindow(HtmlReportSettingsDialog::kBrowseReportId));
            SetReportFolderChooser(previous);
            EXPECT_EQ(message, "Please choose a default directory for the HTML-Reports.");
            EXPECT_EQ(shown.ReportField()->GetValue(), chosen);
            EXPECT_TRUE(shown.IsModified());
            // The answer is prepared before the click, because the question opens and waits inside
            // it.
            testgui::AnswerNextModal(answer, &question);
            testgui::Click(*shown.FindWindow(HtmlReportSettingsDialog::kCancelId));
        });
        EXPECT_EQ(question, "HTML-Settings: Do you want to save your changes ?");
        EXPECT_EQ(store_.ReadString(kReportPathKey, ""), answer == wxID_YES ? chosen : "");
    }
}

}  // namespace
