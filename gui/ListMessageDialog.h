#pragma once

#include "gui/ListMessage.h"

#include <string>

#include <wx/dialog.h>

class wxListBox;
class wxWindow;

// A warning dialog captioned with the product name: the head, the items in a
// list box of at most kVisibleRows rows, as wide as its longest line up to
// 1100 pixels, that scrolls (both ways, for longer paths), the tail and an
// OK button. Texts wrap at kTextWidth pixels, so the dialog stays inside a
// 1280 x 1024 screen whatever the list holds.
class ListMessageDialog : public wxDialog {
public:
    static constexpr int kVisibleRows = 10;
    static constexpr int kTextWidth = 520;

    ListMessageDialog(wxWindow* parent, const ListMessage& message);

    wxListBox& List() { return *list_; }
    // The message as ListMessageText gives it.
    const std::string& Text() const { return text_; }

private:
    wxListBox* list_ = nullptr;
    std::string text_;
};

// Shows the message modally (parent as for ShowMessageBox). During an
// unattended run nothing is shown: ListMessageText is reported instead.
void ShowListMessage(wxWindow* parent, const ListMessage& message);
