/*
 * Checks ReadOpenGlFacts against the OpenGL context that is current in the calling thread: first
 * with none, then with one made on a real canvas. The second test also formats the facts it read,
 * so the reader and the report text are tried together.
 */
#include "gui/widgets/SystemConfigReport.h"
#include "gui/widgets/SystemFacts.h"

#include "tests/support/GuiTestSupport.h"

#include <GL/glx.h>

#include <wx/frame.h>
#include <wx/glcanvas.h>

namespace {

class SystemConfigGlGui : public GuiTest {
protected:
    // The context is released while its canvas still exists, and only then are the windows
    // destroyed.
    void TearDown() override
    {
        // Leave no context current for the tests that follow.
        if (Display* display = glXGetCurrentDisplay())
            glXMakeCurrent(display, None, nullptr);
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }
};

TEST_F(SystemConfigGlGui, WithoutACurrentContextNothingIsAsked)
{
    // Relies on no context being current, which TearDown sees to after each test here.
    const sysconfig::OpenGlFacts gl = sysconfig::ReadOpenGlFacts();
    EXPECT_FALSE(gl.vendor.has_value());
    EXPECT_FALSE(gl.gluVersion.has_value());
    EXPECT_FALSE(gl.hasSurface);
    EXPECT_EQ(gl.viewportWidth, 0.0f);
}

TEST_F(SystemConfigGlGui, ACurrentContextGivesTheImplementationAndItsPixelFormats)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "3D", wxDefaultPosition, wxSize(320, 240));
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
    if (!wxGLCanvas::IsDisplaySupported(attributes))
        GTEST_SKIP() << "the X server offers no OpenGL visual";
    auto* canvas = new wxGLCanvas(frame, attributes);
    frame->Show();
    // The canvas needs its X window before a context can be made current on it, so the frame is
    // shown and the pending events are handled first.
    testgui::ProcessPendingEvents();
    wxGLContext context(canvas);
    ASSERT_TRUE(context.IsOK());
    ASSERT_TRUE(canvas->SetCurrent(context));

    const sysconfig::OpenGlFacts gl = sysconfig::ReadOpenGlFacts();
    ASSERT_TRUE(gl.vendor.has_value());
    EXPECT_TRUE(gl.version.has_value());
    EXPECT_TRUE(gl.renderer.has_value());
    EXPECT_TRUE(gl.gluVersion.has_value());
    ASSERT_TRUE(gl.hasSurface);
    ASSERT_FALSE(gl.formats.empty());
    EXPECT_GE(gl.currentFormat, 1);
    EXPECT_LE(gl.currentFormat, static_cast<int>(gl.formats.size()));
    EXPECT_EQ(gl.screenWidth, DisplayWidth(glXGetCurrentDisplay(), DefaultScreen(glXGetCurrentDisplay())));
    EXPECT_GT(gl.viewportWidth, 0.0f);
    // currentFormat counts from 1, as the Idx column of the report does, so the vector index is
    // one less.
    const sysconfig::PixelFormatFacts& current = gl.formats[static_cast<std::size_t>(gl.currentFormat - 1)];
    EXPECT_TRUE(current.flags[0]) << "the canvas's format draws to a window";
    EXPECT_TRUE(current.flags[8]) << "and is double buffered";
    EXPECT_GE(current.counts[9], 16) << "with the depth asked for";

    const std::string text = sysconfig::FormatOpenGlSection(gl);
    EXPECT_EQ(text.find("ATTENTION"), std::string::npos);
    EXPECT_NE(text.find("OpenGL Current Pixel Format   : "), std::string::npos);
    // The head line ends in #auxBffr, and the first row with its index 1 must follow directly.
    EXPECT_NE(text.find("#auxBffr\n1   "), std::string::npos) << "the first pixel-format row";
}

}  // namespace
