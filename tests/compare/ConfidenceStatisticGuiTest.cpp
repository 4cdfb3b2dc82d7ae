// The "All spots confidence statistic" dialog: what it starts with, the
// trust factor of the chosen level and regulation, and the pair field.
#include "compare/ConfidenceStatisticDialog.h"

#include "tests/support/GuiTestSupport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

namespace {

// Destroys the windows a test leaves open before the base fixture is torn down. The first test
// depends on this, as it creates its dialog with new and never destroys it.
class ConfidenceStatisticGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }
};

TEST_F(ConfidenceStatisticGui, StartsOnTheFirstLevelSingleSidedWith500Pairs)
{
    auto* dialog = new ConfidenceStatisticDialog(nullptr, 4);
    EXPECT_EQ(dialog->GetTitle(), "All spots confidence statistic");
    EXPECT_EQ(dialog->GetReplicates(), 4);
    EXPECT_EQ(dialog->LevelChoice()->GetCount(), 6u);
    EXPECT_EQ(dialog->LevelChoice()->GetString(3), "0.005");
    EXPECT_EQ(dialog->LevelChoice()->GetSelection(), 0);
    EXPECT_EQ(dialog->PairsField()->GetValue(), "500");
    EXPECT_EQ(dialog->GetPairCount(), 500);
    EXPECT_FALSE(dialog->AssumesUnitFactor());
    EXPECT_TRUE(dialog->SingleSidedButton()->GetValue());
    EXPECT_EQ(dialog->GetTrustFactor(), 1.645);
    // FindWindow gives a plain wxWindow, or null for an unknown id; the assertion covers both that
    // and a wrong type before the label is read.
    auto* compute = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
    ASSERT_NE(compute, nullptr);
    EXPECT_EQ(compute->GetLabel(), "Compute");
    EXPECT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);
    dialog->Show();
    testgui::SaveScreenshot(*dialog, "confidence-statistic-dialog");
}

TEST_F(ConfidenceStatisticGui, ReplicatesRunFromOneToAHundred)
{
    // Values outside 1 to 100 are held at the nearer end rather than refused: 0 and -5 become 1,
    // 250 becomes 100, and 100 itself stays.
    for (const auto& [given, shown] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{100, 100}, std::pair{250, 100}}) {
        SCOPED_TRACE(given);
        ConfidenceStatisticDialog dialog(nullptr, given);
        EXPECT_EQ(dialog.GetReplicates(), shown);
        EXPECT_EQ(dialog.ReplicatesField()->GetMin(), 1);
        EXPECT_EQ(dialog.ReplicatesField()->GetMax(), 100);
    }
}

TEST_F(ConfidenceStatisticGui, TheTrustFactorFollowsLevelAndRegulation)
{
    struct Row {
        const char* name;
        int level;
        bool doubleSided;
        double trust;
    };
    const Row rows[] = {
        {"0.05 single", 0, false, 1.645}, {"0.05 double", 0, true, 1.96},   {"0.01 double", 2, true, 2.576},
        {"0.001 single", 5, false, 3.09}, {"no level", wxNOT_FOUND, false, -1.0},
    };
    // One dialog serves the whole table, so each row has to set both the level and the regulation;
    // otherwise it would inherit the choice of the row before.
    ConfidenceStatisticDialog dialog(nullptr, 2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // wxNOT_FOUND clears the choice, and the factor is then -1, the same answer an index
        // outside the levels gets.
        dialog.LevelChoice()->SetSelection(row.level);
        (row.doubleSided ? dialog.DoubleSidedButton() : dialog.SingleSidedButton())->SetValue(true);
        EXPECT_EQ(dialog.GetTrustFactor(), row.trust);
    }
}

TEST_F(ConfidenceStatisticGui, ThePairFieldGivesNoCountUnlessAPositiveNumber)
{
    ConfidenceStatisticDialog dialog(nullptr, 2);
    // The default text is 500, so a 0 here shows that unusable text is not replaced by the default
    // or by the last good count.
    for (const auto& [text, count] : {std::pair{"20", 20}, std::pair{"abc", 0}, std::pair{"", 0}, std::pair{"-7", 0}}) {
        SCOPED_TRACE(text);
        dialog.PairsField()->SetValue(text);
        EXPECT_EQ(dialog.GetPairCount(), count);
    }
}

}  // namespace
