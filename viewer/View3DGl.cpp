/*
 * Issues the fixed-function OpenGL calls for meshes, extruded lettering, the backdrop and the
 * pointer cone, and measures depths through feedback mode. Lettering takes two steps:
 * BuildGlyphLists compiles one display list per character, using the GLU tessellator for the
 * faces, and DrawText later calls those lists by character code. The tessellator callbacks share
 * one static store of vertices, which TessellateFace empties after each face.
 */
#include "viewer/View3DGl.h"

#include "viewer/GlyphOutlines.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

namespace {

GLenum Mode(Mesh3D::Kind kind)
{
    switch (kind) {
    case Mesh3D::Kind::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case Mesh3D::Kind::LineStrip:
        return GL_LINE_STRIP;
    case Mesh3D::Kind::Lines:
        return GL_LINES;
    case Mesh3D::Kind::Quads:
        return GL_QUADS;
    case Mesh3D::Kind::QuadStrip:
        return GL_QUAD_STRIP;
    }
    return GL_POINTS;
}

// Vertices the tessellator makes where contours cross; kept until the
// polygon ends.
std::deque<std::array<GLdouble, 3>>& CombinedVertices()
{
    // A deque, because push_back leaves its existing elements in place; the tessellator holds
    // pointers to them while later ones are added.
    static std::deque<std::array<GLdouble, 3>> vertices;
    return vertices;
}

void GLAPIENTRY TessBegin(GLenum type)
{
    glBegin(type);
}

void GLAPIENTRY TessVertex(void* data)
{
    glVertex3dv(static_cast<const GLdouble*>(data));
}

void GLAPIENTRY TessEnd()
{
    glEnd();
}

void GLAPIENTRY TessCombine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** out)
{
    CombinedVertices().push_back({coords[0], coords[1], coords[2]});
    *out = CombinedVertices().back().data();
}

void TessellateFace(GLUtesselator* tess, const GlyphOutlines::Glyph& glyph, double z, bool back)
{
    // Filled completely before the tessellator sees it: gluTessVertex keeps the pointers it is
    // given until the polygon ends, so the vectors must not grow in between.
    std::vector<std::vector<std::array<GLdouble, 3>>> contours;
    for (const auto& contour : glyph.contours) {
        contours.emplace_back();
        for (const auto& p : contour)
            contours.back().push_back({p.x, p.y, z});
    }
    glNormal3d(0, 0, back ? -1 : 1);
    // The back face is seen from behind: its triangles turn the other way.
    glFrontFace(back ? GL_CW : GL_CCW);
    // The same normal serves both faces, so their triangles come out with the same winding and
    // only glFrontFace tells them apart.
    gluTessNormal(tess, 0, 0, 1);
    gluTessBeginPolygon(tess, nullptr);
    for (auto& contour : contours) {
        gluTessBeginContour(tess);
        for (auto& p : contour)
            gluTessVertex(tess, p.data(), p.data());
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    glFrontFace(GL_CCW);
    CombinedVertices().clear();
}

}  // namespace

