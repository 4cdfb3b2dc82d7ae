/*
 * Plots superspots on logarithmic axes and turns clicks into selections. Recalculate caches the
 * two sides of each superspot in points_, derives range_ from them and marks the data ready; until
 * then the picture stays blank. Render lays out the plot and has Draw paint into picture_, which
 * painting, copying and Picture() use, while printing calls Draw directly. Draw first refreshes
 * boundaries_, classFlags_ and classColours_, and mouse handling relies on these and on plot_ as
 * the last drawing left them. A null list_ means pair mode throughout.
 */
#include "compare/GroupScatterPlot.h"

#include "gui/Palette.h"

#include "compare/BufferedPaint.h"
#include "compare/ChartZoomView.h"
#include "compare/ColourBarCtrl.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/base/CoreServices.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "gui/WindowHelpers.h"
#include "model/results/AnalysisSetList.h"
#include "viewer/DcDrawing.h"
#include "viewer/GelViewSet.h"
#include "viewer/SpotChangeListener.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

namespace {

// Stands in wherever a class has no entry of its own in classColours_.
const wxColour kFirstRegulationColour(2, 176, 202);
const wxColour kRegionFill(209, 239, 245);

// Three significant digits, with an exponent for large values: 66.72 gives "66.7" and 1234 gives
// "1.23e+03".
wxString Format3g(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

}  // namespace

// Skips null entries. The compared object is a temporary that lives only for the call, so a
// visitor may keep the superspot's address but not that of the compared object.
template <typename Visit>
void GroupScatterPlot::ForEachSuperSpot(Visit&& visit) const
{
    const int count = comparison_->GetSuperSpotCount();
    for (int i = 0; i < count; ++i) {
        SuperSpot* superSpot = comparison_->GetSuperSpot(i);
        if (superSpot != nullptr && !visit(*superSpot, ComparedSuperSpot(*superSpot, *comparison_)))
            return;
    }
}

// Needs no class flags here: BuildClassPens takes them from the list at each drawing.
GroupScatterPlot::GroupScatterPlot(wxWindow* parent, CoreServices* statusSink, AnalysisSetList& list,
                                   SpotChangeListener* listener)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, "panel"),
      status_(statusSink),
      list_(&list),
      comparison_(&list.Comparison()),
      listener_(listener)
{
    Init();
}

GroupScatterPlot::GroupScatterPlot(wxWindow* parent, CoreServices* statusSink, PairMatch* axisLabels,
                                   GelComparison& comparison, ColourBarCtrl* colourBar, SpotChangeListener* listener)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, "panel"),
      status_(statusSink),
      comparison_(&comparison),
      axisLabels_(axisLabels),
      colourBar_(colourBar),
      listener_(listener)
{
    // Boundaries split the ratios into one class more than their number: 0.5 and 2 give three
    // classes.
    classFlags_.assign(comparison.Separators().size() + 1, false);
    Init();
}

// Runs after the member initialisers because BuildMenu and ComputeRange depend on list_ and
// comparison_. The range computed here does not make the data ready; only Recalculate or the owner
// does that.
void GroupScatterPlot::Init()
{
    // The paint handler covers the whole client area, so erasing the background first would only
    // cause flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    font_ = wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    BuildMenu();
    ComputeRange();
    // Escape arrives as a menu command. Accelerators need the keyboard focus, which OnMouse takes
    // on a left click.
    wxAcceleratorEntry escape(wxACCEL_NORMAL, WXK_ESCAPE, kClearClassSelection);
    SetAcceleratorTable(wxAcceleratorTable(1, &escape));
    Bind(wxEVT_PAINT, &GroupScatterPlot::OnPaint, this);
    Bind(wxEVT_SIZE, &GroupScatterPlot::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &GroupScatterPlot::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &GroupScatterPlot::OnMouse, this);
    Bind(wxEVT_MOTION, &GroupScatterPlot::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &GroupScatterPlot::OnMouse, this);
    Bind(wxEVT_MENU, &GroupScatterPlot::OnMenu, this, kShowOnlySelected);
    // One id range serves both group menus. It ends at 27853, short of kClearClassSelection at
    // 27900, so the two bindings do not overlap.
    Bind(wxEVT_MENU, &GroupScatterPlot::OnMenu, this, kFirstGroupItem, kFirstGroupItem + 1000);
    Bind(wxEVT_MENU, &GroupScatterPlot::OnCopy, this, kCopyToClipboard);
    Bind(wxEVT_MENU, &GroupScatterPlot::OnPrint, this, kPrint);
    Bind(wxEVT_MENU, &GroupScatterPlot::OnClearClasses, this, kClearClassSelection);
}

