// The field dialog of the spot-list exports under Xvfb: its eleven fields,
// the initial ticks and sort, and the extra-column spins only where asked.
#include "export/ExportSpotListDialog.h"
#include "tests/support/GuiTestSupport.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>

// Builds the field dialog once without and once with the extra-column spins and checks labels,
// ticks and sort against two tables that share an index. It then works the controls as a user
// would and reads the result through Choice(), the same object the export gets. The controls must
// still exist at that moment, so the dialog is destroyed after the reading. The main window is
// left to TearDown, which also clears up after a failed ASSERT.
class ExportSpotListDialogGui : public GuiTest {
protected:
    void TearDown() override
    {
        // Windows go first, while what the base fixture set up is still in place.
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }
};

TEST_F(ExportSpotListDialogGui, ItOffersTheElevenFieldsWithTheirFirstChoices)
{
    auto* main = new wxFrame(nullptr, wxID_ANY, "main");
    const char* names[] = {"Tessarune gel file path", "Original gel file path", "Eperiment ID", "Superspot ID",
                           "Superspot Name", "Spot ID", "Spot X pixel coordinate", "Spot Y pixel coordinate",
                           "Spot intensity", "Spot isoelectric point", "Spot molecular weight"};
    // Entry i belongs to names[i]; the ticked ones are 2, 3, 4, 6, 7 and 8.
    const bool ticked[] = {false, false, true, true, true, false, true, true, true, false, false};
    struct Row {
        const char* name;
        bool extraColumns;
    };
    for (const Row row : {Row{"without extra columns", false}, Row{"with extra columns", true}}) {
        SCOPED_TRACE(row.name);
        auto* dialog = new ExportSpotListDialog(main, "gel 7", row.extraColumns);
        EXPECT_EQ(dialog->GetTitle(), "Export Spot List [gel 7]");
        // The loop reads entries by index, so a wrong count has to stop the test before it.
        ASSERT_EQ(dialog->SortField()->GetCount(), 11u);
        for (int i = 0; i < 11; ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(dialog->SortField()->GetString(static_cast<unsigned>(i)), names[i]);
            EXPECT_EQ(dialog->FieldBox(i)->GetLabel(), names[i]);
            EXPECT_EQ(dialog->FieldBox(i)->GetValue(), ticked[i]);
            if (row.extraColumns) {
                ASSERT_NE(dialog->ExtraColumns(i), nullptr);
                EXPECT_EQ(dialog->ExtraColumns(i)->GetMin(), 0);
                EXPECT_EQ(dialog->ExtraColumns(i)->GetMax(), 99);
                EXPECT_EQ(dialog->ExtraColumns(i)->GetValue(), 0);
            } else {
                // Without extra columns there is no spin at all, so callers must test for null
                // before using one.
                EXPECT_EQ(dialog->ExtraColumns(i), nullptr);
            }
        }
        EXPECT_EQ(dialog->SortField()->GetStringSelection(), "Spot intensity");
        EXPECT_FALSE(dialog->SortDescending()->GetValue());
        dialog->Show();
        // Taken before the controls are changed, so the picture shows the initial state.
        testgui::SaveScreenshot(*dialog, row.extraColumns ? "export-spot-list-dialog-extra-columns"
                                                          : "export-spot-list-dialog-plain");

        // What the export reads after OK.
        dialog->FieldBox(5)->SetValue(true);
        dialog->SortField()->SetSelection(5);
        dialog->SortDescending()->SetValue(true);
        if (row.extraColumns)
            dialog->ExtraColumns(5)->SetValue(2);
        const PickFieldChoice choice = dialog->Choice();
        EXPECT_TRUE(choice.ticked[5]);
        EXPECT_EQ(choice.sortField, 5);
        EXPECT_TRUE(choice.sortDescending);
        // Where the spins are missing, the choice reports 0 extra columns.
        EXPECT_EQ(choice.extraColumns[5], row.extraColumns ? 2 : 0);
        dialog->Destroy();
    }
}
