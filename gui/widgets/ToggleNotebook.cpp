/*
 * Hands the notebook a 10 x 10 image list to own and makes unmodified TAB send the going-back
 * command.
 */
#include "gui/widgets/ToggleNotebook.h"

#include <wx/accel.h>
#include <wx/imaglist.h>

ToggleNotebook::ToggleNotebook(wxWindow* parent, long style) : NotebookTabsPanel(parent, wxID_ANY, style, "notebook")
{
    images_ = new wxImageList(10, 10, true);
    AssignImageList(images_);
    wxAcceleratorEntry tab(wxACCEL_NORMAL, WXK_TAB, kToggleCommand);
    SetAcceleratorTable(wxAcceleratorTable(1, &tab));
}
