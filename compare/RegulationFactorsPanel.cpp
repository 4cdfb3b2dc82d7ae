/*
 * Lets the user edit the factor classes of the analysis sets on a colour bar and in three number
 * fields. The list holds the thresholds and the bar holds positions and colours: N classes need N
 * + 1 separators, class k lies between separators k and k + 1, and threshold i belongs to
 * separator i + 1. Bar callbacks and field input turn an edit into a factor, store it through
 * OperationManager, then go through ColoursChanged, which writes the bar's colours into the sets
 * and refreshes the views. The other way, BuildSeparators and PaintClassesFromSets redraw the bar
 * from the sets.
 */
#include "compare/RegulationFactorsPanel.h"

#include "compare/ColourBarCtrl.h"
#include "compare/ColourPickerPanel.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/operation/OperationManager.h"
#include "gui/MessageBox.h"
#include "gui/TextFit.h"
#include "model/results/AnalysisSetList.h"
#include "viewer/GelViewSet.h"
#include "viewer/SpotChangeListener.h"

#include <algorithm>
#include <optional>
#include <span>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// The colour of the hatched class of a bar without regulation classes.
constexpr PackedColour kFirstRegulationColour = PackColour(2, 176, 202);

PackedColour PackedOf(const RgbColour& colour) { return PackColour(colour.red, colour.green, colour.blue); }

// A set's class on the bar: its colour, hatched when the set has none (the
// colour it keeps comes back when the hatch is toggled off).
PackedColour ClassColourOf(const AnalysisSet& set)
{
    return PackedOf(set.Colour()) | (set.HasColour() ? 0u : kNoColourBit);
}

// Surrounding blanks are dropped and the whole rest must be a number. The C format with a decimal
// point is tried first, then the current locale's, so "1,5" is read where the comma is the decimal
// sign.
bool ParseNumber(const wxString& text, double& value)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    return !trimmed.empty() && (trimmed.ToCDouble(&value) || trimmed.ToDouble(&value));
}

}  // namespace

