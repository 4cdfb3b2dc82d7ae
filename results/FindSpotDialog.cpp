/*
 * Finds super spots by id, by annotation text or by the spot nearest to a position, and turns the
 * rows picked from the hits into a spot selection in the experiment. Typing or clicking in a field
 * settles which search is active, and Search follows that. Each kind of search refills results_,
 * whose order is the order of the list rows, so a row number is also an index into it. Picking a
 * row only starts a timer; when that fires, the selected rows are gathered, their super spots
 * selected and the view centred on the clicked one.
 */
#include "results/FindSpotDialog.h"

#include "core/experiment/Core.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "gui/TextFit.h"
#include "model/metadata/AnnotationSearch.h"
#include "model/results/FindSpotSearch.h"
#include "viewer/SpotChangeListener.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr int kTimerId = 9231;
// Each further selection event starts the wait again, so a range of rows picked in one go is
// handled once, 300 ms after its last event.
constexpr int kSelectionDelayMs = 300;

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Gives null without an experiment, so callers test the one pointer for both cases.
GelComparison* ComparisonOf(Experiment* experiment)
{
    return experiment != nullptr ? &experiment->GetMultiMatch().Comparison() : nullptr;
}

}  // namespace

FindSpotListCtrl::FindSpotListCtrl(wxWindow* parent, wxWindowID id)
    : wxListView(parent, id, wxDefaultPosition, wxSize(375, 250), wxLC_REPORT)
{
    // The list's selection event does not tell whether Ctrl was held, so the press before it is
    // noted here. A selection made by keyboard reuses the value of the last press. Without Skip
    // the list would not handle the click itself.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        addToSelection = event.ControlDown();
        event.Skip();
    });
}

FindSpotTextCtrl::FindSpotTextCtrl(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxTextCtrl(parent, id, "", wxDefaultPosition, size, 0, wxDefaultValidator, "text")
{
    // The bold font that marks the active search is taller in GTK's entry:
    // the size of the normal font stays, so that the rows keep their height
    // whichever field is marked.
    SetMinSize(wxSize(size.x, GetBestSize().y));
}

FindSpotDialog::FindSpotDialog(wxWindow* parent, FindSpotHost& host)
    : wxDialog(parent, wxID_ANY, "Find spot", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      host_(host), timer_(this, kTimerId)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 4, 4);
    idField_ = new FindSpotTextCtrl(this, kIdField, wxSize(120, -1));
    searchButton_ = new wxButton(this, kSearchButton, "Search", wxDefaultPosition, wxSize(68, -1));
    searchButton_->Disable();
    xField_ = new FindSpotTextCtrl(this, kXField, wxSize(40, -1));
    yField_ = new FindSpotTextCtrl(this, kYField, wxSize(40, -1));
    piField_ = new FindSpotTextCtrl(this, kPiField, wxSize(40, -1));
    mwField_ = new FindSpotTextCtrl(this, kMwField, wxSize(40, -1));

    grid->Add(new wxStaticText(this, 9230, "ID or annotation: "), 0, wxALIGN_CENTRE_VERTICAL);
    auto* idRow = new wxBoxSizer(wxHORIZONTAL);
    idRow->Add(idField_, 0, wxRIGHT, 4);
    idRow->Add(searchButton_);
    grid->Add(idRow);
    grid->Add(new wxStaticText(this, 9228, "or    X = "), 0, wxALIGN_CENTRE_VERTICAL);
    auto* xyRow = new wxBoxSizer(wxHORIZONTAL);
    xyRow->Add(xField_);
    xyRow->Add(new wxStaticText(this, 9229, "Y = "), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 4);
    xyRow->Add(yField_);
    xyRow->AddSpacer(28);
    grid->Add(xyRow);
    grid->Add(new wxStaticText(this, 9226, "or   pI = "), 0, wxALIGN_CENTRE_VERTICAL);
    auto* piRow = new wxBoxSizer(wxHORIZONTAL);
    piRow->Add(piField_);
    piRow->Add(new wxStaticText(this, 9227, "MW = "), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 4);
    piRow->Add(mwField_);
    piRow->AddSpacer(28);
    grid->Add(piRow);
    column->Add(grid, 0, wxALL, 6);

    resultList_ = new FindSpotListCtrl(this, wxID_ANY);
    resultList_->AppendColumn("SuperSpot-ID", wxLIST_FORMAT_LEFT, WidthToShow(*resultList_, "SuperSpot-ID", 80));
    resultList_->AppendColumn("Text", wxLIST_FORMAT_LEFT, 800);
    column->Add(resultList_, 1, wxEXPAND | wxALL, 6);
    SetSizerAndFit(column);

    idField_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnIdTextChanged(); });
    for (wxTextCtrl* field : {xField_, yField_, piField_, mwField_})
        field->Bind(wxEVT_TEXT, [this, field](wxCommandEvent&) { OnPositionTextChanged(field->GetId()); });
    // A click in a field that is already filled makes its search the active one again without any
    // typing, by running the same handler as a text change.
    for (wxTextCtrl* field : {idField_, xField_, yField_, piField_, mwField_}) {
        field->Bind(wxEVT_LEFT_UP, [this, field](wxMouseEvent& event) {
            if (field == idField_)
                OnIdTextChanged();
            else
                OnPositionTextChanged(field->GetId());
            event.Skip();
        });
    }
    searchButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Search(); });
    resultList_->Bind(wxEVT_LIST_ITEM_SELECTED, &FindSpotDialog::OnItemSelected, this);
    resultList_->Bind(wxEVT_LIST_KEY_DOWN, [](wxListEvent&) {});
    Bind(wxEVT_TIMER, &FindSpotDialog::OnTimer, this, kTimerId);
    Bind(wxEVT_LEFT_DOWN, [](wxMouseEvent&) {});
    // Esc closes the dialog as its title bar's close box does (it stays,
    // hidden, for the next "Find Spot..."): without a Cancel button the
    // dialog would not react to it.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
            Close();
            return;
        }
        event.Skip();
    });
    UpdateFonts();
}

