// The gel view's overlays: what PaintOverlays draws over the gel image, in
// order: mesh grid, spots (with estimated positions and superspot letters),
// match vectors, crop polygon, calibration points, reference markers and
// labels.
#include "viewer/GelView.h"
#include "gui/Palette.h"

#include "gui/settings/MarkerSlider.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "viewer/DcDrawing.h"
#include "viewer/GelViewDrawing.h"
#include "viewer/GelViewLabelLayout.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/SpotLabelStyle.h"

#include "core/analysisset/AnalysisSet.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/match/PairMatch.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "model/results/AnalysisSetList.h"

#include <cmath>

#include <wx/dc.h>
#include <wx/graphics.h>

namespace {

namespace checks = gel_view_checks;

// Halves go up on both sides of zero, so -2.5 gives -2 and 2.5 gives 3. A bare cast would truncate
// towards zero and shift coordinates left of or above the origin by a pixel against the rest.
int Round(double value) { return static_cast<int>(std::floor(value + 0.5)); }

wxColour ToWx(const RgbColour& colour) { return {colour.red, colour.green, colour.blue}; }

// The pens that never change, made once for the program.
const wxPen& SelectionPen(int width)
{
    // Function-local statics are built on the first call, when painting has begun and the GUI
    // library is running, not at program load.
    static const wxPen thin(wxColour(255, 0, 0), 1);
    static const wxPen wide(wxColour(255, 0, 0), 3);
    // A width other than 3 gets the thin pen.
    return width == 3 ? wide : thin;
}

}  // namespace

// Works on the copies in checks_ that PaintOverlays takes at the start of a paint, so the answer
// stays the same for a spot drawn twice in one paint.
bool GelView::IsHighlighted(const Spot& spot) const
{
    // A highlighted superspot settles the matter alone; the highlighted spot below is then not
    // looked at. The first test also catches the temporary spots PaintSpots builds for estimated
    // positions, which carry the superspot but are not the gel's own spot.
    if (SuperSpot* superSpot = checks_.highlightedSuperSpot)
        return spot.GetSuperSpot() == superSpot || superSpot->GetSpotOnGel(gel_) == &spot;
    const Spot* highlighted = checks_.highlightedSpot;
    if (highlighted == &spot)
        return true;
    // Id 0 counts as no superspot. Without that test, highlighting an unmatched spot would light
    // up the others whose id is 0 as well.
    const int32_t id = checks_.highlightedSuperSpotId;
    return highlighted != nullptr && id != 0 && spot.GetSuperSpotId() == id;
}

