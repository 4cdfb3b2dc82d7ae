/*
 * Moves a single grid panel back and forth between the notebook and the window of an open pair.
 * ShowPairMatch takes the grid out of its present host before it builds a window around it;
 * CloseMatchWindow reverses this, and reloading, the close-for calls and the menu command go
 * through it. window_ tells which state holds: while it is null the sizer holds the notebook,
 * otherwise the window. nextPage_ carries the page choice from a window that goes to the one that
 * follows.
 */
#include "compare/MatchMatrixFrame.h"

#include "compare/MatchMatrixPanel.h"
#include "compare/PairMatchWindow.h"
#include "core/experiment/Experiment.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "gui/MessageBox.h"

#include <algorithm>

#include <wx/notebook.h>
#include <wx/sizer.h>

MatchMatrixFrame::MatchMatrixFrame(wxWindow* parent, wxWindowID id, Experiment& experiment)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, "panel"), experiment_(experiment)
{
    notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    panel_ = new MatchMatrixPanel(notebook_, wxID_ANY, experiment, this);
    notebook_->AddPage(panel_, "Match Matrix");
    sizer_ = new wxBoxSizer(wxVERTICAL);
    sizer_->Add(notebook_, 1, wxEXPAND | wxALL, 2);
    SetSizer(sizer_);
    Bind(wxEVT_MENU, &MatchMatrixFrame::OnRemoveFromView, this, kRemoveFromView);
}

MatchMatrixFrame::~MatchMatrixFrame()
{
    // The grid belongs to the notebook, not to the window.
    if (window_ != nullptr)
        DestroyWindow(window_);
    window_ = nullptr;
}

void MatchMatrixFrame::DestroyWindow(PairMatchWindow* window)
{
    window->Hide();
    // ShowPairMatch and CloseMatchWindow have already taken the grid out, so this test fails for
    // them; the destructor comes here with the grid still in the window. The page count is checked
    // first because GetPage(0) needs a page.
    if (window->GetPageCount() > 0 && window->GetPage(0) == panel_)
        window->RemovePage(0);
    // The window deletes its remaining pages itself, its views before the
    // gel grid and the view set they use.
    window->Destroy();
}

bool MatchMatrixFrame::ShowPairMatch(PairMatch* pair)
{
    if (pair == nullptr)
        return false;
    if (window_ != nullptr) {
        // The order of the gels counts here: with (A, B) open, a pair (B, A) gets a new window.
        if (window_->GelA() == pair->Gel0() && window_->GelB() == pair->Gel1())
            return true;
        nextPage_ = window_->PreviousPage();
        PairMatchWindow* old = window_;
        const wxSize room = old->GetSize();
        old->Hide();
        // RemovePage detaches the grid without deleting it, so the same panel_ can be handed to
        // the new window.
        old->RemovePage(0);
        window_ = new PairMatchWindow(this, experiment_, panel_, *pair, room);
        sizer_->Detach(old);
        DestroyWindow(old);
    } else {
        // The size is taken before the notebook leaves the sizer, so the new window starts as
        // large as what it replaces.
        const wxSize room = notebook_->GetSize();
        notebook_->Hide();
        sizer_->Detach(notebook_);
        notebook_->RemovePage(0);
        window_ = new PairMatchWindow(this, experiment_, panel_, *pair, room);
    }
    sizer_->Add(window_, 1, wxEXPAND | wxALL, 2);
    Layout();
    // Page 0 is the grid, so a stored 0 or -1 still opens page 1.
    window_->SetSelection(static_cast<std::size_t>(std::max(nextPage_, 1)));
    window_->Show();
    return true;
}

void MatchMatrixFrame::CloseMatchWindow()
{
    if (window_ == nullptr)
        return;
    PairMatchWindow* window = window_;
    // Cleared before the teardown starts, so a call that comes back here meanwhile returns at the
    // null test.
    window_ = nullptr;
    nextPage_ = std::max(window->GetSelection(), 1);
    sizer_->Add(notebook_, 1, wxEXPAND | wxALL, 2);
    sizer_->Detach(window);
    if (window->GetPageCount() > 0 && window->GetPage(0) == panel_)
        window->RemovePage(0);
    // A notebook page must be a child of its notebook, hence the new parent before AddPage.
    panel_->Reparent(notebook_);
    notebook_->AddPage(panel_, "Match Matrix", true);
    panel_->Show();
    notebook_->Show();
    Layout();
    DestroyWindow(window);
}

void MatchMatrixFrame::ReloadMatchWindow()
{
    if (window_ == nullptr)
        return;
    // The window's copy of the match and its superspots were let go with
    // the recalculation; a new window loads what is stored now. Closing
    // leaves the shown page as the one the next window opens on.
    Gel* gelA = window_->GelA();
    // Both gels are read before closing, which clears window_. Without the close, ShowPairMatch
    // would find the same pair shown and keep the old window.
    Gel* gelB = window_->GelB();
    CloseMatchWindow();
    if (PairMatch* pair = experiment_.GetMatchMatrix().FindMatch(gelA, gelB))
        ShowPairMatch(pair);
}

void MatchMatrixFrame::CloseMatchForPair(PairMatch* pair)
{
    if (window_ != nullptr &&
        (pair == nullptr || (window_->GelA() == pair->Gel0() && window_->GelB() == pair->Gel1())))
        CloseMatchWindow();
}

void MatchMatrixFrame::CloseMatchForGel(Gel* gel)
{
    if (window_ != nullptr && (window_->GelA() == gel || window_->GelB() == gel))
        CloseMatchWindow();
}

wxWindow* MatchMatrixFrame::GetShownImageView() const
{
    return window_ != nullptr && IsShownWithParents(window_) ? window_->GetShownPrintable() : nullptr;
}

bool MatchMatrixFrame::IsShownPair(Gel* a, Gel* b) const
{
    return window_ != nullptr && ((window_->GelA() == a && window_->GelB() == b) ||
                                  (window_->GelA() == b && window_->GelB() == a));
}

void MatchMatrixFrame::OnRemoveFromView(wxCommandEvent&)
{
    CloseMatchWindow();
}