namespace view3d_gl {

void Replay(const Mesh3D& mesh)
{
    for (const Mesh3D::Primitive& p : mesh.primitives) {
        glBegin(Mode(p.kind));
        // The range first to first + count must lie within mesh.vertices; it isn't checked here.
        for (int k = p.first; k < p.first + p.count; ++k) {
            const Mesh3D::Vertex& v = mesh.vertices[static_cast<std::size_t>(k)];
            glNormal3f(v.normal.x, v.normal.y, v.normal.z);
            glColor4ubv(v.rgba);
            glVertex3f(v.position.x, v.position.y, v.position.z);
        }
        glEnd();
    }
}

bool BuildGlyphLists(const GlyphOutlines& outlines, int base, float depth)
{
    if (!outlines.IsLoaded())
        return false;
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(GLAPIENTRY*)()>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<void(GLAPIENTRY*)()>(&TessCombine));
    // Under the nonzero rule an inner contour wound against the outer one leaves a hole, while
    // overlapping contours wound alike stay filled.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    for (int i = 0; i < GlyphOutlines::kCount; ++i) {
        const int character = GlyphOutlines::kFirst + i;
        const GlyphOutlines::Glyph& glyph = outlines.Get(character);
        // With base 1000, 'A' (65) becomes list 1065, the one DrawText reaches by adding the byte
        // 65 to the same base.
        glNewList(static_cast<GLuint>(base + character), GL_COMPILE);
        // A glyph without contours, such as a blank, still gets a list that holds just the
        // advance.
        if (!glyph.contours.empty()) {
            TessellateFace(tess, glyph, 0.0, false);
            TessellateFace(tess, glyph, -depth, true);
            for (const auto& contour : glyph.contours) {
                if (contour.size() < 2)
                    continue;
                glBegin(GL_QUAD_STRIP);
                // Runs one step past the last point to close the side wall: four points give five
                // vertex pairs and so four quads, with k = 4 wrapping to point 0.
                for (std::size_t k = 0; k <= contour.size(); ++k) {
                    const auto& p = contour[k % contour.size()];
                    const auto& q = contour[(k + 1) % contour.size()];
                    // The edge from p to q turned a quarter clockwise: an edge along (1, 0) gives
                    // (0, -1), which points outwards on a counter-clockwise contour.
                    glNormal3d(q.y - p.y, p.x - q.x, 0);
                    glVertex3d(p.x, p.y, 0);
                    glVertex3d(p.x, p.y, -depth);
                }
                glEnd();
            }
        }
        glTranslated(glyph.advance, 0, 0);
        glEndList();
    }
    gluDeleteTess(tess);
    return true;
}

void DrawBackground()
{
    glBegin(GL_QUADS);
    glColor3f(0, 0, 1);
    glVertex3f(1, 1, -1);
    glVertex3f(-1, 1, -1);
    glColor3f(0, 0, 0);
    glVertex3f(-1, -1, -1);
    glVertex3f(1, -1, -1);
    glEnd();
}

void DrawCone()
{
    GLUquadric* quadric = gluNewQuadric();
    if (quadric == nullptr)
        return;
    gluQuadricNormals(quadric, GLU_SMOOTH);
    glColor3f(0, 1, 0);
    gluCylinder(quadric, 0.0, 0.07, 0.3, 15, 5);
    // Moves to the wide end to close it with the disk. The translation stays in the current matrix
    // after the return, so a caller that needs the old matrix must save it.
    glTranslatef(0, 0, 0.3f);
    gluDisk(quadric, 0.0, 0.07, 15, 5);
    gluDeleteQuadric(quadric);
}

void DrawText(const char* text, int base)
{
    glListBase(static_cast<GLuint>(base));
    // Each list ends with its advance, so the matrix is left behind the last letter. Bytes without
    // a list are ignored by OpenGL and take no space.
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

void ProbeDepths(float depths[4])
{
    GLfloat buffer[100] = {};
    // The buffer has to be set before feedback mode is entered. Four points need at most 24
    // values: two for each marker and four for each point.
    glFeedbackBuffer(100, GL_3D, buffer);
    glRenderMode(GL_FEEDBACK);
    const float points[4][2] = {{-0.01f, 0.01f}, {0.01f, 0.01f}, {-0.01f, -0.01f}, {0.01f, -0.01f}};
    for (int i = 0; i < 4; ++i) {
        // One pass-through token per point tells which points survived.
        glPassThrough(static_cast<GLfloat>(i));
        glBegin(GL_POINTS);
        glVertex3f(points[i][0], points[i][1], 0);
        glEnd();
    }
    // Leaving feedback mode returns the number of values written, or a negative number on
    // overflow; then the loop below doesn't run and all depths stay -1.
    const GLint count = glRenderMode(GL_RENDER);
    for (int i = 0; i < 4; ++i)
        depths[i] = -1.0f;
    int current = -1;
    for (GLint k = 0; k < count;) {
        const auto token = static_cast<GLint>(buffer[k]);
        if (token == GL_PASS_THROUGH_TOKEN && k + 1 < count) {
            current = static_cast<int>(buffer[k + 1]);
            k += 2;
        } else if (token == GL_POINT_TOKEN && k + 3 < count) {
            // A point record is the token, x, y and z, so the depth is at k + 3. A clipped point
            // leaves only its marker: if point 1 is clipped, marker 2 follows marker 1 directly
            // and depths[1] stays -1.
            if (current >= 0 && current < 4)
                depths[current] = buffer[k + 3];
            k += 4;
        } else {
            break;
        }
    }
}

}  // namespace view3d_gl
