/*
 * Shows selected superspots as slots with bars beside a picture, and keeps the slots in step with
 * the selection. Spot events, a new slot count and the switch to selection mode go through
 * CollectSelection, which fills left_ and right_ and asks for a repaint. Painting, like DrawView,
 * ends in Draw. For a zoomed drawing Draw first calls DrawPicture, which sets picture_ and
 * reorders both columns by position; the slots and arrows drawn afterwards rely on both.
 */
#include "compare/ImportantSpotsView.h"

#include "compare/BufferedPaint.h"
#include "compare/DrawableClipboard.h"
#include "compare/ImportantSpotsTabs.h"
#include "core/gel/Gel.h"
#include "core/helpers/ColourModels.h"
#include "core/image/RasterSource.h"
#include "core/match/WarpedPairMatch.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "model/results/CellColour.h"
#include "viewer/DcDrawing.h"
#include "viewer/ScratchBitmaps.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/menu.h>

namespace {

const wxColour kSlotFill(200, 200, 200);
const wxColour kSlotGrey(120, 120, 120);
const wxColour kDarkBlueText(2, 1, 126);

wxColour WxColourOf(const RgbColour& colour) { return wxColour(colour.red, colour.green, colour.blue); }

// The gel's file name up to its first ".".
wxString ShortFileName(Gel* gel)
{
    if (gel == nullptr)
        return wxString();
    const std::string name = gel->GetFileName();
    // Without a dot, find returns npos and substr keeps the whole name.
    return wxString::FromUTF8(name.substr(0, name.find('.')));
}

}  // namespace

ImportantSpotsView::ImportantSpotsView(wxWindow* parent, const wxSize& size, CoreServices*, GelViewSet&,
                                       WarpedPairMatch& match, GelComparison& comparison, RasterSource& overlay)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SUNKEN, "panel"),
      comparison_(comparison),
      overlay_(overlay)
{
    SetBackgroundColour(*wxWHITE);
    // Tells wxWidgets not to erase the background itself; OnPaint has to cover the whole window.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(size);

    // The panel's left edge uses the same formula as PictureRegion, so the zoomed picture takes
    // the same columns as the tabs: a width of 900 gives tabs of 600 at 147. The height leaves the
    // top band of 32 and 10 pixels below.
    const int tabsWidth = static_cast<int>(size.x * 2.0 / 3.0 + 0.5);
    tabs_ = new ImportantSpotsTabs(this, wxPoint(static_cast<int>((size.x - tabsWidth) * 0.5 - 2.5), kTopBand),
                                   wxSize(tabsWidth, size.y - 42), match.Gel0(), match.Gel1(), comparison, this);

    const wxString choices[] = {"6 slots", "8 slots", "10 slots"};
    choice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, choices);
    // The first item has to agree with the initial slots_ of 3, because OnSlotsChoice derives the
    // count from the item's index.
    choice_->SetSelection(0);
    modeButton_ = new wxButton(this, wxID_ANY, "Overview");
    // GTK measures a choice before it knows its items' font: room for the
    // longest item and the drop-down arrow.
    wxSize choiceSize = choice_->GetBestSize();
    choiceSize.x = std::max(choiceSize.x, choice_->GetTextExtent("10 slots").x + 50);
    const wxSize buttonSize = modeButton_->GetBestSize();
    // Centres the choice and the button as one group, 9 pixels apart.
    const int left = (size.x - (choiceSize.x + 9 + buttonSize.x)) / 2;
    choice_->SetSize(left, (kTopBand - choiceSize.y) / 2, choiceSize.x, choiceSize.y);
    modeButton_->SetSize(left + choiceSize.x + 9, (kTopBand - buttonSize.y) / 2, buttonSize.x, buttonSize.y);

    left_.assign(static_cast<std::size_t>(slots_), nullptr);
    right_.assign(static_cast<std::size_t>(slots_), nullptr);

    Bind(wxEVT_PAINT, &ImportantSpotsView::OnPaint, this);
    choice_->Bind(wxEVT_CHOICE, &ImportantSpotsView::OnSlotsChoice, this);
    modeButton_->Bind(wxEVT_BUTTON, &ImportantSpotsView::OnModeButton, this);
    Bind(wxEVT_RIGHT_DOWN, &ImportantSpotsView::OnRightDown, this);
    Bind(wxEVT_MENU, &ImportantSpotsView::OnCopy, this, kCopyToClipboard);
}

