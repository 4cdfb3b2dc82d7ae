#include "results/ResultsWindows.h"

#include "results/PreMatchingFilterDialog.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"

void InstallResultsWindows()
{
    GetGelViewWindowHooks().preMatchingFilter = [](GelView& view) {
        if (view.GetGel() == nullptr)
            return;
        GelViewSet* viewSet = &view.GetGelViewSet();
        // A new dialog each time; it destroys itself when closed.
        auto* dialog = new PreMatchingFilterDialog(&view, [viewSet] { viewSet->RedrawAll(); }, *view.GetGel());
        dialog->Show();
    };
}