void GroupScatterPlot::BuildMenu()
{
    if (list_ != nullptr) {
        menu_.Append(kAdjustLines, "Adjust lines and colors");
        menu_.AppendSeparator();
        xMenu_ = new wxMenu;
        yMenu_ = new wxMenu;
        // The parent menu owns the submenus from here on; xMenu_ and yMenu_ only refer to them.
        // Both stay disabled until FillGroupMenus gives them entries.
        menu_.AppendSubMenu(xMenu_, "Selected group for X")->SetId(kGroupForX);
        menu_.AppendSubMenu(yMenu_, "Selected group for Y")->SetId(kGroupForY);
        menu_.Enable(kGroupForX, false);
        menu_.Enable(kGroupForY, false);
    }
    menu_.AppendCheckItem(kShowOnlySelected, "Show only selected spots\tS");
    menu_.Append(kCopyToClipboard, "Copy to clipboard\tCtrl+C");
}

bool GroupScatterPlot::ShowOnlySelected() const { return menu_.IsChecked(kShowOnlySelected); }

// Without a repaint the window keeps its old picture until the next paint event, which then draws
// the new data.
void GroupScatterPlot::Recalculate(bool repaint)
{
    ComputeRange();
    FillGroupMenus();
    dataReady_ = true;
    if (repaint)
        Refresh(false);
}

void GroupScatterPlot::Sides(const ComparedSuperSpot& superSpot, float& x, float& y) const
{
    const ScatterValues values = ScatterPointValues(*comparison_, superSpot);
    x = values.x;
    y = values.y;
}

// Refreshes the cache first, so that the axes and the drawn points come from the same values.
void GroupScatterPlot::ComputeRange()
{
    CacheSides();
    std::vector<std::pair<float, float>> points;
    points.reserve(points_.size());
    for (const PlotPoint& point : points_)
        points.emplace_back(point.x, point.y);
    range_ = ComputeScatterRange(points);
}

// The cache holds bare pointers into the comparison and Draw dereferences them, so it must be
// rebuilt whenever the superspots are replaced. Superspots without an active spot are kept too:
// Draw asks for that anew each time, and their values also go into the range computation.
void GroupScatterPlot::CacheSides()
{
    points_.clear();
    points_.reserve(static_cast<std::size_t>(comparison_->GetSuperSpotCount()));
    ForEachSuperSpot([&](SuperSpot& superSpot, const ComparedSuperSpot& compared) {
        float x = 0.0f;
        float y = 0.0f;
        Sides(compared, x, y);
        points_.push_back({&superSpot, x, y});
        return true;
    });
}

void GroupScatterPlot::FillGroupMenus()
{
    if (list_ == nullptr)
        return;
    menu_.Enable(kGroupForX, true);
    menu_.Enable(kGroupForY, true);
    while (xMenu_->GetMenuItemCount() > 0)
        xMenu_->Destroy(xMenu_->FindItemByPosition(0));
    while (yMenu_->GetMenuItemCount() > 0)
        yMenu_->Destroy(yMenu_->FindItemByPosition(0));
    // X entries take the first ids and Y entries follow: with three groups, offsets 0 to 2 are X
    // and 3 to 5 are Y. OnMenu decodes them with the current group count, so the menus must be
    // refilled when that count changes.
    const int groups = list_->GroupCount();
    for (int i = 0; i < groups; ++i) {
        const wxString name = wxString::FromUTF8(list_->GetGroupName(i));
        xMenu_->AppendCheckItem(kFirstGroupItem + i, name);
        yMenu_->AppendCheckItem(kFirstGroupItem + groups + i, name);
    }
    // X is the second compared group and Y the first. An index outside the list leaves its menu
    // without a check mark.
    const int x = list_->SecondComparedGroup();
    const int y = list_->FirstComparedGroup();
    if (x >= 0 && x < groups)
        xMenu_->Check(kFirstGroupItem + x, true);
    if (y >= 0 && y < groups)
        yMenu_->Check(kFirstGroupItem + groups + y, true);
}

