/*
 * Reads the OpenGL facts of the current context through GL, GLU and GLX. ReadOpenGlFacts fetches
 * the texts first, then ReadSurface adds the screen size and one table row per framebuffer
 * configuration, and the viewport comes last. The order matters because ReadSurface uses the
 * renderer text already stored to tell software from hardware rows. Without a context the result
 * keeps its defaults; without a drawable only the surface part does.
 */
#include "gui/widgets/SystemFacts.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <X11/Xlib.h>

namespace sysconfig {
namespace {

std::optional<std::string> GlText(const GLubyte* text)
{
    if (!text)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text));
}

// A missing renderer text counts as hardware. The name may stand anywhere in the text, but upper
// and lower case must match.
bool IsSoftwareRenderer(const std::optional<std::string>& renderer)
{
    if (!renderer)
        return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (renderer->find(name) != std::string::npos)
            return true;
    }
    return false;
}

// A failed query reads as 0, so a count prints as 0 and a bit test fails.
int Attribute(Display* display, GLXFBConfig config, int attribute)
{
    int value = 0;
    if (glXGetFBConfigAttrib(display, config, attribute, &value) != Success)
        return 0;
    return value;
}

// The thirteen flags and twelve counts of the table, read from a GLX
// framebuffer configuration. The window system's own drawing ("GDI") is
// X rendering; a slow configuration or a software renderer counts as
// generic rather than accelerated.
PixelFormatFacts DescribeConfig(Display* display, GLXFBConfig config, bool softwareRenderer)
{
    PixelFormatFacts f;
    const int drawable = Attribute(display, config, GLX_DRAWABLE_TYPE);
    const int renderType = Attribute(display, config, GLX_RENDER_TYPE);
    const int visualType = Attribute(display, config, GLX_X_VISUAL_TYPE);
    const bool generic = softwareRenderer || Attribute(display, config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
    // The order must follow PixelFormatFacts::flags, since the report picks the flags by index.
    // Entry 7, the system palette, is fixed at false.
    f.flags = {
        (drawable & GLX_WINDOW_BIT) != 0,
        (drawable & GLX_PIXMAP_BIT) != 0,
        Attribute(display, config, GLX_X_RENDERABLE) != 0,
        (renderType & (GLX_RGBA_BIT | GLX_COLOR_INDEX_BIT)) != 0,
        !generic,
        generic,
        visualType == GLX_PSEUDO_COLOR || visualType == GLX_GRAY_SCALE,
        false,
        Attribute(display, config, GLX_DOUBLEBUFFER) != 0,
        Attribute(display, config, GLX_STEREO) != 0,
        Attribute(display, config, GLX_LEVEL) != 0,
        (renderType & GLX_RGBA_BIT) != 0,
        (renderType & GLX_COLOR_INDEX_BIT) != 0,
    };
    const int counted[12] = {GLX_BUFFER_SIZE,      GLX_RED_SIZE,         GLX_GREEN_SIZE,       GLX_BLUE_SIZE,
                             GLX_ALPHA_SIZE,       GLX_ACCUM_RED_SIZE,   GLX_ACCUM_GREEN_SIZE, GLX_ACCUM_BLUE_SIZE,
                             GLX_ACCUM_ALPHA_SIZE, GLX_DEPTH_SIZE,       GLX_STENCIL_SIZE,     GLX_AUX_BUFFERS};
    for (std::size_t i = 0; i < f.counts.size(); ++i)
        f.counts[i] = Attribute(display, config, counted[i]);
    return f;
}

void ReadSurface(OpenGlFacts& gl, GLXContext context)
{
    Display* display = glXGetCurrentDisplay();
    if (!display || glXGetCurrentDrawable() == None)
        return;
    int screen = DefaultScreen(display);
    int value = 0;
    if (glXQueryContext(display, context, GLX_SCREEN, &value) == Success)
        screen = value;
    // No configuration has the ID -1, so if the query fails currentFormat stays 0, which is no row
    // of the table.
    int currentId = -1;
    if (glXQueryContext(display, context, GLX_FBCONFIG_ID, &value) == Success)
        currentId = value;

    // Set before the configurations are listed, so the screen size is still printed when there is
    // no list.
    gl.hasSurface = true;
    gl.screenWidth = DisplayWidth(display, screen);
    gl.screenHeight = DisplayHeight(display, screen);
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    if (!configs)
        return;
    const bool software = IsSoftwareRenderer(gl.renderer);
    for (int i = 0; i < count; ++i) {
        gl.formats.push_back(DescribeConfig(display, configs[i], software));
        // Rows count from 1, as in the printed table: a match at i = 4 gives 5.
        if (Attribute(display, configs[i], GLX_FBCONFIG_ID) == currentId)
            gl.currentFormat = i + 1;
    }
    // Frees only the array that glXGetFBConfigs allocated; the configurations themselves belong to
    // GLX.
    XFree(configs);
}

}  // namespace

OpenGlFacts ReadOpenGlFacts()
{
    OpenGlFacts gl;
    // Without a current context no GL call is made at all: the answers
    // would be undefined.
    const GLXContext context = glXGetCurrentContext();
    if (!context)
        return gl;
    gl.vendor = GlText(glGetString(GL_VENDOR));
    gl.version = GlText(glGetString(GL_VERSION));
    // A core profile context answers null here, which ends up as "unknown" in the report.
    gl.extensions = GlText(glGetString(GL_EXTENSIONS));
    gl.renderer = GlText(glGetString(GL_RENDERER));
    gl.gluVersion = GlText(gluGetString(GLU_VERSION));
    gl.gluExtensions = GlText(gluGetString(GLU_EXTENSIONS));
    ReadSurface(gl, context);
    GLfloat viewport[4] = {0, 0, 0, 0};
    // GL fills in x, y, width and height, hence the indices 2 and 3. This needs the context but no
    // drawable.
    glGetFloatv(GL_VIEWPORT, viewport);
    gl.viewportWidth = viewport[2];
    gl.viewportHeight = viewport[3];
    return gl;
}

}  // namespace sysconfig
