#pragma once

// The report's experiment made in memory (ReportFixture) for tests that
// draw pictures or show dialogs: the GUI library up, the modal-dialog
// guard installed, and every expected dialog checked at the end.
#include "tests/export/ReportFixture.h"
#include "tests/support/GuiTestSupport.h"

class ReportGuiFixture : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        ASSERT_TRUE(testgui::EnsureWx());
        testgui::InstallModalGuard();
        testgui::ClearModalAnswers();
    }
    void TearDown() override
    {
        EXPECT_EQ(testgui::UnusedModalAnswers(), 0u) << "an expected modal dialog never showed";
        testgui::ClearModalAnswers();
        testgui::DestroyTopLevelWindows();
        ReportFixture::TearDown();
    }
};
