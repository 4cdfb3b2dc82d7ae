/*
 * Each table request only appends a line to calls_; a gel or superspot that comes with it is kept
 * as a bare pointer, never dereferenced, and null simply replaces the last one.
 */
#include "workspace/SpotTableStandIn.h"

SpotTableStandIn::SpotTableStandIn(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel")
{
}

void SpotTableStandIn::RebuildTable() { calls_.push_back("RebuildTable"); }

void SpotTableStandIn::SetCurrentGel(Gel* gel)
{
    currentGel_ = gel;
    calls_.push_back("SetCurrentGel");
}

void SpotTableStandIn::ShowSuperSpot(SuperSpot* superSpot, int reason)
{
    shownSuperSpot_ = superSpot;
    // Reason 3 is logged as "ShowSuperSpot 3".
    calls_.push_back("ShowSuperSpot " + std::to_string(reason));
}

void SpotTableStandIn::SetTableFlag(bool flag)
{
    calls_.push_back(std::string("SetTableFlag ") + (flag ? "1" : "0"));
}
