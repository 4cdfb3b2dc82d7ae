/*
 * Checks what message boxes and reports do while an UnattendedRun object is alive. The box returns
 * an answer by itself and its text goes to the sink given to the run. Runs form a stack by scope:
 * the newest gets the reports, and the one around it takes over when it ends.
 */
#include "gui/MessageBox.h"
#include "gui/Unattended.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

namespace {

// A batch EXPORT over an existing file wrote the question into the protocol
// but not the answer the run gave; a question's report now ends with it.
TEST(Unattended, MessageBoxesTakeTheAnswerThatChangesNothingAndReportIt)
{
    struct Row {
        const char* name;
        long style;
        int answer;
        const char* reported;
    };
    // A question is answered No, or Cancel where that button is offered. A box with only OK has
    // nothing to decide, so its report has no answer line.
    const Row rows[] = {
        {"question", wxYES_NO | wxICON_QUESTION, wxNO, "Tessarune: Delete it?\nAnswered: No"},
        {"question with cancel", wxYES_NO | wxCANCEL, wxCANCEL, "Tessarune: Delete it?\nAnswered: Cancel"},
        {"ok and cancel", wxOK | wxCANCEL, wxCANCEL, "Tessarune: Delete it?\nAnswered: Cancel"},
        {"message", wxOK | wxICON_EXCLAMATION, wxOK, "Tessarune: Delete it?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> reported;
        // The sink refers to `reported`, which is declared first and so outlives the run.
        const UnattendedRun run([&](const std::string& text) { reported.push_back(text); });
        EXPECT_EQ(ShowMessageBox("Delete it?", kProductName, row.style), row.answer);
        EXPECT_EQ(reported, std::vector<std::string>{row.reported});
    }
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
            // With an empty caption the report is the bare text; with "X" it becomes "X: two".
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