void GelView::PaintOverlays(wxDC& dc, int originX, int originY, double zoom, int width, int height)
{
    // On this early return drawn_, labelRegion_ and checks_ keep what the last complete paint left
    // in them.
    if (gel_ == nullptr || !IsShown() || zoom <= 0)
        return;
    if (GetFont().IsOk() && GetFont() != *wxNORMAL_FONT)
        dc.SetFont(GetFont());
    // Marks of whole pixels, as the overlays are specified; without
    // antialiasing cairo also draws them several times faster.
    wxGraphicsContext* context = dc.GetGraphicsContext();
    // The default value is a mere filler: without a context the mode is neither changed here nor
    // put back at the end.
    const wxAntialiasMode antialias = context != nullptr ? context->GetAntialiasMode() : wxANTIALIAS_DEFAULT;
    if (context != nullptr)
        context->SetAntialiasMode(wxANTIALIAS_NONE);
    // The display options, read once for this paint.
    checks_.onlyActive = gelViewSet_.ShowOnlyActiveSpots();
    checks_.showSpots = gelViewSet_.ShowSpots();
    checks_.outlines = gelViewSet_.ShowSpotOutlines();
    checks_.pointSelected = gelViewSet_.IsPointSelectedSpotsOn();
    checks_.highlightPicked = gelViewSet_.IsChecked(checks::kHighlightPickedSpots);
    checks_.unmarked = gelViewSet_.GetShowUnmarkedSpots();
    // These three are consulted together by IsHighlighted, so they have to be set before
    // PaintSpots runs.
    checks_.highlightedSuperSpot = gelViewSet_.GetHighlightedSuperSpot(comparison_);
    checks_.highlightedSpot = gelViewSet_.GetHighlightedSpot();
    checks_.highlightedSuperSpotId = gelViewSet_.GetHighlightedSuperSpotId();
    PaintGrid(dc, originX, originY, zoom);
    // PaintSpots must come before PaintVectors and PaintLabels: it fills drawn_, which decides
    // which arrows appear, and selectedCount_, which decides which spots get labels. With no spots
    // drawn_ is emptied, so no flag from an earlier paint can let an arrow through.
    if (spotList_ != nullptr && spotList_->GetCount() > 0)
        PaintSpots(dc, originX, originY, zoom, width, height);
    else
        drawn_.clear();
    PaintVectors(dc, originX, originY, zoom);
    PaintCropPolygon(dc, originX, originY, zoom);
    PaintCalibrationPoints(dc, originX, originY, zoom);
    PaintWizardMarkers(dc, originX, originY, zoom, width, height);
    PaintReferenceMarkers(dc, originX, originY, zoom);
    dc.SetPen(*wxRED_PEN);
    // Cleared even when labels are off, so the region of labels from an earlier paint does not
    // linger.
    labelRegion_.Clear();
    // The spot test is the same as the one for PaintSpots above, so selectedCount_ is fresh
    // whenever labels are painted.
    if (gelViewSet_.GetSpotIdMode() != 0 && spotList_ != nullptr && spotList_->GetCount() > 0)
        PaintLabels(dc, originX, originY, zoom, width, height);
    if (context != nullptr)
        context->SetAntialiasMode(antialias);
}

// Draws the same mesh in the views of both gels of the pair: the regular grid on the first gel,
// and on the other the positions that its nodes are mapped to.
void GelView::PaintGrid(wxDC& dc, int originX, int originY, double zoom)
{
    PairMatch* match = GetPairMatch();
    if (match == nullptr || !gelViewSet_.IsChecked(checks::kShowGrids))
        return;
    // The meshes are brought up to date before the reference is taken and tested for emptiness.
    match->EnsureMeshes();
    const TransformMesh& mesh = match->ForwardMesh();
    if (mesh.IsEmpty())
        return;
    const bool gel1 = match->Gel1() == gel_;
    dc.SetPen(*wxGREEN_PEN);
    // Gives zoomed image coordinates without the scroll origin, which DrawLines subtracts as its
    // offset. At zoom 2 and originX 30, a node at x 50 becomes 100 here and lands on pixel 70.
    const auto point = [&](int row, int column) {
        const MeshNode& node = mesh.At(row, column);
        const double x = gel1 ? node.gridX : node.mappedX;
        const double y = gel1 ? node.gridY : node.mappedY;
        return wxPoint(Round(zoom * x), Round(zoom * y));
    };
    std::vector<wxPoint> line;
    for (int row = 0; row < mesh.rows; ++row) {
        line.clear();
        for (int column = 0; column < mesh.columns; ++column)
            line.push_back(point(row, column));
        dc.DrawLines(static_cast<int>(line.size()), line.data(), -originX, -originY);
    }
    // Second pass over the same nodes, joining them down the columns to complete the net.
    for (int column = 0; column < mesh.columns; ++column) {
        line.clear();
        for (int row = 0; row < mesh.rows; ++row)
            line.push_back(point(row, column));
        dc.DrawLines(static_cast<int>(line.size()), line.data(), -originX, -originY);
    }
}

