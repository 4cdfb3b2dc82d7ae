/*
 * Draws a gel region as a 3-D relief and turns mouse input on it into rotation, panning, height
 * and z-offset changes. SetRegion fixes the sampling and deletes the display lists; Render then
 * sets up the frame and calls the list builders, which compile what is missing and replay the
 * rest. Those lists share OpenGL state and one matrix stack level, so each frame must run spots,
 * then relief, then label. Reads of grey values need the gel's image lock. Idle events step the
 * animation factor, which Render turns into tilt, height and shading.
 */
#include "viewer/View3DWindow.h"

#include "viewer/CalibrationEditing.h"
#include "viewer/GelViewHost.h"
#include "viewer/GlyphOutlines.h"
#include "viewer/SpotMarks3D.h"
#include "viewer/View3DCanvas.h"
#include "viewer/View3DGl.h"
#include "viewer/View3DHost.h"
#include "viewer/ViewSet.h"

#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"

#include <GL/gl.h>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Non-owning register of the living windows: the constructor adds each window and the destructor
// takes it out, so CreateCanvas can walk it without meeting a dead pointer.
std::vector<View3DWindow*>& Windows()
{
    static std::vector<View3DWindow*> windows;
    return windows;
}

// One switch for all 3-D windows. Render reads it on every frame and no display list depends on
// it, so toggling needs a repaint but no rebuild.
bool& Lighting()
{
    static bool on = true;
    return on;
}

// The glyph outlines of the sans font, read once for all canvases.
const GlyphOutlines& Glyphs()
{
    static const GlyphOutlines glyphs = [] {
        GlyphOutlines g;
        g.Load();
        return g;
    }();
    return glyphs;
}

constexpr float kGlyphDepth = 0.1f;

UnitQuaternion InitialRotation()
{
    return UnitQuaternion(std::numbers::pi_v<float> / 4, {1.0f, 0.0f, 0.3f});
}

}  // namespace

View3DWindow::View3DWindow(wxWindow* parent, View3DHost& host)
    : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxCLIP_SIBLINGS | wxCLIP_CHILDREN, wxEmptyString),
      host_(host), trackball_(0.8f, InitialRotation())
{
    SetCursor(wxCursor(wxCURSOR_CROSS));
    // Tells wxWidgets that painting is done by the paint handler, so the background is not erased
    // beforehand.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxAcceleratorEntry lighting(wxACCEL_NORMAL, 'l', kToggleLighting);
    SetAcceleratorTable(wxAcceleratorTable(1, &lighting));
    Bind(wxEVT_PAINT, &View3DWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &View3DWindow::OnSize, this);
    Bind(wxEVT_IDLE, &View3DWindow::OnIdle, this);
    Bind(wxEVT_MENU, &View3DWindow::OnToggleLighting, this, kToggleLighting);
    Windows().push_back(this);
    // A window created hidden gets no canvas here; its first paint event creates it through
    // OnPaint.
    if (IsShownOnScreen())
        CreateCanvas();
}

View3DWindow::~View3DWindow()
{
    std::erase(Windows(), this);
}

bool View3DWindow::IsOpenGlAvailable(wxString* reason)
{
    if (wxGLCanvas::IsDisplaySupported(View3DCanvas::Attributes()))
        return true;
    if (reason != nullptr)
        *reason = "OpenGL is not available on this display: the 3-D view cannot be shown.";
    return false;
}

const std::vector<View3DWindow*>& View3DWindow::AllWindows()
{
    return Windows();
}

bool View3DWindow::IsLightingOn()
{
    return Lighting();
}

// Row comes first, then column. Callers need a gel, should hold a GelImageLock on it, and must
// pass a position inside the display image, since nothing is checked here.
int View3DWindow::GreyAt(int row, int column) const
{
    const Image16& image = gel_->GetDisplayImage();
    return *image.PixelAt(row, column);
}

