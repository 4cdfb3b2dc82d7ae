#include "gui/StatusDialogScope.h"

#include "gui/ProcessingStatusDialog.h"
#include "core/base/CoreServices.h"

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
    // The work's last text goes before the windows are enabled again: GTK
    // tells the toolbar tool under the pointer that the pointer entered it
    // while they are enabled, and the frame keeps the status text of that
    // moment to put back when the pointer leaves the tool (the tools have no
    // help text of their own), which left "Saving spots ..." standing after
    // the work had ended.
    ShowStatusText("");
    disabler_.reset();
    if (ProcessingStatusDialog* dialog = dialog_.get()) {
        dialog->Hide();
        dialog->Destroy();
    }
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