// When the dialog is destroyed during the selection delay, its busy cursor is still on. wxWidgets
// counts begin and end calls, so the pending one has to be ended here or the cursor would stay
// busy for the whole program.
FindSpotDialog::~FindSpotDialog()
{
    timer_.Stop();
    if (busy_)
        wxEndBusyCursor();
}

wxTextCtrl* FindSpotDialog::Field(int id) const
{
    switch (id) {
    case kIdField: return idField_;
    case kXField: return xField_;
    case kYField: return yField_;
    case kPiField: return piField_;
    case kMwField: return mwField_;
    default: return nullptr;
    }
}

// Each of the two fields is enabled only when the calibration of the selected gel has its axis;
// without a gel both are off. Disabling does not clear a field, so text left in it still counts
// when the search mode is worked out.
void FindSpotDialog::UpdateCalibratedFields()
{
    Gel* gel = GetSelectedGel();
    Calibration* calibration = gel != nullptr ? &gel->Info().GetCalibration() : nullptr;
    piField_->Enable(calibration != nullptr && calibration->HasIsoelectricAxis());
    mwField_->Enable(calibration != nullptr && calibration->HasMwAxis());
}

// Text in the id field takes over from a position search, while the position fields keep their
// contents. Emptying the field does not bring the position search back; that takes an edit or a
// click in one of the position fields.
void FindSpotDialog::OnIdTextChanged()
{
    if (!idField_->IsEmpty()) {
        idMode_ = true;
        positionMode_ = false;
    } else {
        idMode_ = false;
    }
    UpdateFonts();
}

// A position needs one value across (X or pI) and one down (Y or MW). Mixed pairs count too: X
// with MW is enough, X with pI is not.
void FindSpotDialog::OnPositionTextChanged(int fieldId)
{
    const bool x = !xField_->IsEmpty();
    const bool y = !yField_->IsEmpty();
    const bool pi = !piField_->IsEmpty();
    const bool mw = !mwField_->IsEmpty();
    if ((x || pi) && (y || mw)) {
        // While a search is active, only the axis of the touched field changes its preference:
        // typing a pI beside a filled X and Y prefers pI and leaves the choice between Y and MW
        // alone. Emptying a field changes neither.
        if (idMode_ || positionMode_) {
            const wxTextCtrl* field = Field(fieldId);
            if (field != nullptr && !field->IsEmpty()) {
                if (fieldId == kXField || fieldId == kPiField)
                    piPreferred_ = fieldId == kPiField;
                else if (fieldId == kYField || fieldId == kMwField)
                    mwPreferred_ = fieldId == kMwField;
            }
        } else {
            // With no search active before, a filled pI or MW is preferred, even beside a filled X
            // or Y.
            piPreferred_ = pi;
            mwPreferred_ = mw;
        }
        idMode_ = false;
        positionMode_ = true;
    } else {
        positionMode_ = false;
    }
    UpdateFonts();
}

