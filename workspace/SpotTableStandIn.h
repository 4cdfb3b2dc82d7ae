#pragma once

#include "workspace/SpotTableView.h"

#include <string>
#include <vector>

#include <wx/panel.h>

// SpotTableStandIn: the "Spot Table" page until the spot table is built: an
// empty panel that records every call the overview page makes on it, in
// order, as "RebuildTable", "SetCurrentGel", "ShowSuperSpot <reason>" and
// "SetTableFlag <0|1>".
class SpotTableStandIn : public wxPanel, public SpotTableView {
public:
    explicit SpotTableStandIn(wxWindow* parent);

    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    Gel* CurrentGel() const { return currentGel_; }
    SuperSpot* ShownSuperSpot() const { return shownSuperSpot_; }

    // SpotTableView
    wxWindow* GetWindow() override { return this; }
    void RebuildTable() override;
    void SetCurrentGel(Gel* gel) override;
    void ShowSuperSpot(SuperSpot* superSpot, int reason) override;
    void SetTableFlag(bool flag) override;

private:
    std::vector<std::string> calls_;
    Gel* currentGel_ = nullptr;
    SuperSpot* shownSuperSpot_ = nullptr;
};