// Runs at the start of each Draw, so changes in the list or the colour bar show at the next
// repaint. In group mode it also replaces the class flags and writes the boundaries back to the
// comparison.
void GroupScatterPlot::BuildClassPens()
{
    classColours_.clear();
    if (list_ == nullptr) {
        boundaries_ = comparison_->Separators();
        if (colourBar_ != nullptr) {
            const ColourSeparatorList& separators = colourBar_->Separators();
            // Entry k of the bar colours class k, hence one entry more than there are boundaries.
            // A shorter bar ends the loop early and the fallback colour fills the remaining
            // classes.
            for (std::size_t k = 0; k <= boundaries_.size() && k < separators.size(); ++k) {
                const PackedColour c = separators[k]->colourAbove;
                if (IsNoColour(c))
                    classColours_.push_back(NoColourLineColour());
                else
                    classColours_.emplace_back(RedOf(c), GreenOf(c), BlueOf(c));
            }
        }
        while (classColours_.size() < boundaries_.size() + 1)
            classColours_.push_back(kFirstRegulationColour);
        // Pair mode keeps its selection only in these flags, so existing ones survive and just the
        // missing ones are added as unselected.
        classFlags_.resize(boundaries_.size() + 1, false);
        return;
    }
    const std::vector<AnalysisSet*> sets = list_->AutoFactorSets();
    boundaries_.clear();
    classFlags_.clear();
    // Class c is the set at position c, and ToggleClass relies on the same numbering.
    for (AnalysisSet* set : sets) {
        boundaries_.push_back(set->GetUpperFactorLimit());
        classFlags_.push_back(list_->GetDisplayEntry(set->Id()).selected);
        const RgbColour colour = set->Colour();
        // A class without colour: grey points, not the colour the set keeps.
        if (set->HasColour())
            classColours_.emplace_back(colour.red, colour.green, colour.blue);
        else
            classColours_.push_back(NoColourLineColour());
    }
    // The last class is open upwards, so its limit is no boundary: sets with limits 0.5, 2 and 100
    // leave 0.5 and 2.
    if (!boundaries_.empty())
        boundaries_.pop_back();
    if (sets.empty())
        classColours_.push_back(kFirstRegulationColour);
    comparison_->SetSeparators(boundaries_);
}

// Computes the sides afresh instead of using points_, but maps them with the range, layout and
// boundaries of the moment. On false, point and cls are left untouched.
bool GroupScatterPlot::PointOf(const ComparedSuperSpot& superSpot, ScatterPixel& point, int* cls) const
{
    if (!superSpot.HasActiveSpot())
        return false;
    float x = 0.0f;
    float y = 0.0f;
    Sides(superSpot, x, y);
    point.x = ScatterColumn(range_, plot_, x);
    point.y = ScatterRow(range_, plot_, y);
    if (cls != nullptr)
        *cls = ClassOfRatio(x, y, boundaries_);
    return true;
}

ScatterAxisTexts GroupScatterPlot::AxisTexts() const { return ScatterAxes(*comparison_, axisLabels_); }

std::string GroupScatterPlot::HoverText(int x, int y) const
{
    // Pixel rows count downwards while values grow upwards. With the plot at y 20 and 100 high,
    // row 119 gives 0 and row 20 gives 99, a fraction of 0.99.
    const int dy = plot_.y + plot_.height - y - 1;
    const double valueX = range_.ValueAtFraction(static_cast<double>(x - plot_.x) / plot_.width);
    const double valueY = range_.ValueAtFraction(static_cast<double>(dy) / plot_.height);
    return ScatterHoverText(AxisTexts(), valueX, valueY, range_.smallest);
}

void GroupScatterPlot::LayOut()
{
    const wxSize client = GetClientSize();
    // Text can only be measured on a memory DC that has a bitmap selected, and one pixel is
    // enough.
    wxMemoryDC measure;
    wxBitmap one(1, 1);
    measure.SelectObject(one);
    measure.SetFont(font_);
    const wxSize text = measure.GetTextExtent("66.7%0");
    plot_.x = text.x + 8;
    plot_.y = text.y + 4;
    // The margins are the same on opposite sides. With a text of 40 by 12 in a client area of 500
    // by 400, the plot starts at (48, 16) and measures 404 by 368. At least 1 remains each way,
    // since HoverText and OnMouse divide by these sizes.
    plot_.width = std::max(client.x - text.x - 8 - plot_.x, 1);
    plot_.height = std::max(client.y - text.y - 4 - plot_.y, 1);
    layoutDirty_ = false;
}

