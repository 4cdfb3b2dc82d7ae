#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/defs.h>

class wxToolBar;

// StepToolSet: puts the toolbar tools of the current work-flow step after the
// fixed tools and takes them away when the step changes. At most one step's
// tools show at a time; step -1 shows none.
class StepToolSet {
public:
    explicit StepToolSet(wxToolBar* toolBar);

    // Remembers a tool of step `stepId` (101..111); the toolbar is unchanged.
    void AddTool(int commandId, int stepId, const std::string& label, const wxBitmap& icon,
                 const std::string& shortHelp, wxItemKind kind);

    // Shows the tools of step `stepId` (-1: none), realises the toolbar,
    // sets its width to GetWidth() and lays out the row around it.
    void ShowStep(int stepId);

    // Room for the fixed tools and the longest run of consecutive entries of
    // one step: 134 + 39 pixels a tool, or what the theme's tools measure
    // (the fixed tools' width, as much again per tool for the run, at least
    // what any step has needed so far) when that is more. The toolbar is this
    // wide whatever step shows, so the step bar beside it does not move.
    int GetWidth() const;

    int CurrentStep() const { return currentStep_; }

private:
    struct StepToolEntry {
        int commandId;
        int stepId;
        std::string label;
        wxBitmap icon;
        std::string shortHelp;
        wxItemKind kind;
    };

    wxToolBar* toolBar_;
    int fixedWidth_ = 0;  // the fixed tools as the theme draws them
    int toolWidth_ = 0;   // one of them
    int widestStep_ = 0;  // the widest toolbar a step has needed
    int currentStep_ = -1;
    std::vector<std::unique_ptr<StepToolEntry>> entries_;
};
