#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class wxListBox;
class wxWindow;

// A message whose middle is a list that can be long: one line per file that
// could not be written, say. A message box would grow with every line until
// its OK button left the screen.
struct ListMessage {
    std::string head;                // above the list
    std::vector<std::string> items;  // one entry a line
    std::string tail;                // below the list; may be empty
};

// The whole message as one text: the head, each item on a line of its own,
// then a blank line and the tail. Batch protocols get this, every line.
std::string ListMessageText(const ListMessage& message);

// The first `shown` items, one a line, followed by "... and N more (M in
// all)." when there are more: for a list that must stay short inside other
// text.
std::string FirstItemsText(const std::vector<std::string>& items, std::size_t shown);

// A warning dialog captioned with the product name: the head, the items in a
// list box of at most kVisibleRows rows that scrolls (both ways, for long
// paths), the tail and an OK button. Texts wrap at kTextWidth pixels, so the
// dialog stays well inside a 1280 x 1024 screen whatever the list holds.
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