void FindSpotDialog::UpdateFonts()
{
    searchButton_->Enable(idMode_ || positionMode_);
    // The id field may be bold from the previous call, so the weight is set back before this font
    // serves as the normal one.
    wxFont normal = idField_->GetFont();
    normal.SetWeight(wxFONTWEIGHT_NORMAL);
    const wxFont bold = normal.Bold();
    for (wxTextCtrl* field : {idField_, xField_, yField_, piField_, mwField_})
        field->SetFont(normal);
    if (idMode_)
        idField_->SetFont(bold);
    // One field per axis turns bold. With X filled and pI empty or not preferred it is X; with X
    // empty it is pI.
    if (positionMode_) {
        (xField_->IsEmpty() || piPreferred_ ? piField_ : xField_)->SetFont(bold);
        (yField_->IsEmpty() || mwPreferred_ ? mwField_ : yField_)->SetFont(bold);
    }
}

void FindSpotDialog::Search()
{
    if (idMode_ && !idField_->IsEmpty()) {
        wxBusyCursor busy;
        SearchText();
        return;
    }
    // A negative value counts as no pixel position for that axis, and only then is a filled pI or
    // MW field looked at.
    double x = ReadPixelField(Utf8(xField_->GetValue()));
    double y = ReadPixelField(Utf8(yField_->GetValue()));
    if ((x < 0 && !piField_->IsEmpty()) || (y < 0 && !mwField_->IsEmpty())) {
        Gel* gel = GetSelectedGel();
        if (gel != nullptr) {
            const double pi = ReadLeadingNumber(Utf8(piField_->GetValue()));
            const double mw = ReadLeadingNumber(Utf8(mwField_->GetValue()));
            const Image16& image = gel->RawImage();
            const CalibratedPosition at =
                ConvertPiMwToPosition(gel->Info().GetCalibration(), image.width, image.height, pi, mw);
            // The converted coordinates are optional: an axis the conversion leaves unset keeps
            // the pixel value read before.
            if (at.x)
                x = *at.x;
            if (at.y)
                y = *at.y;
        }
    }
    // An axis still without a value becomes 0 here. The next step rounds to the nearest pixel,
    // halves upwards: 12.4 gives 12 and 12.5 gives 13.
    x = std::max(0.0, x);
    y = std::max(0.0, y);
    SearchPosition(static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)));
}

void FindSpotDialog::SearchText()
{
    // Clearing comes before the checks, so a text that cannot be searched, or a missing
    // experiment, leaves an empty list rather than the hits of the last search.
    results_.clear();
    chosenRows_.clear();
    resultList_->DeleteAllItems();
    const std::string text = Utf8(idField_->GetValue());
    const SpotSearchRequest request = ClassifySpotSearchText(text);
    GelComparison* comparison = ComparisonOf(host_.GetExperiment());
    if (comparison == nullptr || request.kind == SpotSearchRequest::None)
        return;
    const int count = comparison->GetSuperSpotCount();
    // An id gives at most one row, the first super spot that displays it. Its name is shown, or
    // the typed text when it has none.
    if (request.kind == SpotSearchRequest::Id) {
        for (int i = 0; i < count; ++i) {
            SuperSpot* superSpot = comparison->GetSuperSpot(i);
            if (superSpot != nullptr && superSpot->GetDisplayId() == request.id) {
                results_.push_back({superSpot->Name().empty() ? text : superSpot->Name(), request.id});
                break;
            }
        }
    } else {
        // The annotation search is given the database ids of the super spots in this comparison.
        std::set<int32_t> ids;
        for (int i = 0; i < count; ++i) {
            if (SuperSpot* superSpot = comparison->GetSuperSpot(i))
                ids.insert(superSpot->DatabaseId());
        }
        for (AnnotationSearchHit& hit : SearchSuperSpotAnnotations(text, ids))
            results_.push_back({std::move(hit.text), hit.superSpotId});
    }
    ShowResults(true);
}

// Row i must show results_[i], because the selection code later uses row numbers as indexes into
// results_. Sorting the list alone would make rows select other super spots.
void FindSpotDialog::ShowResults(bool coloured)
{
    resultList_->DeleteAllItems();
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const long row = resultList_->InsertItem(static_cast<long>(i), wxString::Format("%d", results_[i].superSpotId));
        resultList_->SetItem(row, 1, wxString::FromUTF8(results_[i].text));
        // The ids of a text search would be blue and their texts black, but
        // GTK's list draws a row in one colour: the texts decide, as the
        // column a person reads.
        if (coloured)
            resultList_->SetItemTextColour(row, *wxBLACK);
    }
}

