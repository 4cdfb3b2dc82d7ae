#pragma once

#include "export/SarnoquelSettings.h"

#include <string>

#include <wx/dialog.h>

class ConfigStore;
class wxTextCtrl;

// The checks of the setup dialog: the message to show, empty when the entry
// will do. A server and a port are both needed for the connection test.
std::string SarnoquelServerProblem(const std::string& server, const std::string& port);
std::string SarnoquelUrlProblem(const std::string& url);
// The address the web-site test opens: the URL as typed when it begins with
// "http://" or "https://" exactly (case counts, as the browser launcher only
// opens those), otherwise with "http://" in front.
std::string CompleteSarnoquelUrl(const std::string& url);

// "Sarnoquel Connection Setup": server (IP or host name) and port with a
// connection test, and the web-site URL with a button that opens it. The
// test runs under the processing status dialog, whose Cancel ends it
// without a verdict.
class SarnoquelServerDialog : public wxDialog {
public:
    static constexpr int kTestServerId = 6000;
    static constexpr int kTestUrlId = 6001;

    explicit SarnoquelServerDialog(wxWindow* parent);

    // Shows the values (an empty URL as "http://") and runs the dialog
    // modally; on OK the three fields are copied back, otherwise the
    // arguments stay as they were. Returns the modal result.
    int Run(std::string& server, std::string& port, std::string& url);

    wxTextCtrl* ServerField() const { return server_; }
    wxTextCtrl* PortField() const { return port_; }
    wxTextCtrl* UrlField() const { return url_; }

private:
    void OnTestServer(wxCommandEvent& event);
    void OnTestUrl(wxCommandEvent& event);

    wxTextCtrl* server_ = nullptr;
    wxTextCtrl* port_ = nullptr;
    wxTextCtrl* url_ = nullptr;
};

// "Setup Sarnoquel Connection...": the dialog over the settings; OK writes
// server, port and URL in that order.
void SetupSarnoquelConnection(wxWindow* parent, ConfigStore& config);
