#include "gui/MessageBox.h"

#include "gui/Unattended.h"

#include <wx/mdi.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {

wxWeakRef<wxMDIParentFrame>& MainWindowRef()
{
    static wxWeakRef<wxMDIParentFrame> frame;
    return frame;
}

wxWindow* ActiveChildOr(wxMDIParentFrame* frame)
{
    if (wxMDIChildFrame* child = frame->GetActiveChild())
        return child;
    return frame;
}

int UnattendedAnswer(long style)
{
    if (style & wxCANCEL)
        return wxCANCEL;
    if (style & wxYES_NO)
        return wxNO;
    return wxOK;
}

const char* AnswerName(int answer)
{
    switch (answer) {
    case wxCANCEL:
        return "Cancel";
    case wxNO:
        return "No";
    case wxYES:
        return "Yes";
    default:
        return "OK";
    }
}

}  // namespace

void SetMainWindow(wxMDIParentFrame* frame) { MainWindowRef() = frame; }

wxMDIParentFrame* GetMainWindow() { return MainWindowRef().get(); }

wxWindow* GetDialogParent(wxWindow* window)
{
    wxMDIParentFrame* main = GetMainWindow();
    if (!window)
        return main ? ActiveChildOr(main) : nullptr;
    if (main && window == main)
        return ActiveChildOr(main);
    // On GTK an experiment window's parent is the notebook of the client
    // area, not the main window: the climb stops at the experiment window.
    wxWindow* top = window;
    while (!dynamic_cast<wxMDIChildFrame*>(top) && top->GetParent() && top->GetParent() != main)
        top = top->GetParent();
    return top;
}

int ShowMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    if (IsUnattended()) {
        // A question's protocol says what the run answered, or no one can
        // tell afterwards what it did (a file kept or replaced).
        const int answer = UnattendedAnswer(style);
        std::string text = message.utf8_string();
        if ((style & (wxYES_NO | wxCANCEL)) != 0)
            text += std::string("\nAnswered: ") + AnswerName(answer);
        ReportUnattended(caption.utf8_string(), text);
        return answer;
    }
    if (!parent)
        parent = GetDialogParent(nullptr);
    return wxMessageBox(message, caption, style, parent);
}

bool IsShownWithParents(const wxWindow* window)
{
    if (!window)
        return false;
    for (const wxWindow* w = window; w; w = w->GetParent()) {
        if (!w->IsShown())
            return false;
    }
    return true;
}

TextInputDialog::TextInputDialog(const wxString& message, const wxString& defaultText)
    : wxTextEntryDialog(nullptr, message, kProductName, defaultText, wxOK | wxCANCEL)
{
    if (m_textctrl)
        m_textctrl->SelectAll();
}