// Rebuilds both columns from scratch in comparison order, so an order by position left by an
// earlier DrawPicture is lost until the next zoomed drawing.
void ImportantSpotsView::CollectSelection(SuperSpot* clicked)
{
    std::vector<int> taken;
    const int count = comparison_.GetSuperSpotCount();
    for (int i = 0; i < count; ++i) {
        SuperSpot* superSpot = comparison_.GetSuperSpot(i);
        if (superSpot == nullptr)
            continue;
        // The clicked superspot is taken even if not all its spots are selected. A null `clicked`
        // matches nothing, since null superspots were skipped above.
        if (superSpot == clicked || ComparedSuperSpot(*superSpot, comparison_).AreAllSpotsSelected())
            taken.push_back(i);
        // Two full columns: the rest would be dropped anyway.
        if (static_cast<int>(taken.size()) >= 2 * slots_)
            break;
    }
    const SlotColumns columns = SplitIntoColumns(taken, slots_);
    const auto superSpotsOf = [this](const std::vector<int>& column) {
        std::vector<SuperSpot*> out;
        // The padding value -1 becomes a null pointer, which DrawSlot draws as an empty slot. The
        // columns hold plain pointers and own nothing.
        for (const int index : column)
            out.push_back(index < 0 ? nullptr : comparison_.GetSuperSpot(index));
        return out;
    };
    left_ = superSpotsOf(columns.left);
    right_ = superSpotsOf(columns.right);
    Refresh(false);
}

// Takes the maximum over both gels and all filled slots, so bars can be compared across slots:
// with intensities 2 and 8 the scale is 8 and the first bar gets a quarter of the full height.
// Empty columns give 0, for which ComputeSlotBar draws no bar.
double ImportantSpotsView::CommonScale() const
{
    double scale = 0.0;
    for (const auto* column : {&left_, &right_}) {
        for (SuperSpot* superSpot : *column) {
            if (superSpot == nullptr)
                continue;
            for (int g = 0; g < 2; ++g) {
                if (const Spot* spot = superSpot->GetSpotOnGel(comparison_.GelAt(g)))
                    scale = std::max(scale, static_cast<double>(spot->GetNormalizedIntensity()));
            }
        }
    }
    return scale;
}

void ImportantSpotsView::DrawPicture(wxDC& dc, int x, int y)
{
    const wxSize client = GetClientSize();
    const int tabsWidth = tabs_->GetSize().x;
    SpotsRect region = PictureRegion(client.x, client.y, tabsWidth);
    // PictureRegion counts from the view's corner; the offset moves the region to where this
    // drawing places the view.
    region.x += x;
    region.y += y;

    Gel* gelA = comparison_.GelAt(0);
    std::vector<SpotPoint> points;
    const int count = comparison_.GetSuperSpotCount();
    // The zoom follows the selection in the comparison, not the columns, so selected superspots
    // that found no slot still widen the box. Only positions on gel A count; with none,
    // ComputeSourceBox returns the whole image.
    for (int i = 0; i < count; ++i) {
        SuperSpot* superSpot = comparison_.GetSuperSpot(i);
        if (superSpot == nullptr || !ComparedSuperSpot(*superSpot, comparison_).AreAllSpotsSelected())
            continue;
        if (const Spot* spot = superSpot->GetSpotOnGel(gelA))
            points.push_back({spot->x, spot->y});
    }
    if (!overlay_.BeginAccess()) {
        // Draw reads picture_ right after this call for the title and the arrows, so it gets a
        // region and a scale even without an image. The columns keep their order in this case.
        picture_ = FittedPicture{{0, 0, 0, 0}, region, 1.0};
        return;
    }
    const SpotsRect box = ComputeSourceBox(points, overlay_.GetWidth(), overlay_.GetHeight());
    picture_ = FitSourceBox(box, region);
    // Takes the fitted region rather than the local one, which FitSourceBox may have shrunk to
    // keep the scale equal on both axes.
    BlitThroughScratchBitmap(dc, overlay_, picture_.region.x, picture_.region.y, picture_.region.width,
                             picture_.region.height, picture_.box.x, picture_.box.y, picture_.box.width,
                             picture_.box.height, true);
    overlay_.EndAccess();

    // The slots follow the spots: left half of the picture to the left.
    std::vector<SlotEntryPoint> entries;
    std::vector<SuperSpot*> shown;
    for (const auto* column : {&left_, &right_}) {
        for (SuperSpot* superSpot : *column) {
            if (superSpot == nullptr)
                continue;
            SlotEntryPoint entry;
            // The index refers to `shown`, not to the comparison; it is read before the push
            // below, so entry i is shown[i].
            entry.entry = static_cast<int>(shown.size());
            if (const Spot* spot = superSpot->GetSpotOnGel(gelA)) {
                entry.hasPoint = true;
                entry.point = {spot->x, spot->y};
            }
            entries.push_back(entry);
            shown.push_back(superSpot);
        }
    }
    // At most 2 * slots_ entries come in, so neither half exceeds slots_. The stable sorts make a
    // repeated drawing of the same columns give the same order.
    const SlotColumns columns = ColumnsByPosition(entries, slots_);
    const auto superSpotsOf = [&shown](const std::vector<int>& column) {
        std::vector<SuperSpot*> out;
        for (const int index : column)
            out.push_back(index < 0 ? nullptr : shown[static_cast<std::size_t>(index)]);
        return out;
    };
    // The new order outlives this drawing: a copy made in overview mode also changes the slot
    // order on screen until the next CollectSelection.
    left_ = superSpotsOf(columns.left);
    right_ = superSpotsOf(columns.right);
}