void View3DWindow::SetRegion(Gel* gel, int x, int y, int width, int height)
{
    // With a null gel the old sampling and lists stay behind, but Render tests gel_ before using
    // them and draws the background alone. The next call with a gel deletes those lists.
    gel_ = gel;
    if (gel_ == nullptr)
        return;
    GelImageLock lock(*gel_);
    if (gel_->HasLoadError() || !lock.Ok()) {
        // The old scales stay; background and name are still drawn.
        hasRelief_ = false;
        DeleteLists(true);
        Refresh();
        return;
    }
    const Image16& image = gel_->GetDisplayImage();
    int minimum = 0;
    int maximum = 0;
    gel_->GetIntensityRange(&minimum, &maximum, false);
    sampling_ = ComputeReliefSampling(x, y, width, height, image.width, image.height, minimum, maximum,
                                      host_.GetExaggeration());
    // An empty sampling counts as no relief: the surface is then skipped and the spot list holds
    // no marks.
    hasRelief_ = !sampling_.IsEmpty();
    normals_.clear();
    // Normals belong to one sampling, so they are dropped here and computed again by whichever
    // list builder needs them first.
    normalsStale_ = true;
    DeleteLists(true);
    Invalidate();
    if (IsShownOnScreen() && canvas_ != nullptr)
        canvas_->Update();
}

void View3DWindow::SetRotation(double x, double y, double z, double w)
{
    // Quaternion takes w first, whereas this method takes it last; keep the reordering when
    // touching either side.
    trackball_.SetRotation(UnitQuaternion(Quaternion(static_cast<float>(w), static_cast<float>(x),
                                                     static_cast<float>(y), static_cast<float>(z))));
    Refresh();
    if (canvas_ != nullptr)
        canvas_->Update();
}

void View3DWindow::Invalidate()
{
    Refresh();
    DeleteLists(false);
}

// Deleting is what triggers a rebuild, because the builders compile a list only when glIsList does
// not find it. The lists live in the canvas's context, which therefore has to be current. The
// label goes only on request, since it depends on the gel's name and the sampling but not on the
// spots or view options.
void View3DWindow::DeleteLists(bool label)
{
    if (canvas_ == nullptr || !canvas_->MakeCurrent())
        return;
    glDeleteLists(kSpotList, 1);
    // Traversal orders 1 to 8 use lists 11 to 18. OpenGL ignores the ones that were never
    // compiled.
    glDeleteLists(kReliefListBase + 1, 8);
    if (label)
        glDeleteLists(kLabelList, 1);
}

void View3DWindow::SetPointerMark(int x, int y)
{
    markX_ = x;
    markY_ = y;
    Refresh();
}

void View3DWindow::StartClosing()
{
    lowering_ = true;
    raising_ = false;
    Refresh();
}

// The canvas covers the window's client area, so a repaint has to be asked of the canvas. Before
// there is one, the window's own paint event is requested, and OnPaint uses it to create the
// canvas.
void View3DWindow::Refresh(bool eraseBackground, const wxRect* rect)
{
    if (canvas_ != nullptr)
        canvas_->Refresh(eraseBackground, rect);
    else
        wxWindow::Refresh(eraseBackground, rect);
}

bool View3DWindow::CreateCanvas()
{
    if (canvas_ != nullptr)
        return true;
    if (!IsShownOnScreen())
        return false;
    wxBusyCursor busy;
    // canvas_ is set before the loop below, which passes over this window and takes the canvas
    // from any other window not on screen.
    canvas_ = new View3DCanvas(*this);
    // Only views on screen keep a rendering context.
    for (View3DWindow* other : Windows())
        if (other != this && other->canvas_ != nullptr && !other->IsShownOnScreen())
            other->DropCanvas();
    canvas_->SetSize(GetClientSize());
    canvas_->Refresh();
    return true;
}

void View3DWindow::DropCanvas()
{
    if (canvas_ == nullptr)
        return;
    // Clearing the pointer lets OnPaint create a new canvas when this window is painted again; the
    // new one starts without lists, so they are compiled afresh.
    canvas_->Destroy();
    canvas_ = nullptr;
}

