#include "app/MainFrame.h"

#include "tests/support/GuiTestSupport.h"

#include <wx/statusbr.h>
#include <wx/weakref.h>

namespace {

class MainFrameGui : public GuiTest {};

TEST_F(MainFrameGui, OpensWithTitleAndStatusAndClosesCleanly)
{
    wxWeakRef<MainFrame> frame(new MainFrame());
    frame->Show();
    testgui::ProcessPendingEvents();
    EXPECT_EQ(frame->GetTitle(), "Tessarune");
    ASSERT_NE(frame->GetStatusBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Ready");

    frame->Close(true);
    // wxWidgets deletes a closed top-level window when the event loop idles.
    for (int i = 0; i < 10 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame);
}

}  // namespace
