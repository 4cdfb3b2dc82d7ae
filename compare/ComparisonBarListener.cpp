/*
 * Links a page's flat colour bar with its picker and passes the bar's help texts to the status
 * line.
 */
#include "compare/ComparisonBarListener.h"

#include "compare/ColourBarCtrl.h"
#include "compare/ColourPickerPanel.h"
#include "core/base/CoreServices.h"

// A flat segment has a single colour, kept in its left separator's colourAbove, so the right
// separator and the side are ignored.
void ComparisonBarListener::SegmentSelected(ColourSeparator* left, ColourSeparator*, bool)
{
    if (left != nullptr && picker_ != nullptr)
        picker_->SetColour(left->colourAbove);
}

void ComparisonBarListener::ShowHelpText(const wxString& text)
{
    if (core_ != nullptr)
        core_->SetStatusText(text.utf8_string());
}

void ComparisonBarListener::MakePickerAndBar(wxWindow* page, const wxSize& size)
{
    picker_ = new ColourPickerPanel(page, wxDefaultPosition, size);
    bar_ = new ColourBarCtrl(page, wxDefaultPosition, size);
    bar_->SetGradientMode(false);
    bar_->SetStatusSink(this);
    bar_->SetListener(this);
    picker_->SetTarget(bar_);
    picker_->SetNotify(true);
}
