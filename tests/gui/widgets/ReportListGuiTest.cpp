/*
 * Checks a list control that asks its subclass for a row's texts, keeps them, and answers cell
 * requests from that cache. TestList supplies the texts and counts how often each row is asked
 * for. The fixture puts the list in a frame, sends selection and activation events by hand, and
 * records the button commands that reach the frame.
 */
#include "gui/widgets/ReportListCtrl.h"

#include "tests/support/GuiTestSupport.h"

#include <map>

#include <wx/frame.h>

namespace {

// Rows of "name, value"; row 2 cannot be filled; row 3 gives one text only.
class TestList : public ReportListCtrl {
public:
    explicit TestList(wxWindow* parent) : ReportListCtrl(parent, wxID_ANY, wxSize(300, 200), 0)
    {
        InsertColumn(0, "Name");
        InsertColumn(1, "Value");
    }

    // Requests per row. It is mutable because GetRowTexts is const and still has to count.
    mutable std::map<long, int> asked;

protected:
    // Returning false marks the whole row as failed, while returning true with fewer texts than
    // columns leaves only the later cells without text.
    bool GetRowTexts(long row, std::vector<wxString>& texts) const override
    {
        ++asked[row];
        if (row == 2)
            return false;
        texts.push_back(wxString::Format("spot %ld", row));
        if (row != 3)
            texts.push_back(wxString::Format("%ld", row * 10));
        return true;
    }
};

class ReportListGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame_ = new wxFrame(nullptr, wxID_ANY, "list");
        list_ = new TestList(frame_);
        // Command events travel from a child to its parents, so the frame sees what the list
        // sends.
        frame_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { commands_.push_back(event.GetId()); });
        frame_->Show();
    }

    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    // Selects the item and also sends the event, because the list needs both: the event tells it
    // which index to remember, and the item's state decides whether that index still counts.
    void ReportSelected(long index)
    {
        list_->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, list_->GetId());
        event.m_itemIndex = index;
        event.SetEventObject(list_);
        list_->GetEventHandler()->ProcessEvent(event);
    }

    void Activate(long index)
    {
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list_->GetId());
        event.m_itemIndex = index;
        event.SetEventObject(list_);
        list_->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame_ = nullptr;
    TestList* list_ = nullptr;
    std::vector<int> commands_;
};

TEST_F(ReportListGui, CellsComeFromTheRowTextsWithErrorsForMissingOnes)
{
    EXPECT_EQ(list_->OnGetItemText(0, 0), "") << "no cache before SetRowCount";
    list_->SetRowCount(5);
    EXPECT_EQ(list_->GetItemCount(), 5);
    struct Row {
        long row;
        long column;
        const char* text;
    };
    // A row that failed shows an empty first cell and "(error)" in the others. In a row that was
    // filled, a column without a text reads "(error)", be it the second of row 3 or column 7 of
    // row 1.
    const Row rows[] = {
        {0, 0, "spot 0"}, {1, 1, "10"},       {3, 0, "spot 3"}, {3, 1, "(error)"},
        {1, 7, "(error)"}, {2, 0, ""},         {2, 1, "(error)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.row << "," << row.column);
        EXPECT_EQ(list_->OnGetItemText(row.row, row.column), row.text);
    }
    EXPECT_EQ(list_->OnGetItemText(9, 0), "") << "beyond the rows";
}

TEST_F(ReportListGui, EachRowIsAskedForOncePerCache)
{
    list_->SetRowCount(4);
    // Drops any requests made while the row count was set, so the counts below come from the calls
    // in this test.
    list_->asked.clear();
    for (int i = 0; i < 3; ++i) {
        list_->OnGetItemText(1, 0);
        list_->OnGetItemText(2, 1);
    }
    EXPECT_EQ(list_->asked[1], 1);
    EXPECT_EQ(list_->asked[2], 1) << "a failed row is not asked again";
    list_->ResetItems();
    list_->OnGetItemText(1, 0);
    EXPECT_EQ(list_->asked[1], 1) << "a reset keeps the cache";
    // The count is the same 4 as before, and yet the cache starts afresh.
    list_->SetRowCount(4);
    list_->OnGetItemText(1, 0);
    EXPECT_EQ(list_->asked[1], 2) << "a new row count starts a new cache";
}

TEST_F(ReportListGui, TheRememberedSelectionHoldsOnlyWhileTheItemIsSelected)
{
    list_->SetRowCount(5);
    EXPECT_EQ(list_->GetSelectedIndex(), -1);
    ReportSelected(1);
    ReportSelected(3);
    EXPECT_EQ(list_->GetSelectedIndex(), 3);
    // The 42 shows that GetSelectedIndices appends to the vector, and that its result counts only
    // the indices it added.
    std::vector<int> indices{42};
    EXPECT_EQ(list_->GetSelectedIndices(indices), 2);
    EXPECT_EQ(indices, (std::vector<int>{42, 1, 3}));
    // Item 1 is still selected, but the answer is -1: the list does not fall back to another
    // selected item.
    list_->SetItemState(3, 0, wxLIST_STATE_SELECTED);
    EXPECT_EQ(list_->GetSelectedIndex(), -1);

    // A reset clears the selection but keeps the number of rows.
    list_->ResetItems();
    EXPECT_EQ(list_->GetItemCount(), 5);
    std::vector<int> none;
    EXPECT_EQ(list_->GetSelectedIndices(none), 0);
}

TEST_F(ReportListGui, ResetOnAnEmptyListLeavesItEmpty)
{
    list_->ResetItems();
    EXPECT_EQ(list_->GetItemCount(), 0);
    EXPECT_EQ(list_->GetSelectedIndex(), -1);
}

TEST_F(ReportListGui, ActivationSendsOkOnlyWhenTheCommandIsOn)
{
    list_->SetRowCount(3);
    Activate(1);
    EXPECT_TRUE(commands_.empty());
    list_->SetActivationCommand(true);
    Activate(1);
    EXPECT_EQ(commands_, (std::vector<int>{wxID_OK}));
}

}  // namespace
