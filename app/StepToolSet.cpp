#include "app/StepToolSet.h"

#include <algorithm>

#include <wx/toolbar.h>

StepToolSet::StepToolSet(wxToolBar* toolBar) : toolBar_(toolBar) {}

void StepToolSet::AddTool(int commandId, int stepId, const std::string& label, const wxBitmap& icon,
                          const std::string& shortHelp, wxItemKind kind)
{
    entries_.push_back(std::make_unique<StepToolEntry>(StepToolEntry{commandId, stepId, label, icon, shortHelp, kind}));
}

void StepToolSet::ShowStep(int stepId)
{
    if (stepId == currentStep_)
        return;
    // All old tools go before the new ones come: a tool such as "View" has
    // the same id in several steps.
    for (const auto& entry : entries_) {
        if (entry->stepId == currentStep_)
            toolBar_->DeleteTool(entry->commandId);
    }
    for (const auto& entry : entries_) {
        if (entry->stepId == stepId)
            toolBar_->AddTool(entry->commandId, wxString::FromUTF8(entry->label), entry->icon,
                              wxString::FromUTF8(entry->shortHelp), entry->kind);
    }
    currentStep_ = stepId;
    toolBar_->Realize();
    const wxSize size = toolBar_->GetSize();
    toolBar_->SetSize(GetWidth(), size.y);
    toolBar_->SetMinSize(wxSize(GetWidth(), -1));
}

int StepToolSet::GetWidth() const
{
    int longest = 0;
    int run = 0;
    int runStep = 0;
    for (const auto& entry : entries_) {
        run = (run > 0 && entry->stepId == runStep) ? run + 1 : 1;
        runStep = entry->stepId;
        longest = std::max(longest, run);
    }
    return 134 + 39 * longest;
}
