#pragma once

#include "compare/ColourBarListener.h"

class ColourPickerPanel;
class Core;

// What the pages that show a gel comparison's classes on a colour bar
// (the scatter page, the match report) do alike: a picked segment shows
// its colour in the picker beside the bar, and the bar's help texts go to
// the status line.
class ComparisonBarListener : public ColourBarListener, public ColourBarStatusSink {
public:
    void SegmentSelected(ColourSeparator* left, ColourSeparator* right, bool leftSide) override;
    void ShowHelpText(const wxString& text) override;

protected:
    explicit ComparisonBarListener(Core* core) : core_(core) {}
    void SetPicker(ColourPickerPanel* picker) { picker_ = picker; }

private:
    Core* core_;
    ColourPickerPanel* picker_ = nullptr;
};