void ImportantSpotsView::Draw(wxDC& dc, int x, int y, bool onScreen)
{
    const wxFont oldFont = dc.GetFont();
    // Off screen the live tabs can't stand in for the picture, so the zoomed one is drawn whatever
    // the mode.
    const bool zoomed = selectionMode_ || !onScreen;
    // Must come before the slots: it reorders the columns and sets picture_, and the arrows have
    // to lie on top of the image.
    if (zoomed)
        DrawPicture(dc, x, y);

    // Set before the slots are drawn, because DrawSlot takes its text height from the current
    // font.
    dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    const wxSize client = GetClientSize();
    const SlotGeometry geometry = ComputeSlotGeometry(client.x, client.y, tabs_->GetSize().x, slots_);
    const double scale = CommonScale();
    Gel* gelA = comparison_.GelAt(0);
    for (int j = 0; j < slots_; ++j) {
        for (const bool right : {false, true}) {
            const std::vector<SuperSpot*>& column = right ? right_ : left_;
            SuperSpot* superSpot = j < static_cast<int>(column.size()) ? column[static_cast<std::size_t>(j)] : nullptr;
            const SpotsRect slot = geometry.Slot(right, j, x, y);
            DrawSlot(dc, slot, superSpot, scale);
            const Spot* spot = superSpot != nullptr ? superSpot->GetSpotOnGel(gelA) : nullptr;
            // A superspot without a spot on gel A keeps its slot but gets no arrow.
            if (!zoomed || spot == nullptr)
                continue;
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(*wxBLACK_BRUSH);
            // Starts 2 pixels beyond the slot's inner edge, the slots themselves being 10 pixels
            // from the view's edges.
            const int fromX = right ? x + client.x - geometry.slotWidth - 12 : x + geometry.slotWidth + 12;
            DrawArrow(dc, fromX, slot.y + slot.height / 2, picture_.ColumnOf(spot->x), picture_.RowOf(spot->y));
        }
    }
    if (zoomed && !title_.empty()) {
        dc.SetTextForeground(*wxBLACK);
        const wxSize extent = dc.GetTextExtent(title_);
        dc.DrawText(title_, picture_.region.x + (picture_.region.width - extent.x) / 2, picture_.region.y - 32);
    }
    dc.SetFont(oldFont);
}