void GroupScatterPlot::Render()
{
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    // This test must precede Create, which makes the sizes equal and would hide the change from
    // it.
    if (layoutDirty_ || !picture_.IsOk() || picture_.GetWidth() != client.x || picture_.GetHeight() != client.y)
        LayOut();
    if (!picture_.IsOk() || picture_.GetWidth() != client.x || picture_.GetHeight() != client.y)
        picture_.Create(client.x, client.y, 24);
    // The DC holds picture_ only until Render returns, so that OnPaint and OnCopy can use the
    // bitmap afterwards.
    wxMemoryDC dc(picture_);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (dataReady_)
        Draw(dc);
}

// Works purely in client coordinates, so DrawOnPage can scale the same drawing. Later steps paint
// over earlier ones, which makes their order matter.
void GroupScatterPlot::Draw(wxDC& dc)
{
    BuildClassPens();
    dc.SetFont(font_);
    const int x0 = plot_.x;
    const int y0 = plot_.y;
    const int x1 = x0 + plot_.width - 1;
    const int y1 = y0 + plot_.height - 1;

    // Selected classes first, so that lines and points stay on top. GTK has
    // no flood fill: a class is the polygon between its boundary lines.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kRegionFill));
    for (std::size_t c = 0; c < classFlags_.size(); ++c) {
        if (!classFlags_[c])
            continue;
        std::vector<wxPoint> corners;
        for (const ScatterPixel& p : ScatterClassRegion(range_, plot_, boundaries_, static_cast<int>(c)))
            corners.emplace_back(p.x, p.y);
        // Fewer than three corners enclose no area, so there is nothing to fill.
        if (corners.size() >= 3)
            dc.DrawPolygon(static_cast<int>(corners.size()), corners.data());
    }
    dc.SetPen(wxPen(wxColour(252, 252, 252)));
    dc.DrawLine(x0, y0, x1, y0);
    dc.DrawLine(x1, y0, x1, y1);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    DrawArrow(dc, x0, y1, x1, y1);
    DrawArrow(dc, x0, y1, x0, y0);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
    // Both axes share one range, so this diagonal is the line of equal sides.
    dc.DrawLine(x0, y1, x1, y0);
    std::vector<std::pair<wxPoint, double>> labels;
    for (std::size_t i = 0; i < boundaries_.size(); ++i) {
        ScatterPixel from;
        ScatterPixel to;
        if (!ScatterBoundaryLine(range_, plot_, boundaries_[i], from, to))
            continue;
        // Boundary i is the upper limit of class i, so the line takes the colour of the class
        // below it.
        const wxColour& colour = i < classColours_.size() ? classColours_[i] : kFirstRegulationColour;
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        dc.DrawLine(from.x, from.y, to.x, to.y);
        labels.emplace_back(wxPoint(to.x, to.y), boundaries_[i]);
    }

    // The points, gathered by colour so that each pen is set once: the
    // selected ones outside a selected class get a black frame first.
    const bool onlySelected = ShowOnlySelected();
    std::vector<wxRect> frames;
    // At least one bucket must exist, because the class index below is limited to the last bucket
    // and then used without a check.
    std::vector<std::vector<wxRect>> squares(std::max<std::size_t>(classColours_.size(), 1));
    for (const PlotPoint& point : points_) {
        const ComparedSuperSpot compared(*point.superSpot, *comparison_);
        if (!compared.HasActiveSpot())
            continue;
        const int px = ScatterColumn(range_, plot_, point.x);
        const int py = ScatterRow(range_, plot_, point.y);
        const int cls = std::min(ClassOfRatio(point.x, point.y, boundaries_), static_cast<int>(squares.size()) - 1);
        const bool selected = compared.AreAllSpotsSelected();
        const bool classSelected =
            cls < static_cast<int>(classFlags_.size()) && classFlags_[static_cast<std::size_t>(cls)];
        // The frame reaches two pixels from the centre and the coloured square one, so the frame
        // stays visible around it.
        if (selected && !classSelected)
            frames.emplace_back(px - 2, py - 2, 5, 5);
        if (selected || !onlySelected)
            squares[static_cast<std::size_t>(cls)].emplace_back(px - 1, py - 1, 3, 3);
    }
    // With no fill, frames and squares are outlines and whatever lies beneath shows through the
    // middle.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    for (const wxRect& frame : frames)
        dc.DrawRectangle(frame);
    for (std::size_t c = 0; c < squares.size(); ++c) {
        dc.SetPen(wxPen(c < classColours_.size() ? classColours_[c] : kFirstRegulationColour));
        for (const wxRect& square : squares[c])
            dc.DrawRectangle(square);
    }

    dc.SetTextForeground(*wxBLACK);
    const int textHeight = dc.GetCharHeight();
    for (const auto& [end, boundary] : labels) {
        // Ratios below 1 lie above the diagonal, so their labels go into the top margin and the
        // others to the right. They read as fractions rounded to one decimal: 0.3 gives 33.3, then
        // 33, then "1/3.3".
        if (boundary < 1.0)
            dc.DrawText("1/" + Format3g(std::floor(10.0 / boundary + 0.5) * 0.1), end.x, 2);
        else
            dc.DrawText(Format3g(boundary), x1 + 2, end.y - textHeight / 2);
    }
    dc.SetPen(*wxBLACK_PEN);
    // The logarithm needs positive values, so the ticks are left out for a range that has none.
    if (range_.largest > 0.0f && range_.smallest > 0.0f && range_.upperDecade != range_.lowerDecade) {
        // Starts at the power of ten at or below the smallest value: a range of 30 to 5000 gets
        // ticks at 10, 100 and 1000.
        for (double v = std::pow(10.0, std::floor(std::log10(range_.smallest))); v < range_.largest; v *= 10.0) {
            const int x = ScatterColumn(range_, plot_, v);
            const int y = ScatterRow(range_, plot_, v);
            const wxString label = Format3g(v);
            const wxSize extent = dc.GetTextExtent(label);
            dc.DrawLine(x, y1, x, y1 + 5);
            dc.DrawText(label, x - extent.x / 2, y1 + 4);
            dc.DrawLine(x0 - 5, y, x0, y);
            dc.DrawText(label, x0 - 5 - extent.x, y - extent.y / 2);
        }
    }
    const ScatterAxisTexts axes = AxisTexts();
    const wxString yTitle = "Log. " + wxString::FromUTF8(axes.y);
    const wxString xTitle = "Log. " + wxString::FromUTF8(axes.x);
    dc.DrawText(yTitle, x0, y0 - textHeight - 1);
    const wxSize xExtent = dc.GetTextExtent(xTitle);
    dc.DrawText(xTitle, x1 - xExtent.x, y1 - xExtent.y - 4);
}

