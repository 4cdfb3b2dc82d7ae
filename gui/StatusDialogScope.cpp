#include "gui/StatusDialogScope.h"

#include "gui/ProcessingStatusDialog.h"
#include "core/base/Core.h"

#include <wx/app.h>
#include <wx/utils.h>

StatusDialogScope::StatusDialogScope(wxWindow* parent, bool allowYield) : ProgressScope(allowYield)
{
    if (parent)
        dialog_ = new ProcessingStatusDialog(parent);
    disabler_ = std::make_unique<wxWindowDisabler>(static_cast<wxWindow*>(dialog_.get()));
}

StatusDialogScope::~StatusDialogScope()
{
    disabler_.reset();
    if (ProcessingStatusDialog* dialog = dialog_.get()) {
        dialog->Hide();
        dialog->Destroy();
    }
    ShowStatusText("");
}

ProcessingStatusDialog* StatusDialogScope::Dialog() const { return dialog_.get(); }

void StatusDialogScope::ShowDialog(bool show)
{
    if (ProcessingStatusDialog* dialog = dialog_.get())
        dialog->Show(show);
}

void StatusDialogScope::ShowText(const std::string& text)
{
    if (ProcessingStatusDialog* dialog = dialog_.get())
        dialog->ShowDone(text);
    ShowStatusText(text);
}

void StatusDialogScope::YieldToEventLoop()
{
    // Only if needed: a yield asked for inside another yield does nothing.
    if (wxTheApp)
        wxTheApp->Yield(true);
}

void StatusDialogScope::ShowFraction(double fraction)
{
    if (ProcessingStatusDialog* dialog = dialog_.get())
        dialog->ShowFraction(fraction);
}
