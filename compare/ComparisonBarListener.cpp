#include "compare/ComparisonBarListener.h"

#include "compare/ColourPickerPanel.h"
#include "core/base/Core.h"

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
