/*
 * Lets the user edit, test and store the server, port and web address of the Sarnoquel connection.
 * SetupSarnoquelConnection reads the settings into local strings, Run passes them through the text
 * fields, and only OK brings them back to be written. The two Test buttons work on what the fields
 * hold at that moment, so an entry can be tried before it is stored.
 */
#include "app/IdentificationServerDialog.h"

#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "gui/TextFit.h"
#include "gui/WindowHelpers.h"
#include "core/base/ConfigStore.h"
#include "core/base/CoreServices.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned. A text shorter than the prefix gives false.
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string SarnoquelServerProblem(const std::string& server, const std::string& port)
{
    return server.empty() || port.empty() ? "Please enter a valid server and port." : "";
}

std::string SarnoquelUrlProblem(const std::string& url)
{
    return url.empty() ? "Please enter a valid URL." : "";
}

std::string CompleteSarnoquelUrl(const std::string& url)
{
    return StartsWith(url, "http://") || StartsWith(url, "https://") ? url : "http://" + url;
}

SarnoquelServerDialog::SarnoquelServerDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Sarnoquel Connection Setup", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Sarnoquel Setup");
    // The group's controls are children of the static box, as wxWidgets advises for a
    // wxStaticBoxSizer; OK and Cancel belong to the dialog itself.
    wxWindow* box = group->GetStaticBox();
    // Three columns, filled in the order of the Add calls: label, entry, Test button. Server and
    // port share one cell through a nested row, so both grid rows keep three items.
    auto* grid = new wxFlexGridSizer(3, 5, 5);
    grid->Add(new wxStaticText(box, wxID_ANY, "Sarnoquel Server (IP or hostname):"), 0, wxALIGN_CENTER_VERTICAL);
    auto* serverRow = new wxBoxSizer(wxHORIZONTAL);
    server_ = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(250, -1));
    port_ = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(50, -1));
    // 50 pixels hold four digits beside GTK's padding: "47123" showed as
    // "7123".
    WidenToShow(*port_, "65535", 50);
    serverRow->Add(server_, 0, wxALIGN_CENTER_VERTICAL);
    serverRow->Add(new wxStaticText(box, wxID_ANY, "Port:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    serverRow->Add(port_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(serverRow, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxButton(box, kTestServerId, "Test"));
    grid->Add(new wxStaticText(box, wxID_ANY, "Sarnoquel Website URL:"), 0, wxALIGN_CENTER_VERTICAL);
    url_ = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(340, -1));
    grid->Add(url_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxButton(box, kTestUrlId, "Test"));
    group->Add(grid, 0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 0, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    // Centring works from the current size, so it comes after the sizer has fitted the dialog.
    Centre(wxBOTH);

    // Button events travel up from the static box to the dialog, where the id tells the two Test
    // buttons apart. OK and Cancel need no handler: wxDialog ends the modal loop for their
    // standard ids.
    Bind(wxEVT_BUTTON, &SarnoquelServerDialog::OnTestServer, this, kTestServerId);
    Bind(wxEVT_BUTTON, &SarnoquelServerDialog::OnTestUrl, this, kTestUrlId);
}

int SarnoquelServerDialog::Run(std::string& server, std::string& port, std::string& url)
{
    // ChangeValue fills a field without sending a text event, which SetValue would do.
    server_->ChangeValue(wxString::FromUTF8(server));
    port_->ChangeValue(wxString::FromUTF8(port));
    url_->ChangeValue(url.empty() ? wxString("http://") : wxString::FromUTF8(url));
    const int result = ShowModal();
    if (result == wxID_OK) {
        server = server_->GetValue().utf8_string();
        port = port_->GetValue().utf8_string();
        url = url_->GetValue().utf8_string();
    }
    return result;
}

void SarnoquelServerDialog::OnTestServer(wxCommandEvent&)
{
    const std::string server = server_->GetValue().utf8_string();
    const std::string port = port_->GetValue().utf8_string();
    if (const std::string problem = SarnoquelServerProblem(server, port); !problem.empty()) {
        ShowMessageBox(problem, kProductName, wxOK, this);
        return;
    }
    std::string message;
    bool passed = false;
    bool cancelled = false;
    {
        // A server that accepts the connection and then says nothing keeps
        // the test waiting for its whole time-out; the exchange yields to
        // this scope while it waits, so that the status dialog's Cancel
        // ends it.
        StatusDialogScope status(this);
        status.ShowText("Testing the connection to the Sarnoquel server");
        passed = TestSarnoquelConnection(server, port, message);
        // Read inside the block, because the scope object is gone after the brace. The verdict box
        // below is shown only once that scope has ended.
        cancelled = !status.ShouldContinue();
    }
    // Checked before the result: after a cancel even a passed test shows no verdict.
    if (cancelled) {
        // The user stopped it: no verdict to show, the dialog stays.
        ShowStatusText("The connection test was cancelled.");
        return;
    }
    ShowMessageBox(wxString::FromUTF8((passed ? "Test successful.\n\n" : "Test failed.\n\n") + message), kProductName,
                   wxOK, this);
}

void SarnoquelServerDialog::OnTestUrl(wxCommandEvent&)
{
    const std::string typed = url_->GetValue().utf8_string();
    if (const std::string problem = SarnoquelUrlProblem(typed); !problem.empty()) {
        ShowMessageBox(problem, kProductName, wxOK, this);
        return;
    }
    const std::string url = CompleteSarnoquelUrl(typed);
    // The field takes over the completed address, so that a later OK stores what the test opened.
    if (url != typed)
        url_->ChangeValue(wxString::FromUTF8(url));
    ShellOpen(url);
}

void SetupSarnoquelConnection(wxWindow* parent, ConfigStore& config)
{
    std::string server = GetSarnoquelServer(config);
    std::string port = GetSarnoquelServerPort(config);
    std::string url = GetSarnoquelUrl(config);
    SarnoquelServerDialog dialog(parent);
    // Leaving by anything but OK writes no setting, not even one whose test passed.
    if (dialog.Run(server, port, url) != wxID_OK)
        return;
    SetSarnoquelServer(config, server);
    SetSarnoquelServerPort(config, port);
    SetSarnoquelUrl(config, url);
    // The values hold for this session; a settings file that cannot be
    // written keeps the earlier ones.
    static_cast<void>(config.Flush());
}