bool View3DWindow::BuildFixedLists()
{
    // These switches are context state and hold for later frames. GL_COLOR_MATERIAL lets glColor
    // set the material while lighting is on; without it the colours of the relief would be lost
    // under lighting.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_CULL_FACE);
    glNewList(kBackgroundList, GL_COMPILE);
    view3d_gl::DrawBackground();
    glEndList();
    glNewList(kConeList, GL_COMPILE);
    view3d_gl::DrawCone();
    glEndList();
    return view3d_gl::BuildGlyphLists(Glyphs(), kGlyphListBase, kGlyphDepth);
}

// Both the spot and the surface builder call this, whichever runs first doing the work for the
// other. Each holds the image lock and has checked hasRelief_ by then, which this method relies
// on.
void View3DWindow::ComputeNormals()
{
    if (!normalsStale_)
        return;
    const Image16& image = gel_->GetDisplayImage();
    normals_ = ComputeReliefNormals(sampling_, image.width, image.height,
                                    [this](int r, int c) { return GreyAt(r, c); });
    normalsStale_ = false;
}

// Keeps one list per traversal order, so turning a transparent relief compiles an order only the
// first time it is needed; an opaque relief always uses order 1. If the image cannot be locked, no
// list is made and a later frame tries again.
void View3DWindow::BuildSurfaceList(int order)
{
    const int list = kReliefListBase + order;
    if (glIsList(static_cast<GLuint>(list)) == GL_FALSE) {
        GelImageLock lock(*gel_);
        if (!lock.Ok() || gel_->HasLoadError() || !hasRelief_)
            return;
        ComputeNormals();
        GelImageSource source(*gel_);
        // When access fails the relief is still built, with colour 0 at every point. The colour
        // callback gets row and column, but GetPixelColour takes the column first.
        const bool sourceOk = source.BeginAccess();
        const Mesh3D relief = BuildReliefMesh(
            sampling_, order, transparent_, [this](int r, int c) { return GreyAt(r, c); },
            [&source, sourceOk](int r, int c) { return sourceOk ? source.GetPixelColour(c, r) : 0u; }, normals_);
        source.EndAccess();
        glNewList(static_cast<GLuint>(list), GL_COMPILE);
        view3d_gl::Replay(relief);
        // The shift to the base level is part of the list and stays in force after it is replayed,
        // so the label that follows is placed from there. Render makes the same shift itself when
        // there is no relief.
        glTranslatef(0, 0, -0.125f);
        view3d_gl::Replay(BuildReliefBase(sampling_));
        glEndList();
    }
    glCallList(static_cast<GLuint>(list));
}

