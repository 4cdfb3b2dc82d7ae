#pragma once

// The experiment fixture of the core tests (a fresh database with a default
// images folder, experiments made as the program makes them) for window
// tests: wxWidgets up, the modal hook installed, and a plain frame to parent
// the dialogs under test. Every top-level window goes at the end.
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/GuiTestSupport.h"

#include <wx/frame.h>

class ExperimentGuiFixture : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(testgui::EnsureWx());
        testgui::InstallModalGuard();
        testgui::ClearModalAnswers();
        frame_ = new wxFrame(nullptr, wxID_ANY, "main");
    }

    void TearDown() override
    {
        EXPECT_EQ(testgui::UnusedModalAnswers(), 0u) << "an expected modal dialog never showed";
        testgui::ClearModalAnswers();
        testgui::DestroyTopLevelWindows();
    }

    wxFrame* frame_ = nullptr;
};
