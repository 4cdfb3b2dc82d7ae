#include "metadata/ResolveConflictsDialog.h"
#include "tests/support/GuiTestSupport.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <cstdlib>
#include <filesystem>

namespace {

class ResolveConflictsDialogGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        for (const char* name : {"Stain", "Operator", "Buffer", "Scanner"})
            keys_.emplace_back(name, kEntityGel);
        for (std::size_t i = 0; i < keys_.size(); ++i)
            conflicts_.push_back(KeyConflict{&keys_[i], i == 1 ? kEntitySuperSpot : kEntityGel, i, true});
        SetKeyConflictResolver(nullptr);
        InstallMetadataWindows();
    }
    void TearDown() override
    {
        SetKeyConflictResolver(nullptr);
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    std::vector<bool> Skips() const
    {
        std::vector<bool> skips;
        for (const KeyConflict& c : conflicts_)
            skips.push_back(c.skip);
        return skips;
    }

    static void SaveShot(wxDialog& dialog, const char* file)
    {
        const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT");
        if (folder == nullptr || *folder == '\0')
            return;
        dialog.Raise();
        for (int i = 0; i < 5; ++i)
            testgui::ProcessPendingEvents();
        dialog.Update();
        const wxRect area = dialog.GetScreenRect();
        wxBitmap shot(area.width, area.height, 24);
        {
            wxScreenDC screen;
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
        }
        std::filesystem::create_directories(folder);
        shot.SaveFile(wxString::FromUTF8((std::filesystem::path(folder) / file).string()), wxBITMAP_TYPE_PNG);
    }

    std::vector<MetadataKey> keys_;
    std::vector<KeyConflict> conflicts_;
};

TEST_F(ResolveConflictsDialogGui, ListsTheConflictsInOrderCheckedAsTheirSkipFlags)
{
    conflicts_[2].skip = false;
    ResolveConflictsDialog dialog(conflicts_, nullptr);
    wxCheckListBox& list = dialog.List();
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetString(0), "Stain (Gel)");
    EXPECT_EQ(list.GetString(1), "Operator (Superspot)");
    EXPECT_TRUE(list.IsChecked(0));
    EXPECT_FALSE(list.IsChecked(2));
    EXPECT_EQ(dialog.GetTitle(), "Resolve Conflicts");
    EXPECT_EQ(dialog.GetName(), "dialogBox");
    EXPECT_GE(dialog.GetSize().x, dialog.FromDIP(200));
}

TEST_F(ResolveConflictsDialogGui, AToggleOnAHighlightedLineAppliesToAllHighlightedLines)
{
    ResolveConflictsDialog dialog(conflicts_, nullptr);
    wxCheckListBox& list = dialog.List();
    list.SetSelection(0);
    list.SetSelection(1);
    list.SetSelection(3);
    list.Check(1, false);
    dialog.OnCheckToggled(1);
    EXPECT_EQ(Skips(), (std::vector<bool>{false, false, true, false}));
    EXPECT_FALSE(list.IsChecked(0));
    EXPECT_TRUE(list.IsChecked(2));
}

TEST_F(ResolveConflictsDialogGui, OkAndCancelEndTheModalRunWithTheirIdsAndTheFlagsFollowTheMarks)
{
    struct Row {
        const char* name;
        int button;
        bool answer;
    };
    for (const Row row : {Row{"OK", ResolveConflictsDialog::kOkId, true},
                          Row{"Cancel", ResolveConflictsDialog::kCancelId, false}}) {
        SCOPED_TRACE(row.name);
        for (KeyConflict& c : conflicts_)
            c.skip = true;
        testgui::ExpectModal(testgui::RunModalThen([&row](wxDialog& shown) {
            auto& dialog = dynamic_cast<ResolveConflictsDialog&>(shown);
            dialog.List().Check(0, false);
            dialog.OnCheckToggled(0);
            if (row.button == ResolveConflictsDialog::kOkId)
                SaveShot(dialog, "resolve-conflicts-one-unchecked.png");
            testgui::Click(*dialog.FindWindow(row.button));
        }));
        ASSERT_NE(GetKeyConflictResolver(), nullptr);
        EXPECT_EQ(GetKeyConflictResolver()->Resolve(conflicts_), row.answer);
        EXPECT_EQ(Skips(), (std::vector<bool>{false, true, true, true}));
    }
}

}  // namespace
