// The warning whose middle is a list: however many lines the list holds, the
// box fits the screen with its OK button on it, every line stays in the
// list, and a batch run gets the whole text.
#include "gui/ListMessageDialog.h"

#include "gui/Unattended.h"
#include "tests/support/GuiTestSupport.h"

#include <string>
#include <vector>

#include <wx/display.h>
#include <wx/listbox.h>

namespace {

class ListMessageDialogGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }
};

std::vector<std::string> FailedFiles(int count)
{
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i)
        files.push_back("cannot write '/media/small/reports/Run & 1/img/spot_" + std::to_string(i) +
                        ".png': No space left on device");
    return files;
}

TEST(ListMessage, TheTextHoldsEveryLineAndAShortListNamesTheFirstFewAndTheCount)
{
    const ListMessage message{"These files could not be written:", {"a", "b"}, "Not complete."};
    EXPECT_EQ(ListMessageText(message), "These files could not be written:\na\nb\n\nNot complete.");
    EXPECT_EQ(ListMessageText({"Head:", {"a"}, ""}), "Head:\na");

    const struct {
        const char* name;
        std::vector<std::string> items;
        std::size_t shown;
        std::string text;
    } rows[] = {
        {"none", {}, 5, ""},
        {"fewer than shown", {"a", "b"}, 5, "a\nb"},
        {"as many as shown", {"a", "b"}, 2, "a\nb"},
        {"more than shown", {"a", "b", "c", "d"}, 2, "a\nb\n... and 2 more (4 in all)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FirstItemsText(row.items, row.shown), row.text);
    }
}

// Regression: a report onto a full disk named each of its failed files on a
// line of its own in a message box 1679 pixels high, the OK button below the
// screen.
TEST_F(ListMessageDialogGui, AWarningOfManyLinesFitsTheScreenAndKeepsEveryLine)
{
    for (const int count : {1, 12, 400}) {
        SCOPED_TRACE(count);
        const ListMessage message{"These files of the report could not be written:", FailedFiles(count),
                                  "The report in '/media/small/reports/Run & 1' is not complete; it has no start "
                                  "page."};
        wxRect shown;
        unsigned listed = 0;
        bool okShown = false;
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            auto& warning = dynamic_cast<ListMessageDialog&>(dialog);
            testgui::Settle(dialog);
            shown = dialog.GetScreenRect();
            listed = warning.List().GetCount();
            wxWindow* ok = dialog.FindWindow(wxID_OK);
            okShown = ok != nullptr && wxRect(wxPoint(0, 0), wxSize(1280, 1024)).Contains(ok->GetScreenRect());
            if (count == 400)
                testgui::SaveScreenshot(dialog, "report-incomplete-warning");
            testgui::Click(*ok);
        }));
        ShowListMessage(nullptr, message);
        EXPECT_TRUE(wxRect(wxPoint(0, 0), wxSize(1280, 1024)).Contains(shown)) << shown.x << "," << shown.y << " "
                                                                               << shown.width << "x" << shown.height;
        EXPECT_LE(shown.height, 600) << "the list scrolls rather than grows";
        EXPECT_EQ(listed, static_cast<unsigned>(count));
        EXPECT_TRUE(okShown);
    }
}

TEST_F(ListMessageDialogGui, ABatchRunReportsTheWholeTextAndShowsNothing)
{
    std::string reported;
    const UnattendedRun run([&reported](const std::string& text) { reported += text; });
    const ListMessage message{"These files of the report could not be written:", FailedFiles(30), "Not complete."};
    ShowListMessage(nullptr, message);
    EXPECT_NE(reported.find(ListMessageText(message)), std::string::npos) << reported;
}

}  // namespace
