// The small text-entry dialog of the shared window kit: OK gives the typed
// text, Cancel the text it started with.
#include "gui/TextValueDialog.h"

#include "tests/support/GuiTestSupport.h"

#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace {

class TextValueDialogGui : public GuiTest {
protected:
    void TearDown() override
    {
        // Windows still open are destroyed before the base fixture takes down its own part.
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }
};

TEST_F(TextValueDialogGui, OkGivesTheEnteredTextAndCancelTheInitialOne)
{
    // The answer is registered first, because AskTextValue does not return until its dialog is
    // closed.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& dialog = dynamic_cast<TextValueDialog&>(d);
        EXPECT_EQ(dialog.GetTitle(), "Edit Attribute");
        EXPECT_EQ(dialog.Field()->GetValue(), "old");
        // ChangeValue sends no text event, so OK has to read the field itself to return this text.
        dialog.Field()->ChangeValue("two\nlines");
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(AskTextValue(nullptr, "Edit Attribute", "Sample:", "old"), "two\nlines");

    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        // The typed text differs from the initial one, so a Cancel that returned the field's
        // content would give "typed".
        dynamic_cast<TextValueDialog&>(d).Field()->ChangeValue("typed");
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(AskTextValue(nullptr, "Edit Attribute", "Sample:", "old"), "old");
}

}  // namespace
