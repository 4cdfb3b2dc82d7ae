#pragma once

#include <wx/dialog.h>

class Calibration;
class CalibrationEditorHost;
class CalibrationPlot;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// CalibrationEditorDialog: "Edit calibration points", the one editor of the
// program for the calibration points of one gel. The user offers a position
// from the gel view, gives its pI, MW or mass, and sets, steps through or
// deletes points; the plot shows the chosen axis's function. It edits the
// gel's own Calibration, so views read the change at once; the calibration
// is stored when the editor closes, and only when a point was set or
// deleted.
class CalibrationEditorDialog : public wxDialog {
public:
    enum Id {
        kNext = 2603,
        kSet = 2604,
        kDelete = 2605,
        kDeleteKey = 2606,
        kAxisFixed = 2607,
    };

    // Opens the editor for the host's gel, closing one open for another
    // gel's calibration first, and offers (x, y, intensity): "Edit Point(s)"
    // (exact false) picks the nearest point, "Add Point" (exact true) only
    // one within 0.1 pixel. Null when the host shows no gel.
    static CalibrationEditorDialog* Open(CalibrationEditorHost& host, wxWindow* parent, float x, float y,
                                         float intensity, bool exact);
    // The open editor, or null.
    static CalibrationEditorDialog* Current();
    static bool IsOpen() { return Current() != nullptr; }
    // Stores the calibration when a point was set or deleted and the host
    // still shows its gel, then destroys the editor.
    static void CloseEditor();

    void OfferPoint(float x, float y, float intensity, bool exact);
    void ShowPoint(int index);
    // The buttons, the value choice and the function choice, as the user
    // presses or chooses them.
    void RunCommand(int id);
    void ChooseAxis(int axis);
    void ChooseFunction(int mode);

    CalibrationEditorHost& GetHost() { return host_; }
    Calibration& GetCalibration() { return calibration_; }
    CalibrationPlot* GetPlot() { return plot_; }
    bool IsChanged() const { return changed_; }
    wxString GetPointLabel() const;
    wxTextCtrl* GetValueField(int axis);
    wxStaticText* GetPositionLabel(int which);  // 0 X, 1 Y, 2 I
    wxButton* GetButton(int id);

private:
    CalibrationEditorDialog(CalibrationEditorHost& host, wxWindow* parent, Calibration& calibration);
    ~CalibrationEditorDialog() override;

    void OnClose(wxCloseEvent& event);
    void OnButton(wxCommandEvent& event);
    void Next();
    void RefreshAfterEdit();

    CalibrationEditorHost& host_;
    wxTextCtrl* fields_[3] = {};
    wxStaticText* pointLabel_ = nullptr;
    wxStaticText* positions_[3] = {};
    Calibration& calibration_;
    CalibrationPlot* plot_ = nullptr;
    wxButton* next_ = nullptr;
    wxButton* set_ = nullptr;
    wxButton* delete_ = nullptr;
    wxChoice* valueChoice_ = nullptr;
    wxChoice* functionChoice_ = nullptr;
    wxCheckBox* axisFixed_ = nullptr;
    bool changed_ = false;
};
