#include "app/ReplicateQualityCommand.h"

#include "app/CommandDispatch.h"
#include "compare/ConfidenceStatisticDialog.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatch.h"
#include "gui/MessageBox.h"
#include "model/results/ReplicateQuality.h"

#include <wx/textctrl.h>
#include <wx/textdlg.h>

void RunReplicateQualityTest(wxWindow* parent, MultiMatch* match, const std::vector<Gel*>& gels)
{
    if (match == nullptr || gels.size() < 2)
        return;
    if (match->GetSuperSpotCount() == 0) {
        ShowMessageBox("Please recreate multi-match first!", kProductName, wxOK, parent);
        return;
    }
    // The first gel's group is the natural guess for the group size.
    GelGroup* group = gels[0]->Group();
    ConfidenceStatisticDialog dialog(parent, group != nullptr ? group->GetCount() : 1);
    if (dialog.ShowModal() != wxID_OK)
        return;

    ReplicateQualityReport report;
    report.spotPairs = SpotPairsFromField(dialog.PairsField()->GetValue().utf8_string());
    report.groupSize = dialog.GetReplicates();
    report.trustFactor = dialog.GetTrustFactor();
    const ReplicateQuality quality =
        ComputeMinimalSignificantFactor(*match, *gels[0], *gels[1], report.trustFactor, report.groupSize,
                                        report.spotPairs, dialog.AssumesUnitFactor());
    if (quality.minimalSignificantFactor <= -1.0) {
        ShowMessageBox("There are not enough matched spots for the calculation!", kProductName, wxOK, parent);
        return;
    }
    // The text says how many pairs the factor rests on: the pairs used, not
    // the number asked for, which two gels may not share.
    report.spotPairs = quality.pairsUsed;
    report.replicateDeviation = quality.replicateDeviationFactor;
    report.groupAverageDeviation = quality.averageFactorSpread;
    report.regulationDeviation = quality.groupsFactorSpread;
    report.minimalFactor = quality.minimalSignificantFactor;
    // A text box rather than a message, so that the factor can be copied.
    wxTextEntryDialog result(parent, wxString::FromUTF8(ReplicateQualityMessage(report)),
                             "Minimal significant factor", wxString::FromUTF8(ReplicateQualityValue(report)),
                             wxOK | wxCENTRE);
    result.ShowModal();
}