// Leaves the base pen and a transparent brush in the dc for the whole loop. PaintSpot relies on
// finding them there and puts them back whenever it changes them.
void GelView::PaintSpots(wxDC& dc, int originX, int originY, double zoom, int width, int height)
{
    AnalysisSetList* sets =
        comparison_ != nullptr ? dynamic_cast<AnalysisSetList*>(comparison_->GetAnalysisGroups()) : nullptr;
    // Set colours need at least one group and a coloured set that is shown; otherwise spots keep
    // their ordinary pens.
    const bool setColours = sets != nullptr && sets->GroupCount() > 0 && sets->HasShownColouredSet();
    const bool onlyActive = checks_.onlyActive;
    static const wxPen activePen(ToWx(BaseSpotPenColour(true)), 1);
    static const wxPen allPen(ToWx(BaseSpotPenColour(false)), 1);
    dc.SetPen(onlyActive ? activePen : allPen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetTextForeground(*wxBLACK);
    // Must be known before the first PaintSpot call, which compares it with the limit for
    // pointers. PaintLabels uses it later in the same paint.
    selectedCount_ = spotList_->CountSelected() + (comparison_ != nullptr ? comparison_->CountSelectedSuperSpots() : 0);

    const std::span<Spot> spots = spotList_->Spots();
    // One flag per spot, at the spot's index in the list, set back to 0 for this paint. MarkDrawn
    // raises them.
    drawn_.assign(spots.size(), 0);
    Spot* highlighted = nullptr;
    // Outlines drawn in the base pen go into one path that is stroked once,
    // at about two thirds of the cost of one call per outline (circles gain
    // nothing so).
    wxGraphicsContext* context = checks_.outlines ? dc.GetGraphicsContext() : nullptr;
    wxGraphicsPath batch;
    if (context != nullptr)
        batch = context->CreatePath();
    for (std::size_t i = 0; i < spots.size(); ++i) {
        Spot& spot = spots[i];
        // PaintLabels applies the same filter, so the two have to be changed together or labels
        // will appear for spots that are not drawn.
        if (!PassesSpotFilter(spot, onlyActive) || !(spot.shown || checks_.unmarked))
            continue;
        // True comes back just for a highlighted spot within the view. If several qualify, the
        // last in list order is kept.
        if (PaintSpot(dc, spot, originX, originY, zoom, width, height, setColours,
                      context != nullptr ? &batch : nullptr))
            highlighted = &spot;
    }
    if (context != nullptr) {
        // PaintSpot has restored the base pen by now, so the dc's pen is the right one for the
        // collected outlines. They are stroked after the loop and thus lie over the spots that
        // were drawn one by one.
        context->SetPen(dc.GetPen());
        context->StrokePath(batch);
    }
    // Painted a second time so that neither its neighbours nor the batch cover it. No batch is
    // passed, so it is drawn at once.
    if (highlighted != nullptr)
        PaintSpot(dc, *highlighted, originX, originY, zoom, width, height, setColours);

    // Estimated positions are drawn only while the comparison has no analysis groups.
    if (comparison_ != nullptr && (sets == nullptr || sets->GroupCount() == 0)) {
        const bool selectable =
            gel_->GetExperiment() != nullptr && gel_->GetExperiment()->GetWorkflow().IsAtOrPastStep(104);
        for (int i = 0; i < comparison_->GetSuperSpotCount(); ++i) {
            SuperSpot* superSpot = comparison_->GetSuperSpot(i);
            float x = 0;
            float y = 0;
            if (superSpot == nullptr || !superSpot->GetEstimatedPosition(gel_, x, y))
                continue;
            if (onlyActive && !superSpot->IsActive())
                continue;
            // A throwaway spot lets PaintSpot do the drawing. The kNoIntensity flag gives it a
            // cross instead of a circle and keeps PaintSpot from asking for an outline. MarkDrawn
            // ignores it, because its address lies outside the spot list.
            Spot estimated;
            estimated.x = x;
            estimated.y = y;
            estimated.r = 10;
            estimated.flags = Spot::kNoIntensity;
            estimated.active = true;
            estimated.SetSuperSpot(superSpot);
            estimated.selected = selectable && ComparedSuperSpot(*superSpot, *comparison_).AreAllSpotsSelected();
            PaintSpot(dc, estimated, originX, originY, zoom, width, height, false);
        }
    }

    if (comparison_ != nullptr && gelViewSet_.IsChecked(checks::kShowSimpleIds)) {
        for (int i = 0; i < comparison_->GetSuperSpotCount(); ++i) {
            SuperSpot* superSpot = comparison_->GetSuperSpot(i);
            Spot* spot = superSpot != nullptr ? superSpot->GetSpotOnGel(gel_) : nullptr;
            // A superspot with fewer than two spots has no partner to compare with, so it gets no
            // letter.
            if (spot == nullptr || superSpot->CountSpots(false) < 2)
                continue;
            const SpotOnScreen s = LocateSpotOnScreen(*spot, zoom, originX, originY, width, height);
            if (!s.visible)
                continue;
            const wxString letter(SimpleIdLetter(superSpot->DatabaseId()));
            const wxSize extent = dc.GetTextExtent(letter);
            // Centres the text on the spot: a letter 8 pixels wide on a spot at x 100 starts at
            // 96.
            const int tx = s.x - extent.x / 2;
            const int ty = s.y - extent.y / 2;
            // A white copy one pixel up and to the left goes first, so the blue letter stays
            // readable on dark parts of the image.
            dc.SetTextForeground(*wxWHITE);
            dc.DrawText(letter, tx - 1, ty - 1);
            dc.SetTextForeground(*wxBLUE);
            dc.DrawText(letter, tx, ty);
        }
        dc.SetTextForeground(*wxBLACK);
    }
}

// Either adds the spot to the batch or draws it directly. A batched spot always returns false,
// since a highlighted one never qualifies for the batch. Pen and brush leave as they came.
bool GelView::PaintSpot(wxDC& dc, Spot& spot, int originX, int originY, double zoom, int width, int height,
                        bool setColours, wxGraphicsPath* batch)
{
    const SpotOnScreen s = LocateSpotOnScreen(spot, zoom, originX, originY, width, height);
    if (!s.visible)
        return false;
    const bool highlighted = IsHighlighted(spot);
    const wxPen savedPen = dc.GetPen();
    const wxBrush savedBrush = dc.GetBrush();
    const int x = s.x;
    const int y = s.y;
    const int r = s.r;

    SpotPenContext context;
    context.showOnlyActive = checks_.onlyActive;
    context.setColours = setColours;
    context.showUnmarkedSpots = checks_.unmarked;
    context.selected = spot.selected;
    context.highlighted = highlighted;
    const SpotPen pen = ChooseSpotPen(spot, context);

    // The tip sits on the circle at 45 degrees to the upper right, as 0.7071 is the sine and
    // cosine of that angle: with r 10 it is 7 pixels right of and 7 above the centre. Above the
    // limit no pointers are drawn at all. Pen and brush are put back at once, because the symbol
    // below may count on the base pen.
    if (spot.selected && checks_.pointSelected && selectedCount_ <= kMaximumPointedSpots) {
        static const wxPoint pointer[7] = {{0, 0}, {8, 0}, {6, -2}, {16, -12}, {12, -16}, {2, -6}, {0, -8}};
        const int px = x + static_cast<int>(0.7071 * r);
        const int py = y - static_cast<int>(0.7071 * r);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxGREEN_BRUSH);
        dc.DrawPolygon(7, pointer, px, py, wxODDEVEN_RULE);
        dc.SetPen(savedPen);
        dc.SetBrush(savedBrush);
    }
    // True when the spot would look exactly as the pen already in the dc draws it, so no pen has
    // to be set.
    const bool basePen = pen.colour == BaseSpotPenColour(context.showOnlyActive) && pen.width == 1 && !pen.dotted &&
                         !pen.setColours && !spot.selected && !highlighted;
    // The batch is one path with one pen, so it takes neither crosses nor picked spots that need
    // their ring, and nothing when spots are hidden.
    if (basePen && batch != nullptr && (spot.flags & Spot::kNoIntensity) == 0 && checks_.showSpots &&
        !((spot.flags & Spot::kPicked) != 0 && checks_.highlightPicked)) {
        SpotOutline& outline = spot.GetOutline();
        if (outline.Count() > 0) {
            // The inner 0.5 aims at the middle of the image pixel, the outer one at the middle of
            // the screen pixel, as path coordinates are real numbers. With p.x 10, zoom 2 and
            // originX 5 this gives 21 - 5 + 0.5 = 16.5.
            const auto at = [&](const OutlinePoint& p) {
                return wxPoint2DDouble(Round((p.x + 0.5) * zoom) - originX + 0.5, Round((p.y + 0.5) * zoom) - originY + 0.5);
            };
            batch->MoveToPoint(at(outline.points.front()));
            for (const OutlinePoint& p : outline.points)
                batch->AddLineToPoint(at(p));
            batch->CloseSubpath();
        } else {
            // Without outline points the spot falls back to its circle, given as a bounding box.
            batch->AddEllipse(x - r + 0.5, y - r + 0.5, 2 * r, 2 * r);
        }
        // The flag is raised although the path is stroked later; PaintVectors does not run until
        // then.
        MarkDrawn(spot);
        return false;
    }
    // Setting a pen or brush makes cairo build a new one: only when it
    // changes.
    bool changed = !basePen;
    if (!basePen) {
        // Red selection pens come from the shared pair, so a large selection does not build a pen
        // per spot.
        if (spot.selected && pen.colour == RgbColour{255, 0, 0})
            dc.SetPen(SelectionPen(pen.width));
        else
            dc.SetPen(wxPen(ToWx(pen.colour), pen.width, pen.dotted ? wxPENSTYLE_DOT : wxPENSTYLE_SOLID));
    }

    // Selected and highlighted spots are drawn even when spots are switched off, and by outline
    // even when outlines are off.
    const bool emphasised = spot.selected || highlighted;
    if (checks_.showSpots || emphasised) {
        SpotOutline* outline = (spot.flags & Spot::kNoIntensity) == 0 ? &spot.GetOutline() : nullptr;
        // Set colours win over the outline, since their sectors need the circle.
        const bool useOutline = (checks_.outlines || emphasised) && !pen.setColours &&
                                outline != nullptr && outline->Count() > 0;
        AnalysisSetList* sets =
            comparison_ != nullptr ? dynamic_cast<AnalysisSetList*>(comparison_->GetAnalysisGroups()) : nullptr;
        if (useOutline) {
            std::vector<wxPoint> points;
            points.reserve(outline->points.size());
            for (const OutlinePoint& p : outline->points)
                points.emplace_back(Round((p.x + 0.5) * zoom) - originX, Round((p.y + 0.5) * zoom) - originY);
            dc.DrawPolygon(static_cast<int>(points.size()), points.data());
        } else if ((spot.flags & Spot::kNoIntensity) != 0) {
            dc.DrawLine(x - r, y - r, x + r, y + r);
            dc.DrawLine(x - r, y + r, x + r, y - r);
        } else if (pen.setColours && sets != nullptr && !spot.setMarks.empty()) {
            // The circle is shared out equally among the sets that mark this spot.
            const std::size_t n = spot.setMarks.size();
            const bool filled = gelViewSet_.GetFilledSetColours();
            for (std::size_t i = 0; i < n; ++i) {
                AnalysisSet* set = sets->SetAt(spot.setMarks[i]);
                // A mark whose set cannot be found is black; a set without a colour of its own
                // gets the no-colour line colour.
                const wxColour colour =
                    set == nullptr ? *wxBLACK : set->HasColour() ? ToWx(set->Colour()) : NoColourLineColour();
                changed = true;
                // Filled sectors change the brush and keep the pen chosen above. Unfilled ones
                // take the set's colour as pen, except on an emphasised spot, which would
                // otherwise lose its selection or highlight colour.
                if (filled)
                    dc.SetBrush(wxBrush(colour));
                else if (!emphasised)
                    dc.SetPen(wxPen(colour, 1));
                if (n == 1) {
                    dc.DrawEllipse(x - r, y - r, 2 * r + 1, 2 * r + 1);
                } else {
                    // Angles run counter-clockwise from three o'clock, so the first sector starts
                    // at the top. With three sets the arcs are 90 to 210, 210 to 330 and 330 to
                    // 450 degrees.
                    const double start = 90.0 + i * 360.0 / n;
                    dc.DrawEllipticArc(x - r, y - r, 2 * r + 1, 2 * r + 1, start, start + 360.0 / n);
                }
            }
        } else {
            dc.DrawEllipse(x - r, y - r, 2 * r, 2 * r);
        }
    }
    // The ring is added around the symbol, 5 pixels outside its radius, and appears even when the
    // spots themselves are hidden.
    if ((spot.flags & Spot::kPicked) != 0 && checks_.highlightPicked) {
        changed = true;
        dc.SetPen(wxPen(wxColour(75, 175, 0), 2, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(x, y, r + 5);
    }
    // The next spot, and the stroke of the batch, depend on the base pen being back in place.
    if (changed) {
        dc.SetPen(savedPen);
        dc.SetBrush(savedBrush);
    }
    // Reached even if nothing was drawn because spots are hidden: the flag means that the spot
    // passed the filter and is in view, so match vectors remain visible without the spots.
    MarkDrawn(spot);
    return highlighted;
}

// Finds the index from the spot's address, so it works just for spots stored in the list itself.
// Copies and temporary spots are passed over without a mark.
void GelView::MarkDrawn(const Spot& spot)
{
    if (spot.gel != gel_ || spotList_ == nullptr)
        return;
    const std::span<Spot> spots = spotList_->LoadedSpots();
    if (&spot >= spots.data() && &spot < spots.data() + spots.size()) {
        const auto index = static_cast<std::size_t>(&spot - spots.data());
        if (index < drawn_.size())
            drawn_[index] = 1;
    }
}

// Draws arrows in the view of the pair's first gel only, from its spot to the place of the matched
// spot, and just for spots flagged in drawn_ during this paint.
void GelView::PaintVectors(wxDC& dc, int originX, int originY, double zoom)
{
    PairMatch* match = GetPairMatch();
    if (match == nullptr || !gelViewSet_.IsChecked(checks::kShowVectors) || match->Gel1() != gel_ ||
        spotList_ == nullptr)
        return;
    float dx = 0;
    float dy = 0;
    // Added to the matched spot's position, so the arrow shows what deviates from the common
    // shift. With a shift of (-10, 4), a match from (100, 100) to (112, 95) is drawn ending at
    // (102, 99).
    match->GetMedianShift(dx, dy);
    static const wxPen primaryPen(wxColour(0, 192, 0), 1);
    const bool hidePrimary = gelViewSet_.IsChecked(checks::kHidePrimaryVectors);
    const bool hideSecondary = gelViewSet_.IsChecked(checks::kHideSecondaryVectors);
    const bool hideHand = gelViewSet_.IsChecked(checks::kHideHandVectors);
    const std::span<Spot> spots = spotList_->LoadedSpots();
    const auto screen = [&](float x, float y) {
        return wxPoint(Round((x + 0.5) * zoom) - originX, Round((y + 0.5) * zoom) - originY);
    };
    for (const MatchVector& vector : match->Vectors()) {
        const Spot* own = vector.spot1;
        const Spot* other = vector.spot0;
        // The range test has to precede the subtraction below, because an index is meaningless for
        // a spot outside this list.
        if (own == nullptr || other == nullptr || own < spots.data() || own >= spots.data() + spots.size())
            continue;
        const auto index = static_cast<std::size_t>(own - spots.data());
        if (index >= drawn_.size() || drawn_[index] == 0)
            continue;
        if (vector.kind == MatchVector::kPrimary) {
            if (hidePrimary)
                continue;
            dc.SetPen(primaryPen);
        } else if (vector.kind == MatchVector::kHand) {
            if (hideHand)
                continue;
            // Hand-made matches are cyan; the branch after this one takes whatever kind is neither
            // primary nor hand.
            dc.SetPen(*wxCYAN_PEN);
        } else {
            if (hideSecondary)
                continue;
            dc.SetPen(*wxRED_PEN);
        }
        const float ex = other->x + dx;
        const float ey = other->y + dy;
        // The head is computed in image coordinates and converted along with the shaft, so it
        // grows and shrinks with the zoom.
        const ArrowHead head = ComputeArrowHead(own->x, own->y, ex, ey);
        const wxPoint from = screen(own->x, own->y);
        const wxPoint to = screen(ex, ey);
        dc.DrawLine(from, to);
        dc.DrawLine(screen(head.leftX, head.leftY), to);
        dc.DrawLine(screen(head.rightX, head.rightY), to);
    }
}

// A polygon marked as modified is treated as still open: it also gets the rubber band to the mouse
// end point. Otherwise its flagged corners are framed.
void GelView::PaintCropPolygon(wxDC& dc, int originX, int originY, double zoom)
{
    if (!gelViewSet_.ShowCropLines())
        return;
    OutlinePolygon& polygon = gel_->GetCropPolygon();
    const bool open = polygon.modified;
    // An open polygon needs at least one point, as the first one is read below without a further
    // test.
    if (!(polygon.IsValid() || (open && polygon.Count() > 0)))
        return;
    dc.SetPen(*wxRED_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    // Truncates and adds no half pixel, unlike the spot positions: p.x 10.4 at zoom 2 and originX
    // 5 gives 15.8 and so pixel 15.
    const auto at = [&](const OutlinePoint& p) {
        return wxPoint(static_cast<int>(p.x * zoom - originX), static_cast<int>(p.y * zoom - originY));
    };
    const std::vector<OutlinePoint>& points = polygon.outline.points;
    wxPoint previous = at(points.front());
    dc.DrawRectangle(previous.x - 2, previous.y - 2, 5, 5);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const wxPoint p = at(points[i]);
        dc.DrawLine(previous, p);
        dc.DrawRectangle(p.x - 2, p.y - 2, 5, 5);
        previous = p;
    }
    if (!open) {
        dc.SetPen(wxPen(wxColour(2, 1, 126), 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The flag list may be shorter than the list of points; corners beyond its end count
            // as unflagged. The 9-pixel frame leaves the 5-pixel square inside it visible.
            if (i < polygon.flags.size() && polygon.flags[i] != 0) {
                const wxPoint p = at(points[i]);
                dc.DrawRectangle(p.x - 4, p.y - 4, 9, 9);
            }
        }
    } else {
        // Runs from the last corner to rubberEnd_ and back to the first, previewing the shape that
        // a corner placed there would give.
        const wxPoint rubber(static_cast<int>(rubberEnd_.x * zoom - originX),
                             static_cast<int>(rubberEnd_.y * zoom - originY));
        dc.DrawLine(previous, rubber);
        dc.DrawLine(rubber, at(points.front()));
    }
}

void GelView::PaintCalibrationPoints(wxDC& dc, int originX, int originY, double zoom)
{
    if (!gelViewSet_.IsChecked(checks::kShowCalibrationPoints))
        return;
    const std::vector<CalibrationPoint>& points = gel_->Info().GetCalibration().Points();
    if (points.empty())
        return;
    dc.SetPen(*wxRED_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetTextForeground(*wxRED);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // This is the top left of a 12-pixel circle, hence the 6: a point at x 50, zoom 2 and
        // origin 0 gives 94, and the centre falls on 100. The mark keeps its size at every zoom.
        const int x = static_cast<int>(points[i].x * zoom - originX - 6);
        const int y = static_cast<int>(points[i].y * zoom - originY - 6);
        dc.DrawEllipse(x, y, 12, 12);
        dc.DrawLine(x + 6, y - 4, x + 6, y + 16);
        dc.DrawLine(x - 4, y + 6, x + 16, y + 6);
        dc.DrawText(wxString::Format("%i", static_cast<int>(i + 1)), x + 12, y + 12);
    }
    dc.SetTextForeground(*wxBLACK);
}

void GelView::PaintWizardMarkers(wxDC& dc, int originX, int originY, double zoom, int width, int height)
{
    if (!gelViewSet_.GetShowWizardMarkers())
        return;
    SpotDetectionWizardDialog* wizard = SpotDetectionWizardDialog::Current();
    // The wizard may be open for another gel, whose spots do not belong in this view.
    if (wizard == nullptr || &wizard->GetGel() != gel_)
        return;
    const std::array<const Spot*, 9> spots = wizard->SpotsOfInterest();
    const auto& colours = MarkerColours();
    for (std::size_t i = 0; i < spots.size() && i < colours.size(); ++i) {
        // An empty slot is skipped but keeps its number, so colour and number stay tied to the
        // slot.
        if (spots[i] == nullptr)
            continue;
        const SpotOnScreen s = LocateSpotOnScreen(*spots[i], zoom, originX, originY, width, height);
        if (!s.visible)
            continue;
        dc.SetPen(wxPen(colours[i], 1));
        dc.SetBrush(wxBrush(colours[i]));
        // The arrow comes from the upper left and ends at the corner of the spot's box. For a spot
        // at (200, 150) with r 10 it runs from (150, 100) to (190, 140), with the number at (140,
        // 90).
        DrawArrow(dc, s.x - s.r - 40, s.y - s.r - 40, s.x - s.r, s.y - s.r);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(wxString::Format("%d", static_cast<int>(i + 1)), s.x - s.r - 50, s.y - s.r - 50);
    }
}

void GelView::PaintReferenceMarkers(wxDC& dc, int originX, int originY, double zoom)
{
    if (!gelViewSet_.IsChecked(checks::kEditReferenceMarker))
        return;
    dc.SetPen(*wxRED_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Unlike the calibration marks these scale with the image: at zoom 2 the circle has a radius
    // of 16 pixels and the cross arms are 32 long.
    const double r = zoom * 8;
    for (int slot = 0; slot < Gel::kLandmarkSlots; ++slot) {
        const GelLandmark* mark = gel_->Landmark(slot);
        // An empty slot or one in state -2 draws nothing; the others keep their slot number.
        if (mark == nullptr || mark->state == -2)
            continue;
        const int cx = Round((mark->x + 0.5) * zoom) - originX;
        const int cy = Round((mark->y + 0.5) * zoom) - originY;
        dc.DrawCircle(cx, cy, static_cast<int>(r));
        const int half = static_cast<int>(2 * r);
        dc.DrawLine(cx - half, cy, cx + half, cy);
        dc.DrawLine(cx, cy - half, cx, cy + half);
        const wxString number = wxString::Format("%i", slot + 1);
        const int offset = static_cast<int>(r);
        dc.SetTextForeground(*wxWHITE);
        dc.DrawText(number, cx + offset - 1, cy + offset - 1);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(number, cx + offset, cy + offset);
    }
}

void GelView::PaintLabels(wxDC& dc, int originX, int originY, double zoom, int width, int height)
{
    GelViewLabelLayout& layout = *labels_;
    // The layout stores the zoom as a float, so the cast is needed: 0.1 as a double differs from
    // 0.1 as a float and would empty the cache on every paint. The comparison must come before the
    // new values are stored below.
    if (layout.zoom != static_cast<float>(zoom) || layout.originX != originX || layout.originY != originY ||
        layout.clientWidth != width || layout.clientHeight != height)
        layout.ClearCache();
    layout.zoom = static_cast<float>(zoom);
    layout.originX = originX;
    layout.originY = originY;
    layout.marginX = 0;
    layout.marginY = 0;
    layout.clientWidth = width;
    layout.clientHeight = height;
    const SpotLabelStyle& style = CurrentSpotLabelStyle();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(style.textColour);
    dc.SetFont(style.font);
    const bool onlyActive = checks_.onlyActive;
    const LabelAnchors& anchors = LabelAnchorsOf(gel_);
    const std::span<Spot> spots = spotList_->Spots();
    Spot* current = nullptr;
    for (Spot& spot : spots) {
        if (!PassesSpotFilter(spot, onlyActive) || !(spot.shown || checks_.unmarked))
            continue;
        // As soon as something is selected, labels are limited to the selected spots. The count
        // comes from PaintSpots and includes selected superspots.
        if (selectedCount_ > 0 && !spot.selected)
            continue;
        // Spots far off the screen have labels off it too, unless moved.
        const SpotOnScreen s = LocateSpotOnScreen(spot, zoom, originX, originY, width, height);
        // A spot with an anchor is kept although it is out of view, because its label may have
        // been moved to where it can be seen.
        if (!s.visible && anchors.find(LabelIdOf(spot)) == anchors.end())
            continue;
        // Remembered for a draw of its own after the loop, so that this label lies on top of the
        // others. It stays null if the spot was filtered out above.
        if (LabelIdOf(spot) == layout.currentLabelId)
            current = &spot;
        layout.DrawLabel(dc, &spot, label_mode::kSkipCurrent, &anchors);
    }
    if (current != nullptr)
        layout.DrawLabel(dc, current, 0, &anchors);
}