// Without a gel or a nearest spot the previous results stay in the list, unlike in a text search.
// A hit gives a single row with an empty text, holding the id of the super spot the nearest spot
// belongs to.
void FindSpotDialog::SearchPosition(int x, int y)
{
    Gel* gel = GetSelectedGel();
    if (gel == nullptr)
        return;
    SpotList& spots = gel->Spots();
    const int nearest = FindNearestSpotIndex(spots, x, y);
    if (nearest < 0)
        return;
    results_.clear();
    chosenRows_.clear();
    results_.push_back({"", spots.ItemAt(nearest)->GetSuperSpotId()});
    ShowResults(false);
}

void FindSpotDialog::OnItemSelected(wxListEvent& event)
{
    clickedRow_ = static_cast<int>(event.GetIndex());
    // The busy cursor begins once for a whole run of selection events, since it is ended only once
    // when the rows are handled.
    if (!selectionPending_ && !busy_) {
        wxBeginBusyCursor();
        busy_ = true;
    }
    selectionPending_ = true;
    selectAlone_ = !resultList_->addToSelection;
    timer_.StartOnce(kSelectionDelayMs);
}

void FindSpotDialog::OnTimer(wxTimerEvent&) { ChooseSelectedRows(); }

void FindSpotDialog::ChooseSelectedRows()
{
    // The rows are read when the timer fires, not collected from the events, so rows deselected
    // during the delay are left out.
    chosenRows_.clear();
    for (long row = resultList_->GetFirstSelected(); row != -1; row = resultList_->GetNextSelected(row))
        chosenRows_.push_back(static_cast<int>(row));
    if (chosenRows_.empty())
        return;
    // SelectResults uses clickedRow_ as an index without checking it, and results_ may have been
    // replaced since the click. An index out of range falls back to the first selected row.
    if (clickedRow_ < 0 || clickedRow_ >= static_cast<int>(results_.size()))
        clickedRow_ = chosenRows_.front();
    SelectResults();
    if (busy_) {
        wxEndBusyCursor();
        busy_ = false;
    }
    selectionPending_ = false;
}

void FindSpotDialog::SelectResults()
{
    Experiment* experiment = host_.GetExperiment();
    GelComparison* comparison = ComparisonOf(experiment);
    if (comparison == nullptr)
        return;
    const int32_t target = results_[static_cast<std::size_t>(clickedRow_)].superSpotId;
    // A plain click replaces the spot selection of the experiment, a Ctrl click adds to it. The
    // flag then returns to replacing until the next selection event sets it.
    if (selectAlone_)
        comparison->DeselectAllSpots();
    selectAlone_ = true;
    // Several annotation hits can belong to one super spot. The set merges them, so rows with the
    // ids 7, 7 and 12 select two super spots.
    std::set<int32_t> chosen;
    for (int row : chosenRows_) {
        if (row >= 0 && row < static_cast<int>(results_.size()))
            chosen.insert(results_[static_cast<std::size_t>(row)].superSpotId);
    }
    SuperSpot* targetSuperSpot = nullptr;
    // Walking the comparison rather than the rows finds the super spots that exist now. All chosen
    // ones are selected, but only the clicked one becomes the target to centre on.
    for (int i = 0; i < comparison->GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = comparison->GetSuperSpot(i);
        if (superSpot == nullptr || chosen.count(superSpot->DatabaseId()) == 0)
            continue;
        ComparedSuperSpot(*superSpot, *comparison).SelectSpots(true);
        if (superSpot->DatabaseId() == target)
            targetSuperSpot = superSpot;
    }
    // The other chosen super spots are already selected at this point; only centring and the
    // notice to the listener are dropped.
    if (targetSuperSpot == nullptr) {
        if (Core* core = experiment->GetOwnerCore())
            core->Ask("The spot was found in the experiment,\nbut it is currently unavailable.", false, false);
        return;
    }
    Gel* gel = GetSelectedGel();
    // The listener hears of a click only when centring worked, so it is not told of a super spot
    // that the view could not show.
    if (gel != nullptr && host_.CenterOnSuperSpot(targetSuperSpot, gel)) {
        if (SpotChangeListener* listener = host_.GetListener())
            listener->OnSpotEvent(targetSuperSpot, nullptr, gel, SpotChangeListener::kSpotClicked);
    }
}
