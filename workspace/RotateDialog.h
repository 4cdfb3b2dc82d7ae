#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class ExperimentFrame;
class Gel;
class wxRadioBox;
class wxRadioButton;
class wxTextCtrl;

// The angle typed for "Any degree", in degrees: the whole text (surrounding
// blanks allowed) as a decimal number. False for anything else, "nan" and
// "inf" included: a rotation by them has no meaning.
bool ParseRotationAngle(const std::string& text, double& degrees);

// RotateDialog: "Rotate", how the selected gel images turn: a quarter turn
// ("90 degrees", chosen at start) or by the typed angle ("Any degree", the
// field enabled only then), to the right or to the left. "Rotate" ends it
// with wxID_OK.
class RotateDialog : public wxDialog {
public:
    // Window ids of the controls.
    static constexpr int kDirectionId = 2;
    static constexpr int kQuarterTurnId = 3;
    static constexpr int kAnyAngleId = 4;
    static constexpr int kRotateId = 5;

    explicit RotateDialog(wxWindow* parent);

    // The angle field as a number; false when it holds none.
    bool GetAngle(double& degrees) const;
    bool IsQuarterTurn() const;
    // "Right  " is chosen.
    bool IsClockwise() const;

    wxRadioButton* QuarterTurnButton() const { return quarterTurn_; }
    wxRadioButton* AnyAngleButton() const { return anyAngle_; }
    wxTextCtrl* AngleField() const { return angle_; }
    wxRadioBox* DirectionBox() const { return direction_; }

private:
    void OnAngleKind(wxCommandEvent& event);

    wxRadioButton* quarterTurn_ = nullptr;
    wxRadioButton* anyAngle_ = nullptr;
    wxTextCtrl* angle_ = nullptr;
    wxRadioBox* direction_ = nullptr;
};

// "Rotate...": nothing without gels; else asks with a RotateDialog over the
// experiment window and turns the gels in one ROTATE_IMAGES operation; an angle that is not a number
// turns nothing and says nothing. Every thumbnail of the experiment panel is
// drawn again afterwards.
void RotateImagesCommand(ExperimentFrame& frame, const std::vector<Gel*>& gels);
