/*
 * Joins the parts of a message, or the start of a list, into plain text, with line breaks put
 * between the entries.
 */
#include "gui/ListMessage.h"

#include <algorithm>

std::string ListMessageText(const ListMessage& message)
{
    std::string text = message.head;
    for (const std::string& item : message.items)
        text += "\n" + item;
    if (!message.tail.empty())
        text += "\n\n" + message.tail;
    return text;
}

std::string FirstItemsText(const std::vector<std::string>& items, std::size_t shown)
{
    std::string text;
    const std::size_t count = std::min(shown, items.size());
    for (std::size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : "\n") + items[i];
    // With five items and shown at 2, count is 2 and the added line reads "... and 3 more (5 in
    // all).".
    if (items.size() > count)
        text += "\n... and " + std::to_string(items.size() - count) + " more (" + std::to_string(items.size()) +
                " in all).";
    return text;
}
