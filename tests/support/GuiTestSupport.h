#pragma once

#include <gtest/gtest.h>

namespace testgui {

// Initialises wxWidgets once for the process (GTK needs a display: tools/test
// runs Xvfb). Returns false when that is not possible.
bool EnsureWx();

// Lets pending events run, the way the event loop would between two user
// actions.
void ProcessPendingEvents();

}  // namespace testgui

// Base of every GUI test suite; suite names end in "Gui" so that CTest runs
// them under the gui label only.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testgui::EnsureWx())
            GTEST_FAIL() << "wxWidgets could not start: is DISPLAY set (tools/test starts Xvfb)?";
    }
};
