#include "gui/MessageBox.h"
#include "gui/Unattended.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

namespace {

TEST(Unattended, MessageBoxesTakeTheAnswerThatChangesNothing)
{
    struct Row {
        const char* name;
        long style;
        int answer;
    };
    const Row rows[] = {
        {"question", wxYES_NO | wxICON_QUESTION, wxNO},
        {"question with cancel", wxYES_NO | wxCANCEL, wxCANCEL},
        {"ok and cancel", wxOK | wxCANCEL, wxCANCEL},
        {"message", wxOK | wxICON_EXCLAMATION, wxOK},
    };
    std::vector<std::string> reported;
    const UnattendedRun run([&](const std::string& text) { reported.push_back(text); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShowMessageBox("Delete it?", kProductName, row.style), row.answer);
    }
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[0], "Tessarune: Delete it?");
}

TEST(Unattended, RunsNestAndTheInnermostSinkHearsTheReport)
{
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    EXPECT_FALSE(IsUnattended());
    {
        const UnattendedRun a([&](const std::string& t) { outer.push_back(t); });
        {
            const UnattendedRun b([&](const std::string& t) { inner.push_back(t); });
            ReportUnattended("", "one");
        }
        EXPECT_TRUE(IsUnattended());
        ReportUnattended("X", "two");
    }
    EXPECT_FALSE(IsUnattended());
    EXPECT_EQ(inner, std::vector<std::string>{"one"});
    EXPECT_EQ(outer, std::vector<std::string>{"X: two"});
}

}  // namespace