// Shows the state of the last Render, so call that first for a current picture. The result refers
// to a member that the next call overwrites.
const OffscreenBitmap& GroupScatterPlot::Picture()
{
    ReadPictureWords(picture_, offscreen_);
    return offscreen_;
}

void GroupScatterPlot::OnPaint(wxPaintEvent&)
{
    // A paint handler must create its wxPaintDC even when there is nothing to draw.
    wxPaintDC dc(this);
    Render();
    if (picture_.IsOk())
        dc.DrawBitmap(picture_, 0, 0);
}

void GroupScatterPlot::OnSize(wxSizeEvent& event)
{
    layoutDirty_ = true;
    Refresh(false);
    event.Skip();
}

void GroupScatterPlot::InsertClassFlag(int index, bool flag)
{
    // An index past either end is moved to that end: with three flags, 9 appends and -1 inserts at
    // the front.
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(classFlags_.size())));
    classFlags_.insert(classFlags_.begin() + static_cast<std::ptrdiff_t>(at), flag);
}

void GroupScatterPlot::RemoveClassFlag(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < classFlags_.size())
        classFlags_.erase(classFlags_.begin() + index);
}

bool GroupScatterPlot::ToggleClass(int cls)
{
    if (cls < 0)
        return false;
    if (static_cast<std::size_t>(cls) >= classFlags_.size())
        classFlags_.resize(static_cast<std::size_t>(cls) + 1, false);
    const bool flag = !classFlags_[static_cast<std::size_t>(cls)];
    classFlags_[static_cast<std::size_t>(cls)] = flag;
    // In group mode the list's entry is what lasts, since the next Draw rebuilds classFlags_ from
    // it.
    if (list_ != nullptr) {
        const std::vector<AnalysisSet*> sets = list_->AutoFactorSets();
        if (static_cast<std::size_t>(cls) < sets.size()) {
            AnalysisSetDisplayEntry& entry = list_->GetDisplayEntry(sets[static_cast<std::size_t>(cls)]->Id());
            entry.selected = !entry.selected;
        }
        // All the sets are shown as soon as one is selected, and none once the last is deselected.
        bool any = false;
        for (AnalysisSet* set : sets)
            any = any || list_->GetDisplayEntry(set->Id()).selected;
        for (AnalysisSet* set : sets)
            list_->GetDisplayEntry(set->Id()).shown = any;
        if (any)
            list_->UpdateMembership(true);
        return any;
    }
    const int last = static_cast<int>(boundaries_.size());
    // An open end is passed as -1. With boundaries 0.5 and 2, class 0 asks for (-1, 0.5), class 1
    // for (0.5, 2) and class 2 for (2, -1).
    const auto lower = cls == 0 ? -1.0f : static_cast<float>(boundaries_[static_cast<std::size_t>(cls - 1)]);
    const auto upper = cls >= last ? -1.0f : static_cast<float>(boundaries_[static_cast<std::size_t>(cls)]);
    return comparison_->SelectSuperSpotsByRatio(lower, upper, flag) > 0;
}

