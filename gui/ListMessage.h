#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
