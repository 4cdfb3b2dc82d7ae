#pragma once

#include "compare/ColourBarListener.h"

class ColourBarCtrl;
class ColourPickerPanel;
class CoreServices;
class wxSize;
class wxWindow;

// What the pages that show a gel comparison's classes on a colour bar
// (the scatter page, the match report) do alike: a picked segment shows
// its colour in the picker beside the bar, and the bar's help texts go to
// the status line. The picker and the bar are children of the page.
class ComparisonBarListener : public ColourBarListener, public ColourBarStatusSink {
public:
    void SegmentSelected(ColourSeparator* left, ColourSeparator* right, bool leftSide) override;
    void ShowHelpText(const wxString& text) override;

    ColourPickerPanel& Picker() { return *picker_; }
    ColourBarCtrl& Bar() { return *bar_; }

protected:
    explicit ComparisonBarListener(CoreServices* core) : core_(core) {}
    // Creates the picker and the flat bar, both `size` large, the picker's
    // colours going to the bar and the bar's edits to this listener.
    void MakePickerAndBar(wxWindow* page, const wxSize& size);

    ColourPickerPanel* picker_ = nullptr;
    ColourBarCtrl* bar_ = nullptr;

private:
    CoreServices* core_;
};
