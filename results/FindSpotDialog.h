#pragma once

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdint>
#include <string>
#include <vector>

class Experiment;
class Gel;
class SpotChangeListener;
class SuperSpot;
class wxButton;

// What the find-spot dialog needs of its experiment window.
class FindSpotHost {
public:
    virtual ~FindSpotHost() = default;
    virtual Experiment* GetExperiment() = 0;
    // The one selected gel, or null when none or several are selected.
    virtual Gel* GetSelectedGel() = 0;
    // Centres the active gel views on the superspot; false when the window
    // has no active view set.
    virtual bool CenterOnSuperSpot(SuperSpot* superSpot, Gel* gel) = 0;
    virtual SpotChangeListener* GetListener() = 0;
};

// The result list: remembers whether the last mouse press held Control, so
// that the arrow keys extend or replace the selection as that click did.
class FindSpotListCtrl : public wxListView {
public:
    FindSpotListCtrl(wxWindow* parent, wxWindowID id);
    bool addToSelection = false;
};

// A search field: a click in it counts as a change of its text, so that
// clicking a filled field makes its search the active one.
class FindSpotTextCtrl : public wxTextCtrl {
public:
    FindSpotTextCtrl(wxWindow* parent, wxWindowID id, const wxSize& size);
};

struct FindSpotResult {
    std::string text;
    int32_t superSpotId = 0;
};

// FindSpotDialog: finds superspots of the experiment by id, by annotation
// text (a regular expression or a word) or by position on the selected gel
// (pixels, or pI and MW through the gel's calibration), lists them, and
// selects the chosen ones on all compared gels (300 ms after the last
// choice, so that a burst of arrow keys selects once).
class FindSpotDialog : public wxDialog {
public:
    static constexpr int kIdField = 9218;
    static constexpr int kSearchButton = 9219;
    static constexpr int kPiField = 9221;
    static constexpr int kMwField = 9222;
    static constexpr int kXField = 9223;
    static constexpr int kYField = 9224;

    FindSpotDialog(wxWindow* parent, FindSpotHost& host);
    ~FindSpotDialog() override;

    // The pI and MW fields are enabled when one gel is selected and its
    // calibration has that axis.
    void UpdateCalibratedFields();
    Gel* GetSelectedGel() { return host_.GetSelectedGel(); }

    // The text-changed handlers of the ID field and of a position field.
    void OnIdTextChanged();
    void OnPositionTextChanged(int fieldId);
    void Search();
    void SearchText();
    void SearchPosition(int x, int y);
    // The rows selected now are chosen (what the timer does).
    void ChooseSelectedRows();

    bool IdMode() const { return idMode_; }
    bool PositionMode() const { return positionMode_; }
    const std::vector<FindSpotResult>& Results() const { return results_; }
    wxTextCtrl* Field(int id) const;
    wxButton* SearchButton() const { return searchButton_; }
    FindSpotListCtrl* ResultList() const { return resultList_; }
    wxTimer& Timer() { return timer_; }

private:
    void OnItemSelected(wxListEvent& event);
    void OnTimer(wxTimerEvent& event);
    void UpdateFonts();
    void SelectResults();
    void ShowResults(bool coloured);

    FindSpotHost& host_;
    wxTextCtrl* idField_ = nullptr;
    wxTextCtrl* xField_ = nullptr;
    wxTextCtrl* yField_ = nullptr;
    wxTextCtrl* piField_ = nullptr;
    wxTextCtrl* mwField_ = nullptr;
    wxButton* searchButton_ = nullptr;
    FindSpotListCtrl* resultList_ = nullptr;
    wxTimer timer_;
    std::vector<FindSpotResult> results_;
    std::vector<int> chosenRows_;
    int clickedRow_ = -1;
    bool idMode_ = true;
    bool positionMode_ = false;
    bool piPreferred_ = false;
    bool mwPreferred_ = false;
    bool selectionPending_ = false;
    bool selectAlone_ = true;
    bool busy_ = false;
};
