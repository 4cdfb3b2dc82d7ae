#pragma once

#include "viewer/ReliefGeometry.h"

class GlyphOutlines;

// OpenGL helpers of the 3-D view; each needs the context current.
namespace view3d_gl {

// Sends the mesh's primitives with their normals and colours.
void Replay(const Mesh3D& mesh);
// The glyph lists base + 32 .. base + 158 from the outlines: a front face at
// z = 0, a back face at z = -depth and the sides between, each list ending
// with a move by the glyph's advance (as lettering by list base expects).
// False when the outlines are not loaded (no lists are made).
bool BuildGlyphLists(const GlyphOutlines& outlines, int base, float depth);
// The background quad (list content): blue at the top, black below.
void DrawBackground();
// The pointer cone: tip at the origin, 0.3 high, radius 0.07, closed.
void DrawCone();
// Draws text with the glyph lists at the given base.
void DrawText(const char* text, int base);
// The window depths of the four probe points through the current
// transformation (-1 for a point that was clipped away).
void ProbeDepths(float depths[4]);

}  // namespace view3d_gl