// Drops the selection of single spots as well as of classes. It leaves the list's membership
// alone; OnClearClasses updates that afterwards, once the entries are cleared.
void GroupScatterPlot::ClearClassSelection()
{
    comparison_->DeselectAllSpots();
    std::fill(classFlags_.begin(), classFlags_.end(), false);
    if (list_ != nullptr) {
        for (AnalysisSet* set : list_->AutoFactorSets()) {
            AnalysisSetDisplayEntry& entry = list_->GetDisplayEntry(set->Id());
            entry.shown = entry.coloured = entry.selected = false;
        }
    }
    if (listener_ != nullptr)
        listener_->OnSpotEvent(nullptr, nullptr, nullptr, SpotChangeListener::kScatterPlotSelection);
    Refresh(false);
}

void GroupScatterPlot::OnClearClasses(wxCommandEvent&)
{
    ClearClassSelection();
    if (list_ != nullptr)
        list_->UpdateMembership(false);
    if (zoomView_ != nullptr)
        zoomView_->GetViewSet().RedrawAll();
}

void GroupScatterPlot::OnMouse(wxMouseEvent& event)
{
    const int x = event.GetX();
    const int y = event.GetY();
    const bool inside = x >= plot_.x && x < plot_.x + plot_.width && y >= plot_.y && y < plot_.y + plot_.height;
    const int dy = plot_.y + plot_.height - y - 1;
    if (event.LeftDown()) {
        // Set before the position is checked, so a click in the margin also makes this plot the
        // current one.
        current_ = true;
        SetFocus();
        if (!inside || !dataReady_)
            return;
        const bool ctrl = event.ControlDown();
        if (!ctrl)
            ClearClassSelection();
        const bool onlySelected = ShowOnlySelected();
        bool hit = false;
        bool anySelected = false;
        ForEachSuperSpot([&](SuperSpot& superSpot, const ComparedSuperSpot& compared) {
            ScatterPixel point;
            if (!PointOf(compared, point))
                return true;
            const bool selected = compared.AreAllSpotsSelected();
            anySelected = anySelected || selected;
            // A point is hit up to two pixels away in each direction, the same 5 by 5 area that
            // its selection frame covers.
            if ((onlySelected && !selected) || std::abs(point.x - x) >= 3 || std::abs(point.y - y) >= 3)
                return true;
            hit = true;
            // Ctrl toggles the first point only; a plain click takes all.
            compared.SelectSpots(!(ctrl && selected));
            if (!(ctrl && selected) && listener_ != nullptr)
                listener_->OnSpotEvent(&superSpot, nullptr, nullptr, SpotChangeListener::kScatterPlotSelection);
            return !ctrl;
        });
        const bool classSelected = std::find(classFlags_.begin(), classFlags_.end(), true) != classFlags_.end();
        // A Ctrl click beside the points must not disturb a selection of single points, so it
        // toggles a class only when one is already selected or no point is. After a miss
        // anySelected is complete, because no visit ended the loop early.
        if (!hit && (classSelected || !anySelected)) {
            const double fx = static_cast<double>(x - plot_.x) / plot_.width;
            const double fy = static_cast<double>(dy) / plot_.height;
            const auto valueX = static_cast<float>(range_.ValueAtFraction(fx));
            const auto valueY = static_cast<float>(range_.ValueAtFraction(fy));
            if (ToggleClass(ClassOfRatio(valueX, valueY, boundaries_)) && listener_ != nullptr)
                listener_->OnSpotEvent(nullptr, nullptr, nullptr, SpotChangeListener::kScatterPlotSelection);
        }
        Refresh(false);
        if (list_ != nullptr && zoomView_ != nullptr)
            zoomView_->GetViewSet().RedrawAll();
        return;
    }
    if (event.RightDown()) {
        PopupMenuAt(*this, menu_, event.GetPosition());
        return;
    }
    if (event.Leaving()) {
        ClearHoverText();
        return;
    }
    // Moving() is true only while no button is held, so dragging leaves the status text as it was.
    if (event.Moving() && status_ != nullptr) {
        if (!inside || !dataReady_) {
            status_->SetStatusText("");
            hoverShown_ = false;
            return;
        }
        status_->SetStatusText(HoverText(x, y));
        hoverShown_ = true;
    }
}