RegulationFactorsPanel::RegulationFactorsPanel(wxWindow* parent, const wxSize& frameSize, AnalysisSetList& list,
                                               SpotChangeListener* listener, GelViewSet* viewSet)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      list_(list),
      listener_(listener),
      viewSet_(viewSet)
{
    const int width = frameSize.x;
    const int height = frameSize.y;
    // A frame of 600 x 200 gives a bar 376 wide, a picker 600 - 376 - 24 = 200 wide, and 90 of
    // height for both.
    barWidth_ = RegulationBarWidth(width);
    picker_ = new ColourPickerPanel(this, wxDefaultPosition, wxSize(width - barWidth_ - 24, height - 110));
    bar_ = new ColourBarCtrl(this, wxDefaultPosition, wxSize(barWidth_, height - 110));
    bar_->SetGradientMode(false);
    bar_->SetListener(this);
    picker_->SetTarget(bar_);
    picker_->SetNotify(true);

    lowerField_ = new wxTextCtrl(this, kLowerField, FormatFactorField(lower_), wxDefaultPosition, wxSize(60, -1),
                                 wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    separatorField_ = new wxTextCtrl(this, kSeparatorField, "", wxDefaultPosition, wxSize(80, -1),
                                     wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    upperField_ = new wxTextCtrl(this, kUpperField, FormatFactorField(upper_), wxDefaultPosition, wxSize(60, -1),
                                 wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    // Each field shows a factor of the scale as "%.3lf", the widest being
    // the upper limit's "1000.000".
    const wxString widest = FormatFactorField(1000.0);
    WidenToShow(*lowerField_, widest, 60);
    WidenToShow(*separatorField_, widest, 80);
    WidenToShow(*upperField_, widest, 60);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddSpacer(10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(picker_, 0, wxRIGHT | wxEXPAND, 10);
    row->Add(bar_, 1, wxEXPAND);
    top->Add(row, 1, wxEXPAND | wxALL, 5);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, "");
    box->AddStretchSpacer();
    box->Add(new wxStaticText(this, wxID_ANY, "Lower limit:"), 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    box->Add(lowerField_, 0, wxRIGHT, 10);
    box->Add(separatorField_, 0, wxLEFT | wxRIGHT, 15);
    box->Add(new wxStaticText(this, wxID_ANY, "Upper limit:"), 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    box->Add(upperField_, 0, wxRIGHT, 5);
    top->Add(box, 0, wxEXPAND | wxALL, 6);
    top->AddSpacer(5);
    SetSizer(top);

    // Enter and the loss of focus both lead to ApplyField, which tells the fields apart by their
    // window ids.
    for (wxTextCtrl* field : {lowerField_, upperField_, separatorField_}) {
        field->Bind(wxEVT_TEXT_ENTER, &RegulationFactorsPanel::OnTextEnter, this);
        field->Bind(wxEVT_KILL_FOCUS, &RegulationFactorsPanel::OnKillFocus, this);
    }
    // This catches clicks on the panel's own surface, beside its child controls.
    Bind(wxEVT_LEFT_UP, &RegulationFactorsPanel::OnLeftUp, this);
    // This comes last because it fills the bar and reads barWidth_, both set up above.
    BuildSeparators();
}

wxTextCtrl& RegulationFactorsPanel::Field(int id) const
{
    switch (id) {
    case kLowerField: return *lowerField_;
    case kUpperField: return *upperField_;
    default: return *separatorField_;
    }
}

RegulationFactorScale RegulationFactorsPanel::Scale() const
{
    RegulationFactorScale scale;
    const ColourSeparatorList& separators = bar_->Separators();
    // The end separator marks the width actually drawn, so factors keep matching the positions
    // beside it; barWidth_ only serves a bar without separators.
    scale.width = separators.empty() ? barWidth_ : separators.back()->position;
    scale.lower = lower_;
    scale.upper = upper_;
    return scale;
}

double RegulationFactorsPanel::Threshold(int index) const { return list_.GetFactorThreshold(index); }

// The values come from the stored thresholds, not from separator positions, which would give them
// back rounded.
std::vector<double> RegulationFactorsPanel::Boundaries() const
{
    std::vector<double> boundaries;
    // The cast comes before the subtraction: an empty bar gives -2 and no pass of the loop, where
    // an unsigned size would wrap round.
    const int inner = static_cast<int>(bar_->Separators().size()) - 2;
    for (int i = 0; i < inner; ++i)
        boundaries.push_back(Threshold(i));
    return boundaries;
}

// Compares addresses, so two separators at the same position stay distinct. A null or foreign
// pointer gives -1, which callers must check before indexing.
int RegulationFactorsPanel::IndexOf(const ColourSeparator* separator) const
{
    const ColourSeparatorList& separators = bar_->Separators();
    for (std::size_t i = 0; i < separators.size(); ++i) {
        if (separators[i].get() == separator)
            return static_cast<int>(i);
    }
    return -1;
}

void RegulationFactorsPanel::BuildSeparators()
{
    const std::vector<AnalysisSet*> sets = list_.AutoFactorSets();
    // Built by hand instead of with Scale(), which would take its width from the separators about
    // to be replaced.
    RegulationFactorScale scale;
    scale.width = barWidth_;
    scale.lower = lower_;
    scale.upper = upper_;
    ColourSeparatorList separators;
    // Without sets the bar still gets its two end separators, with one hatched class between them.
    if (sets.empty()) {
        const PackedColour hatched = kFirstRegulationColour | kNoColourBit;
        separators.push_back(std::make_unique<ColourSeparator>(0, kUnsetColour, hatched));
        separators.push_back(std::make_unique<ColourSeparator>(barWidth_, hatched, kUnsetColour));
    } else {
        PackedColour previous = kUnsetColour;
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const PackedColour colour = ClassColourOf(*sets[k]);
            // The first class starts at the bar's left edge whatever its lower limit. With limits
            // 0.001 and 1000 and a width of 376, sets starting at 0, 0.5 and 2 give positions 0,
            // 169 and 207, and the end separator follows at 376.
            const int position = k == 0 ? 0 : scale.PositionOf(sets[k]->GetLowerFactorLimit());
            auto separator = std::make_unique<ColourSeparator>(position, k == 0 ? kUnsetColour : previous, colour);
            // The tag names the set above the separator; SelectSeparatorOfSet finds the separator
            // by it.
            separator->tag = sets[k]->Id();
            separators.push_back(std::move(separator));
            previous = colour;
        }
        separators.push_back(std::make_unique<ColourSeparator>(barWidth_, previous, kUnsetColour));
    }
    // These pointers refer to separators of the list that is replaced below, so they are cleared
    // first.
    selected_ = nullptr;
    selectedIndex_ = -1;
    selectedClass_ = nullptr;
    bar_->SetSeparators(std::move(separators));
    bar_->Refresh(false);
}

void RegulationFactorsPanel::SyncColoursFromSets()
{
    const std::vector<AnalysisSet*> sets = list_.AutoFactorSets();
    // Only the first call switches every factor set to shown and coloured; later calls leave the
    // display entries as they are. The flag falls even when there are no sets yet.
    if (firstSync_) {
        for (AnalysisSet* set : sets) {
            AnalysisSetDisplayEntry& entry = list_.GetDisplayEntry(set->Id());
            entry.shown = true;
            entry.coloured = true;
        }
    }
    firstSync_ = false;
    PaintClassesFromSets();
}

void RegulationFactorsPanel::PaintClassesFromSets()
{
    // A hatched class is one without colour, and only that: the charts and
    // the analysis-sets window paint the same class the same way. (Hatching
    // the classes of hidden sets too made the next colour change store
    // them as without colour.)
    const std::vector<AnalysisSet*> sets = list_.AutoFactorSets();
    ColourSeparatorList& separators = bar_->Separators();
    const auto count = static_cast<int>(separators.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const PackedColour colour = ClassColourOf(*sets[k]);
        const int at = static_cast<int>(k);
        // The bar may hold fewer classes than there are sets, so both neighbours are checked; the
        // end separator never gets a colour above it.
        if (at < count - 1)
            separators[k]->SetColourAbove(colour, false);
        // The class ends at the next separator: its colour below is the
        // class's too.
        if (at + 1 < count)
            separators[k + 1]->SetColourBelow(colour, false);
    }
    bar_->Refresh(false);
}

void RegulationFactorsPanel::SelectSeparatorOfSet(int32_t setId)
{
    int index = bar_->FindSeparatorByTag(setId);
    const auto count = static_cast<int>(bar_->Separators().size());
    // Fewer than three separators means there is no inner boundary to select.
    if (index < 0 || count < 3)
        return;
    // A set's tag sits on its lower boundary. The first class has the bar's edge there, so index 0
    // is raised to 1, the boundary where that class ends.
    index = std::clamp(index, 1, count - 1);
    bar_->SelectAll(false);
    SeparatorSelected(bar_->Separators()[static_cast<std::size_t>(index)].get(), index);
    bar_->SelectOnly(index);
    bar_->Refresh(false);
}

// ---- Colour bar listener ----------------------------------------------------------

void RegulationFactorsPanel::SeparatorInserted(ColourSeparatorList& separators, int index)
{
    // The separator is already in the bar at this point; its position is turned into the factor
    // that is stored as the new limit.
    const double value = Scale().ValueAt(separators[static_cast<std::size_t>(index)]->position);
    // The bar gave the new separator the colour of the class it split; the
    // new classes show the colours their sets got instead (the first two
    // classes of a bar without any get the regulation colours, not the
    // hatch of the empty bar, which would leave them looking uncoloured).
    if (OperationManager::AddFactorLimit(list_.Sets(), value) && list_.AutoFactorSets().size() + 1 == separators.size())
        PaintClassesFromSets();
    // Holds for one ColoursChanged call, which hands it to the list and resets it.
    coloursJustInserted_ = true;
    ColoursChanged(separators);
}

void RegulationFactorsPanel::SeparatorRemoved(ColourSeparatorList& separators, int index)
{
    // A failed operation has told the user; the view shows what is stored.
    static_cast<void>(OperationManager::DeleteFactorLimit(list_.Sets(), index - 1));
    // Indices above the removed one move down: with separator 3 selected, removing separator 1
    // leaves the selection at 2. The pointer selected_ stays good, since each separator is its own
    // heap object.
    if (index == selectedIndex_) {
        selected_ = nullptr;
        selectedIndex_ = -1;
    } else if (index < selectedIndex_) {
        --selectedIndex_;
    }
    ColoursChanged(separators);
}

// Only the field follows the drag; the boundary itself is stored once, in DragEnded.
void RegulationFactorsPanel::SeparatorMoved(ColourSeparatorList& separators, int index)
{
    if (index < 0)
        return;
    movedDuringDrag_ = true;
    separatorField_->ChangeValue(FormatFactorField(Scale().ValueAt(separators[static_cast<std::size_t>(index)]->position)));
}

void RegulationFactorsPanel::DragEnded(ColourSeparator* separator)
{
    // The flag is read and cleared at once, so that an early return below cannot carry it into the
    // next click.
    const bool moved = movedDuringDrag_;
    movedDuringDrag_ = false;
    const int k = IndexOf(separator);
    // Covers both a separator that is not in the bar (-1) and the left end (0), which have no
    // threshold.
    if (k < 1)
        return;
    // A click reports its end too: only a separator that moved may move the
    // boundary, else the rounding of the scale would shift it by itself.
    if (moved) {
        // A typed boundary of 2.03 sits at position 207 on the scale from 0.001 to 1000, and
        // ValueAt(207) gives 2.0: without the test for movement a plain click would change it.
        const double value = Scale().ValueAt(separator->position);
        if (static_cast<float>(value) != static_cast<float>(Threshold(k - 1)))
            // A failed operation has told the user; the view shows what is stored.
            static_cast<void>(OperationManager::MoveFactorLimit(list_.Sets(), k - 1, value));
    }
    // Makes the set grid's refresh inside ColoursChanged receive false; it is put back right
    // after, so other edits pass true.
    resetSetPage_ = false;
    ColoursChanged(bar_->Separators());
    resetSetPage_ = true;
}

// `index` must be at least 1, since the threshold shown is index - 1. The field shows the stored
// factor, not the one rounded from the position, and is enabled again in case SegmentSelected had
// disabled it.
void RegulationFactorsPanel::SeparatorSelected(ColourSeparator* separator, int index)
{
    selected_ = separator;
    selectedIndex_ = index;
    movedDuringDrag_ = false;
    separatorField_->ChangeValue(FormatFactorField(Threshold(index - 1)));
    separatorField_->Enable();
}

void RegulationFactorsPanel::SegmentSelected(ColourSeparator* left, ColourSeparator*, bool)
{
    if (left == nullptr)
        return;
    // A class takes its colour from the upper side of its left separator.
    picker_->SetColour(left->colourAbove);
    selectedClass_ = left;
    const int k = IndexOf(left);
    // A selected separator keeps the field for its own factor. Otherwise the field shows the class
    // range, such as "0.500 - 2.000", and is disabled because a range is no single value to edit.
    if (!bar_->HasSelection()) {
        separatorField_->ChangeValue(wxString::FromUTF8(FormatFactorClass(k, Boundaries())));
        separatorField_->Disable();
    }
}

// The common end of bar and field edits. Colours and membership are brought up to date first, so
// that the charts, gel views and set grid refreshed afterwards read the new state.
void RegulationFactorsPanel::ColoursChanged(ColourSeparatorList& separators)
{
    wxBusyCursor busy;
    // A hatched class is a class without colour: its set keeps its colour
    // for later but has none.
    std::vector<std::optional<RgbColour>> colours;
    // Stops before the end separator, which has no class above it: four separators give three
    // colours, one per set in bar order.
    for (std::size_t k = 0; k + 1 < separators.size(); ++k) {
        const PackedColour packed = separators[k]->colourAbove;
        if (IsNoColour(packed))
            colours.emplace_back(std::nullopt);
        else
            colours.emplace_back(RgbColour{static_cast<std::uint8_t>(RedOf(packed)),
                                           static_cast<std::uint8_t>(GreenOf(packed)),
                                           static_cast<std::uint8_t>(BlueOf(packed))});
    }
    list_.ApplyFactorSetColours(std::span<const std::optional<RgbColour>>(colours), coloursJustInserted_);
    coloursJustInserted_ = false;
    list_.UpdateMembership(true);
    if (listener_ != nullptr)
        listener_->RefreshCharts();
    if (viewSet_ != nullptr)
        viewSet_->RedrawAll();
    // resetSetPage_ is true except during the call from DragEnded.
    if (setGrid_ != nullptr)
        setGrid_->RefreshSets(resetSetPage_);
}

// ---- Fields ------------------------------------------------------------------------

void RegulationFactorsPanel::ResetField(int id, double value, const char* message)
{
    // ChangeValue sends no text event, and the old value is back in the field before the message
    // box opens.
    Field(id).ChangeValue(FormatFactorField(value));
    ShowMessageBox(message, kProductName, wxOK, this);
}

// Applies the separator field alone, or both limit fields together whichever of them `id` names.
// Text that is not a number is passed over without a message and leaves the stored value as it
// was.
void RegulationFactorsPanel::ApplyField(int id)
{
    // A message box takes the focus, which would apply the field again.
    if (applyingField_)
        return;
    applyingField_ = true;
    ColourSeparatorList& separators = bar_->Separators();
    const auto count = static_cast<int>(separators.size());
    double value = 0.0;
    if (id == kSeparatorField) {
        const int a = selectedIndex_;
        // Only inner separators, 1 to count - 2, have a threshold. A class range left in the field
        // does not parse and so moves nothing.
        if (selected_ != nullptr && a >= 1 && a <= count - 2 && ParseNumber(separatorField_->GetValue(), value)) {
            // With boundaries 0.5 and 2, separator 2 is boundary 1 and may lie between 0.5 and the
            // upper limit; 0.4 is refused and 2.000 is put back.
            const FactorInterval interval = BoundaryInterval(a - 1, Boundaries(), lower_, upper_);
            if (interval.Contains(value)) {
                // A failed operation has told the user; the view shows what is stored.
                static_cast<void>(OperationManager::MoveFactorLimit(list_.Sets(), a - 1, value));
                separators[static_cast<std::size_t>(a)]->position = Scale().PositionOf(value);
                bar_->Refresh(false);
            } else {
                ResetField(kSeparatorField, Threshold(a - 1), kSeparatorBoundsMessage);
            }
        }
    } else {
        const std::vector<double> boundaries = Boundaries();
        if (ParseNumber(lowerField_->GetValue(), value)) {
            // The lower limit is judged against the upper limit still in force, and the upper one
            // below against the lower just accepted. Without boundaries, going from 0.001 - 1000
            // to 2000 - 5000 therefore needs the upper limit entered first.
            if (AcceptsLowerLimit(value, boundaries, upper_))
                lower_ = value;
            else
                ResetField(kLowerField, lower_, kLowerLimitMessage);
        }
        if (ParseNumber(upperField_->GetValue(), value)) {
            if (AcceptsUpperLimit(value, boundaries, lower_))
                upper_ = value;
            else
                ResetField(kUpperField, upper_, kUpperLimitMessage);
        }
        // Taken after the limits are settled, because it copies them.
        const RegulationFactorScale scale = Scale();
        // The thresholds stay and only their positions change: when the lower limit goes from
        // 0.001 to 0.01 below an upper limit of 1000, boundary 1 moves from 188 to 150 on a width
        // of 376. The two end separators keep their places.
        for (int i = 0; i + 2 < count; ++i)
            separators[static_cast<std::size_t>(i) + 1]->position = scale.PositionOf(boundaries[static_cast<std::size_t>(i)]);
    }
    bar_->Refresh(false);
    ColoursChanged(separators);
    // Cleared last, as the message boxes of ResetField must still find it set.
    applyingField_ = false;
}

void RegulationFactorsPanel::OnTextEnter(wxCommandEvent& event) { ApplyField(event.GetId()); }

void RegulationFactorsPanel::OnKillFocus(wxFocusEvent& event)
{
    // Skipped before any return, because the native text control needs the focus event for its own
    // handling.
    event.Skip();
    // Fields lose the focus when their window closes too: nothing to apply.
    const wxWindow* frame = wxGetTopLevelParent(this);
    // The frame's close handler hides it before Destroy, so the IsShown test also catches a focus
    // loss between the two.
    if (IsBeingDeleted() || (frame != nullptr && (frame->IsBeingDeleted() || !frame->IsShown())))
        return;
    if (auto* field = dynamic_cast<wxWindow*>(event.GetEventObject()))
        ApplyField(field->GetId());
}

// Clears the bar's own selection marks only; selected_ and selectedIndex_ keep the last separator.
void RegulationFactorsPanel::OnLeftUp(wxMouseEvent& event)
{
    bar_->SelectAll(false);
    bar_->Refresh(false);
    event.Skip();
}
