#include "app/StepToolSet.h"

#include "app/ToolIcons.h"

#include <algorithm>

#include <wx/toolbar.h>

StepToolSet::StepToolSet(wxToolBar* toolBar) : toolBar_(toolBar)
{
    // The toolbar holds its fixed tools, realised, when the set is made.
    const int count = static_cast<int>(toolBar_->GetToolsCount());
    if (count > 0) {
        fixedWidth_ = toolBar_->GetBestSize().x;
        toolWidth_ = fixedWidth_ / count;
    }
}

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
                              artwork::DisabledToolIcon(entry->icon), entry->kind,
                              wxString::FromUTF8(entry->shortHelp));
    }
    currentStep_ = stepId;
    toolBar_->Realize();
    widestStep_ = std::max(widestStep_, toolBar_->GetBestSize().x);
    const wxSize size = toolBar_->GetSize();
    const int width = GetWidth();
    toolBar_->SetSize(width, size.y);
    if (toolBar_->GetMinSize().x != width) {
        toolBar_->SetMinSize(wxSize(width, -1));
        // The row gives the toolbar its room only when laid out again.
        if (wxWindow* row = toolBar_->GetParent())
            row->Layout();
    }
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
    return std::max({134 + 39 * longest, fixedWidth_ + toolWidth_ * longest, widestStep_});
}