void ImportantSpotsView::DrawSlot(wxDC& dc, const SpotsRect& slot, SuperSpot* superSpot, double scale)
{
    // The bars, scale lines and name boxes are all laid out from this height, so they follow the
    // font.
    const int t = dc.GetCharHeight();
    dc.SetPen(wxPen(kSlotGrey, 1));
    dc.SetBrush(wxBrush(kSlotFill));
    dc.DrawRectangle(slot.x, slot.y, slot.width, slot.height);
    if (superSpot == nullptr)
        return;
    const std::vector<int> lines = SlotScaleLines(slot, t);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The base line runs almost the full width; the three above it are set in further. All are
        // drawn before the bars, which therefore cover them.
        const int inset = i == 0 ? 2 : 6;
        dc.DrawLine(slot.x + inset, lines[i], slot.x + slot.width - inset, lines[i]);
    }

    wxString caption;
    for (int g = 0; g < 2; ++g) {
        Gel* gel = comparison_.GelAt(g);
        const Spot* spot = gel != nullptr ? superSpot->GetSpotOnGel(gel) : nullptr;
        // A missing spot counts as 0: its bar has no height and is skipped below, while the name
        // box is still drawn.
        const double intensity = spot != nullptr ? spot->GetNormalizedIntensity() : 0.0;
        const SlotBar bar = ComputeSlotBar(slot, t, g, intensity, scale);
        const RgbColour colour = GetGroupColour(gel != nullptr ? gel->Group() : nullptr);
        dc.SetBrush(wxBrush(WxColourOf(colour)));
        if (bar.drawn && bar.bar.height > 0)
            DrawRaisedRect(dc, bar.bar.x, bar.bar.y, bar.bar.width, bar.bar.height);
        DrawRaisedRect(dc, bar.nameBox.x, bar.nameBox.y, bar.nameBox.width, bar.nameBox.height);
        const wxString name = FitTextToWidth(dc, ShortFileName(gel), bar.nameBox.width - 2);
        // Dark text on light group colours, white on dark ones.
        dc.SetTextForeground(GetColourLightness(colour) > 0.4 ? kDarkBlueText : *wxWHITE);
        dc.DrawText(name, bar.barLeft + 2 + (bar.nameBox.width - dc.GetTextExtent(name).x) / 2,
                    slot.y + slot.height - t - 4);
        // The later gel wins: the caption comes from gel B's spot if there is one, otherwise from
        // gel A's.
        if (spot != nullptr)
            caption = wxString::FromUTF8(FormatSpotLabel(superSpot, spot, false));
    }
    dc.SetBrush(wxBrush(kSlotGrey));
    DrawRaisedRect(dc, slot.x + 2, slot.y + 2, slot.width - 6, t + 1);
    // Fitted first and measured afterwards, so that the text is centred by the width really drawn.
    const wxString fitted = FitTextToWidth(dc, caption, slot.width - 4);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(fitted, slot.x + 2 + (slot.width - 4 - dc.GetTextExtent(fitted).x) / 2, slot.y + 3);
}

void ImportantSpotsView::MoveView(const wxPoint& position)
{
    if (GetPosition() != position)
        Move(position);
}

void ImportantSpotsView::HideView(bool hide)
{
    Show(!hide);
    // The parent repaints too, as the area this view covers or frees belongs to it.
    if (GetParent() != nullptr)
        GetParent()->Refresh();
}

bool ImportantSpotsView::DrawView(wxDC& dc, const wxPoint& origin)
{
    Draw(dc, origin.x, origin.y, false);
    return true;
}

// Every event rebuilds the columns whatever its reason; the superspot it names is passed on as the
// clicked one.
void ImportantSpotsView::OnSpotEvent(SuperSpot* superSpot, Spot*, Gel*, int) { CollectSelection(superSpot); }

void ImportantSpotsView::OnPaint(wxPaintEvent&)
{
    PaintBuffered(*this, buffer_, [this](wxDC& dc) { Draw(dc, 0, 0, true); });
}

void ImportantSpotsView::OnSlotsChoice(wxCommandEvent&)
{
    // Items 0, 1 and 2 stand for 3, 4 and 5 slots a side. The count has to be set before
    // CollectSelection, which sizes the columns by it. As no superspot is passed, one that was
    // there only through a click drops out.
    slots_ = choice_->GetSelection() + 3;
    CollectSelection(nullptr);
    Refresh(false);
}

void ImportantSpotsView::OnModeButton(wxCommandEvent&)
{
    // Uses the mode before it is flipped: leaving overview (false) hides the tabs, leaving
    // selection mode shows them again. The button's label names the mode now on.
    tabs_->Show(selectionMode_);
    selectionMode_ = !selectionMode_;
    modeButton_->SetLabel(selectionMode_ ? "Selection" : "Overview");
    // Only entering selection mode collects again; on the way back the columns keep the order
    // DrawPicture gave them.
    if (selectionMode_)
        CollectSelection(nullptr);
    Refresh(false);
}

void ImportantSpotsView::OnRightDown(wxMouseEvent& event)
{
    // May live on the stack, since PopupMenu returns only once the menu is closed.
    wxMenu menu;
    menu.Append(kCopyToClipboard, "Copy to clipboard", "Copy this window to clipboard");
    PopupMenu(&menu, event.GetPosition());
}

void ImportantSpotsView::OnCopy(wxCommandEvent&) { CopyDrawableToClipboard(*this, *this); }