void View3DWindow::BuildSpotList()
{
    if (glIsList(kSpotList) == GL_FALSE) {
        GelImageLock lock(*gel_);
        // The list is compiled even when nothing can be drawn, because its centring and
        // glPushMatrix must still happen: the label list pops unconditionally, and without the
        // push it would take a matrix that is not its own.
        const bool drawable = lock.Ok() && !gel_->HasLoadError() && hasRelief_;
        glNewList(kSpotList, GL_COMPILE);
        const Vector3 centre = ReliefCentring(sampling_);
        glTranslatef(centre.x, centre.y, centre.z);
        // The label list pops this.
        glPushMatrix();
        if (drawable) {
            ComputeNormals();
            Spot3DOptions options;
            // Options are read at compile time and become fixed in the list. A changed option
            // shows only after Invalidate has deleted it.
            options.showSpots = host_.IsChecked(View3DHost::kShowSpots);
            options.onlyActive = host_.IsChecked(View3DHost::kShowOnlyActiveSpots);
            options.outlines = host_.IsChecked(View3DHost::kShowSpotOutlines);
            options.transparent = transparent_;
            std::vector<const Spot*> spots;
            for (const Spot& spot : gel_->Spots().Spots())
                spots.push_back(&spot);
            const Image16& image = gel_->GetDisplayImage();
            Gel* gel = gel_;
            const auto marks = BuildSpotMarks(
                spots, options, sampling_, image.width, image.height, [this](int r, int c) { return GreyAt(r, c); },
                [gel](const Spot& spot) -> const SpotOutline* {
                    return &const_cast<Spot&>(spot).GetOutline(gel);
                });
            const int idMode = host_.GetSpotIdMode();
            glNormal3f(0, 0, 1);
            for (const SpotMark3D& mark : marks) {
                glPushMatrix();
                view3d_gl::Replay(mark.outline);
                if (mark.kind == SpotMark3D::Kind::Marker) {
                    glTranslatef(mark.position.x, mark.position.y, mark.position.z);
                    // In transparent mode a marker consists of its outline alone, without pole,
                    // text or diamond.
                    if (!transparent_) {
                        // After this turn the local y axis points up out of the relief, so the
                        // pole drawn along negative y runs down from the marker, and text stands
                        // upright.
                        glRotatef(90, 1, 0, 0);
                        glColor3ub(0, 0, 0);
                        glBegin(GL_LINES);
                        glVertex3f(0, 0, 0);
                        glVertex3f(0, -0.125f - sampling_.markerSize * 0.1f, 0);
                        glEnd();
                        const int red = PixelRed(mark.markerColour);
                        const int green = PixelGreen(mark.markerColour);
                        const int blue = PixelBlue(mark.markerColour);
                        // Mode 0 draws a diamond in the marker colour, mode 2 the superspot
                        // identifier, and any other mode the text of FormatSpotLabel.
                        if (idMode != 0) {
                            const std::string label =
                                FormatSpotLabel(mark.spot->GetSuperSpot(), mark.spot, false);
                            // Mode 2 shows the identifier of the spot's superspot (the
                            // spot's own, marked negative, when it has none).
                            const std::string text =
                                idMode == 2 ? SuperSpot::FormatId(mark.spot->GetSuperSpot(), mark.spot) : label;
                            glScalef(0.08f, 0.08f, 0.08f);
                            // Dividing by 2048 instead of 255 keeps only about an eighth of the
                            // brightness: a full 255 becomes 0.125, so labels are dark tints of
                            // the marker colour.
                            glColor3f(red / 2048.0f, green / 2048.0f, blue / 2048.0f);
                            view3d_gl::DrawText(text.c_str(), kGlyphListBase);
                            glFrontFace(GL_CCW);
                        } else {
                            // The square is turned by 45 degrees to stand on a corner. With a
                            // marker size of 1, half is 0.05 and the side 0.1. Culling is off
                            // meanwhile so that it can be seen from behind as well.
                            const float half = sampling_.markerSize * 0.1f / 2;
                            glDisable(GL_CULL_FACE);
                            glRotatef(45, 0, 0, 1);
                            glColor3ub(static_cast<GLubyte>(red), static_cast<GLubyte>(green), static_cast<GLubyte>(blue));
                            glBegin(GL_QUADS);
                            glVertex3f(-half, -half, 0);
                            glVertex3f(half, -half, 0);
                            glVertex3f(half, half, 0);
                            glVertex3f(-half, half, 0);
                            glEnd();
                            glEnable(GL_CULL_FACE);
                        }
                    }
                } else if (mark.kind == SpotMark3D::Kind::Cone) {
                    glTranslatef(mark.position.x, mark.position.y, mark.position.z);
                    glCallList(kConeList);
                }
                glPopMatrix();
            }
            if (transparent_) {
                // The spot volumes between the relief and each spot's
                // background level, then the translucent relief that follows
                // is blended over what lies behind it.
                std::vector<uint32_t> mask(static_cast<std::size_t>(sampling_.columns) *
                                           static_cast<std::size_t>(sampling_.rows));
                // The mask has one word per relief sample, row by row, and starts at zero; each
                // mark then writes its selection and background level inside its polygon.
                for (const SpotMark3D& mark : marks)
                    FillSpotMask(mask, sampling_.columns, sampling_.rows, mark.maskPolygon,
                                 SpotMaskWord(mark.selected, mark.backgroundLevel));
                glDisable(GL_CULL_FACE);
                view3d_gl::Replay(BuildSpotColumns(mask, sampling_, image.width, image.height,
                                                   [this](int r, int c) { return GreyAt(r, c); }, normals_));
                glEnable(GL_CULL_FACE);
                glDisable(GL_CULL_FACE);
                // Blending and disabled culling are left on deliberately past the end of this
                // list, since the relief replayed next needs them. The label list switches both
                // back.
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
        }
        glEndList();
    }
    glCallList(kSpotList);
}

void View3DWindow::BuildLabelList()
{
    if (glIsList(kLabelList) == GL_FALSE) {
        glNewList(kLabelList, GL_COMPILE);
        // Undoes what the transparent spot list left on, and makes glColor drive ambient and
        // diffuse again, because Render may have limited it to ambient for the relief.
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        if (gel_ != nullptr && canvas_ != nullptr && canvas_->HasGlyphs() && !sampling_.IsEmpty()) {
            // The added blank leaves a small gap between the end of the name and the edge it is
            // aligned to.
            const std::string text = gel_->GetName() + " ";
            // Measured with the outlines drawn (16 "pixels" to the em, as the
            // 0.00625 below expects), so that the name ends at the edge.
            const double tw = Glyphs().TextWidth(text) * 16.0;
            // The factor 0.00625 times 16 gives the 0.1 used as text scale below. A name 5 em wide
            // has tw = 80, and 80 * 0.00625 = 0.5 is the distance it is moved left from the edge,
            // the same as its drawn width.
            const float s = sampling_.xyScale;
            glPushMatrix();
            glTranslatef(static_cast<float>(sampling_.columns + 1) * s - static_cast<float>(tw) * 0.00625f,
                         -static_cast<float>(sampling_.rows + 1) * s, 0.025f);
            glRotatef(90, 1, 0, 0);
            // After the turn the local z axis points along negative y, so this moves the text 0.01
            // outward from the plane it was placed on.
            glTranslatef(0, 0, 0.01f);
            glScalef(0.1f, 0.1f, 0.1f);
            glColor3f(0, 0, 0.2f);
            view3d_gl::DrawText(text.c_str(), kGlyphListBase);
            glFrontFace(GL_CCW);
            glPopMatrix();
        }
        // Matches the glPushMatrix of the spot list, and so also takes back the shift to the base
        // level. It must stay outside the condition above, or the stack would grow with every
        // frame that has no name to draw.
        glPopMatrix();
        glDisable(GL_NORMALIZE);
        glEndList();
    }
    glCallList(kLabelList);
}

// Render calls this once the projection and rotation of the frame are loaded, and before the spot
// list shifts the matrix. The result selects which relief list is drawn.
int View3DWindow::TraversalOrder()
{
    float depths[4];
    view3d_gl::ProbeDepths(depths);
    return TraversalOrderFromDepths(depths);
}

void View3DWindow::Render()
{
    if (canvas_ == nullptr)
        return;
    const wxSize size = canvas_->GetClientSize();
    const int w = size.x;
    const int h = size.y;
    if (w <= 0 || h <= 0)
        return;
    trackball_.SetWindowSize(static_cast<float>(w), static_cast<float>(h));
    const float f = static_cast<float>(factor_);
    // An empty sampling has no rows or columns; at least 1 keeps the frustum's divisor from
    // becoming zero.
    const int rows = std::max(sampling_.rows, 1);
    const int columns = std::max(sampling_.columns, 1);
    float sx = 1.0f;
    float sy = 1.0f;
    int k = columns;
    if (w > h) {
        sx = static_cast<float>(w) / static_cast<float>(h);
        k = rows;
    } else {
        sy = static_cast<float>(h) / static_cast<float>(w);
    }
    // Must be settled before any list is built, as the spot and relief builders compile it into
    // their lists. Average gels are drawn opaque whatever the option says.
    transparent_ = gel_ != nullptr && host_.IsChecked(View3DHost::kTransparent3D) && !gel_->IsAverageGel();
    if (Lighting()) {
        // Ambient and diffuse add up to 1. At factor 0 the light is all ambient, so the flat
        // picture shows its colours unshaded; at 1 both are 0.5 and slopes become visible.
        const GLfloat ambient[] = {1 - f / 2, 1 - f / 2, 1 - f / 2, 1};
        const GLfloat diffuse[] = {f / 2, f / 2, f / 2, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // For a window of 800 by 400, sx is 2 and k equals rows, so o is 4 at factor 0. The view then
    // spans 2 by 1 to either side of the centre at distance 4, where the relief stands. At factor
    // 1, o is 3 and the span grows by a third, leaving room for the tilted relief.
    const float o = (4 - f) * static_cast<float>(rows) / static_cast<float>(k);
    glFrustum(-sx / o, sx / o, -sy / o, sy / o, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (gel_ != nullptr) {
        glTranslatef(0, 0, -4);
        const UnitQuaternion& rotation = trackball_.GetRotation();
        if (f >= 1.0f) {
            glMultMatrixf(rotation.ToMatrix().Data());
        } else {
            // A rotation by zero has no axis, so the x axis stands in. Scaling the angle tilts the
            // picture gradually: a turn of pi/4 is pi/8 at factor 0.5.
            const Vector3 axis = Vector3::OrDefault({rotation.x, rotation.y, rotation.z}, {1, 0, 0});
            glMultMatrixf(UnitQuaternion(rotation.Angle() * f, axis).ToMatrix().Data());
            // Scaling z alone changes the length of normals, so they must be normalised for the
            // lighting. The lower bound on the scale keeps the matrix invertible at factor 0.
            glEnable(GL_NORMALIZE);
            // Flat at 0: the relief rises with the factor.
            glScalef(1, 1, std::max(f, 1e-4f));
        }
        glTranslatef(0, 0, zOffset_);
        int order = 1;
        // An opaque relief gets its spots first, before the material setup meant for the surface.
        // A transparent one needs the material and the traversal order first, and its spots must
        // still precede the surface that is blended over them.
        if (!transparent_) {
            glEnable(GL_NORMALIZE);
            BuildSpotList();
        }
        if (Lighting()) {
            glDisable(GL_LIGHTING);
            // For a grey display the colour feeds the ambient part only, and the diffuse part
            // stays white, so shading shows in dark areas too. In colour or transparent display
            // both parts follow glColor; lit alpha comes from the diffuse material, so blending
            // needs that.
            if (gel_->ColourDisplay() || transparent_) {
                glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            } else {
                // Tracking first: changing what the colour tracks copies the
                // current colour into the newly tracked material.
                glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
                const GLfloat white[] = {1, 1, 1, 128.0f / 255.0f};
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
            }
            glEnable(GL_LIGHTING);
        }
        if (transparent_) {
            order = TraversalOrder();
            BuildSpotList();
        }
        if (hasRelief_)
            BuildSurfaceList(order);
        else
            glTranslatef(0, 0, -0.125f);
        BuildLabelList();

        // The pointer cone over the cross hair.
        if (markX_ >= 0 && markY_ >= 0 && hasRelief_) {
            // Converts window pixels to relief samples, then to image pixels. With 200 columns, a
            // step of 2, x = 100 and a window 400 wide, a mark at 100 gives u = 50 and image
            // column 50 * 2 + 100 = 200.
            const double u = static_cast<double>(sampling_.columns) * markX_ / w;
            const double v = static_cast<double>(sampling_.rows) * markY_ / h;
            const int row = static_cast<int>(v * sampling_.step + sampling_.y);
            const int column = static_cast<int>(u * sampling_.step + sampling_.x);
            GelImageLock lock(*gel_);
            const Image16& image = gel_->GetDisplayImage();
            if (lock.Ok() && !gel_->HasLoadError() && row >= 0 && column >= 0 && row < image.height &&
                column < image.width) {
                glPushMatrix();
                const Vector3 centre = ReliefCentring(sampling_);
                glTranslatef(centre.x, centre.y, 0);
                glTranslatef(sampling_.xyScale * static_cast<float>(u), -sampling_.xyScale * static_cast<float>(v),
                             sampling_.Height(GreyAt(row, column)));
                glCallList(kConeList);
                glPopMatrix();
            }
        }
    }

    // The background comes last and under a fresh matrix: it neither turns with the relief nor is
    // lit, and the depth test lets it fill only what the relief left free.
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    glScalef(4 * sx, 4 * sy, 8);
    glCallList(kBackgroundList);
}

bool View3DWindow::CopyToBitmap(wxBitmap& bitmap)
{
    if (canvas_ == nullptr)
        return false;
    const wxSize size = canvas_->GetClientSize();
    if (size.x / 4 * 4 <= 0 || size.y <= 0)
        return false;
    // Set only during this call, so ReadBackSnapshot returns at once for ordinary paints and does
    // not keep a pointer to the caller's bitmap.
    snapshot_ = &bitmap;
    snapshotTaken_ = false;
    if (canvas_->MakeCurrent()) {
        // Drawn again into the back buffer, the one that can be read.
        Render();
        // Has to come before SwapBuffers, after which the content of the back buffer is undefined.
        ReadBackSnapshot();
        canvas_->SwapBuffers();
    }
    snapshot_ = nullptr;
    return snapshotTaken_ && bitmap.IsOk();
}

void View3DWindow::ReadBackSnapshot()
{
    if (snapshot_ == nullptr || canvas_ == nullptr)
        return;
    const wxSize size = canvas_->GetClientSize();
    // A width of 642 is read as 640; widths below 4 become 0 and give no picture.
    const int w = size.x / 4 * 4;
    const int h = size.y;
    if (w <= 0 || h <= 0)
        return;
    glFinish();
    glReadBuffer(GL_BACK);
    // wxImage expects rows of exactly w * 3 bytes, without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Allocated with malloc because wxImage releases the buffer with free.
    auto* data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(w) * h * 3));
    if (data == nullptr)
        return;
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, data);
    wxImage image(w, h, data, false);  // the image frees the buffer
    // OpenGL rows run bottom up.
    *snapshot_ = wxBitmap(image.Mirror(false));
    snapshotTaken_ = true;
}

bool View3DWindow::AnimateStep()
{
    if (!raising_ && !lowering_)
        return false;
    // Animated, the way from 0 to 1 takes ten steps; otherwise a single step finishes it.
    const double step = host_.IsChecked(View3DHost::kAnimate3D) && host_.MayAnimate3D() ? 0.1 : 1.0;
    if (lowering_) {
        factor_ -= step;
        // Repeated steps of 0.1 do not land exactly: ten of them add up to slightly less than 1,
        // and going down leaves a tiny remainder above 0. The tolerance ends the run on time, and
        // the factor is then set to the exact end value.
        if (factor_ <= 1e-9) {
            lowering_ = false;
            factor_ = 0.0;
            if (wxWindow* parent = GetParent()) {
                wxCommandEvent closed(wxEVT_MENU, View3DHost::k3DClosed);
                closed.SetEventObject(this);
                // Posted, not called directly, so the parent handles it after this step has
                // returned and may then close the window.
                wxPostEvent(parent->GetEventHandler(), closed);
            }
        }
    } else {
        factor_ += step;
        if (factor_ >= 1.0 - 1e-9) {
            raising_ = false;
            factor_ = 1.0;
        }
    }
    Refresh();
    return true;
}

void View3DWindow::OnPaint(wxPaintEvent& event)
{
    if (canvas_ == nullptr) {
        // A paint event must be answered with a wxPaintDC even though nothing is drawn, or some
        // platforms keep sending it. The new canvas asks for its own first paint.
        wxPaintDC dc(this);
        CreateCanvas();
    }
    event.Skip();
}

void View3DWindow::OnSize(wxSizeEvent& event)
{
    if (canvas_ != nullptr)
        canvas_->SetSize(GetClientSize());
    event.Skip();
}

void View3DWindow::OnIdle(wxIdleEvent& event)
{
    // Without asking for more idle events the animation would stall until some other event
    // arrived.
    if (AnimateStep())
        event.RequestMore();
    event.Skip();
}

void View3DWindow::OnToggleLighting(wxCommandEvent& /*event*/)
{
    Lighting() = !Lighting();
    Refresh();
}

void View3DWindow::HandleMouse(wxMouseEvent& event)
{
    const int x = event.GetX();
    const int y = event.GetY();
    if (event.ButtonDown()) {
        // Start values are stored at the press, and pan and z offset are computed from them on
        // each move, so rounding does not build up during a drag.
        trackball_.BeginDrag(static_cast<float>(x), static_cast<float>(y));
        pressPoint_ = wxPoint(x, y);
        pressCentreX_ = host_.GetViewSet().GetCentreX();
        pressCentreY_ = host_.GetViewSet().GetCentreY();
        pressZOffset_ = zOffset_;
        // With the mouse captured, the drag goes on and its release arrives even outside the
        // canvas.
        if (canvas_ != nullptr && !canvas_->HasCapture())
            canvas_->CaptureMouse();
        if (event.LeftDown())
            host_.ShowStatus(event);
        return;
    }
    if (event.ButtonUp()) {
        trackball_.EndDrag(static_cast<float>(x), static_cast<float>(y));
        // Ctrl with the left button changes the exaggeration on release only; the drag itself does
        // nothing. Releasing 100 pixels above the press doubles it, 100 below halves it.
        if (event.ControlDown() && event.GetButton() == wxMOUSE_BTN_LEFT) {
            host_.ScaleExaggeration(static_cast<float>(std::pow(2.0, (pressPoint_.y - y) * 0.01)));
            if (GelViewHost* viewHost = host_.GetGelViewHost())
                viewHost->ShowExaggeration();
        }
        if (canvas_ != nullptr && canvas_->HasCapture())
            canvas_->ReleaseMouse();
        return;
    }
    if (event.Dragging()) {
        if (!event.ControlDown()) {
            if (event.RightIsDown()) {
                // The centre moves against the pointer, so the picture follows the hand: a press
                // at x = 200 dragged to 230 moves a centre of 500 to 470.
                host_.GetViewSet().SetView(-1, pressCentreX_ + pressPoint_.x - x, pressCentreY_ + pressPoint_.y - y,
                                           true);
            } else {
                trackball_.Drag(static_cast<float>(x), static_cast<float>(y));
                const UnitQuaternion& q = trackball_.GetRotation();
                // When views are synchronised the rotation is handed to the host, and this window
                // does not ask for its own repaint here.
                if (host_.IsChecked(View3DHost::kSynchronize3D))
                    host_.Set3DRotation(q.x, q.y, q.z, q.w);
                else
                    Refresh();
            }
        } else if (event.RightIsDown()) {
            // Scaled with the exaggeration: at an exaggeration of 1, 100 pixels upward raise the
            // relief by 0.2.
            zOffset_ = pressZOffset_ + host_.GetExaggeration() * static_cast<float>(pressPoint_.y - y) * 0.002f;
            Refresh();
        }
        return;
    }
    if (event.Moving() && host_.IsPointerTracking()) {
        const int cx = std::max(x - 1, 0);
        const int cy = std::max(y - 1, 0);
        host_.GetViewSet().ShowCrossHairAt(cx, cy);
        const wxPoint image = host_.ClientToImage(wxPoint(cx, cy));
        GelViewHost* viewHost = host_.GetGelViewHost();
        if (gel_ != nullptr && viewHost != nullptr) {
            Calibration& calibration = gel_->Info().GetCalibration();
            namespace ce = calibration_editing;
            viewHost->SetStatusText(wxString::Format(
                "%s %s: %f, %s: %f", wxString::FromUTF8(gel_->GetFileName()), ce::AxisLabel(calibration, true),
                ce::AxisValueAt(calibration, true, static_cast<float>(image.x)), ce::AxisLabel(calibration, false),
                ce::AxisValueAt(calibration, false, static_cast<float>(image.y))));
        }
    }
}