void GroupScatterPlot::ClearHoverText()
{
    // The flag keeps this from wiping a status text that is not the plot's own.
    if (hoverShown_ && status_ != nullptr)
        status_->SetStatusText("");
    hoverShown_ = false;
}

void GroupScatterPlot::OnMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The menu has already flipped the check mark, and Draw reads it through ShowOnlySelected.
    if (id == kShowOnlySelected) {
        Refresh(false);
        return;
    }
    if (list_ == nullptr)
        return;
    const int groups = list_->GroupCount();
    // With three groups, item 1 chooses group 1 for X and item 4 chooses group 1 for Y. The other
    // side keeps its current group.
    const int item = id - kFirstGroupItem;
    int xGroup = list_->SecondComparedGroup();
    int yGroup = list_->FirstComparedGroup();
    if (item >= 0 && item < groups)
        xGroup = item;
    else if (item >= groups && item < 2 * groups)
        yGroup = item - groups;
    else
        return;
    list_->SetComparedGroups(yGroup, xGroup);
    // New sides on the old axes, until the next Recalculate.
    CacheSides();
    // Clicking a check item flips only that item, so refilling restores a single check mark per
    // menu.
    FillGroupMenus();
    Refresh(false);
}

void GroupScatterPlot::DrawOnPage(wxDC& dc, const wxSize& page)
{
    // The window may have been resized without a repaint since, and Draw depends on plot_.
    if (layoutDirty_)
        LayOut();
    const wxSize client = GetClientSize();
    if (!dataReady_ || client.x <= 0 || client.y <= 0 || page.x <= 2 || page.y <= 2)
        return;
    // The tighter direction decides. A client area of 500 by 400 on a page of 2002 by 1002 gets
    // the smaller of 4 and 2.5, and the 1250 by 1000 drawing then starts at (376, 1).
    const double scale =
        std::min(static_cast<double>(page.x - 2) / client.x, static_cast<double>(page.y - 2) / client.y);
    dc.SetUserScale(scale, scale);
    dc.SetDeviceOrigin(static_cast<wxCoord>((page.x - client.x * scale) / 2),
                       static_cast<wxCoord>((page.y - client.y * scale) / 2));
    Draw(dc);
}

void GroupScatterPlot::PlotPrintJob::PrintPage(wxDC& dc, int) { plot_.DrawOnPage(dc, dc.GetSize()); }

void GroupScatterPlot::OnPrint(wxCommandEvent&)
{
    PlotPrintJob job(*this);
    AskPrinterSetup(this, job, "Printing...");
}

void GroupScatterPlot::OnCopy(wxCommandEvent&)
{
    // Rendering first brings picture_ up to date even while a repaint is still pending.
    Render();
    if (!picture_.IsOk() || !wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxBitmapDataObject(picture_));
    wxTheClipboard->Close();
}
