/*
 * Writes and strictly parses the text that identifies a dragged panel, and holds two small numeric
 * rules for drags and grids.
 */
#include "gui/widgets/ComponentDragText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace component_rules {
namespace {

constexpr std::string_view kPrefix = "TQcomponent";

std::optional<long> ParseDecimal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    long value = 0;
    const char* end = text.data() + text.size();
    // Accepts a leading minus but no plus sign or blanks. Stopping before the end, as in "12x",
    // and a number too big for long both count as failure.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

std::string MakeDragText(long parentId, long panelId)
{
    std::string text(kPrefix);
    text += '.';
    LongToString(text, parentId);
    text += '.';
    return LongToString(text, panelId);
}

std::optional<DragIds> ParseDragText(std::string_view text)
{
    const std::size_t firstDot = text.find('.');
    if (firstDot == std::string_view::npos || text.substr(0, firstDot) != kPrefix)
        return std::nullopt;
    const std::string_view ids = text.substr(firstDot + 1);
    const std::size_t secondDot = ids.find('.');
    if (secondDot == std::string_view::npos)
        return std::nullopt;
    const auto parent = ParseDecimal(ids.substr(0, secondDot));
    // A further dot stays in this piece and makes it fail, so "TQcomponent.5.6.7" is rejected
    // while "TQcomponent.-5.6" gives -5 and 6.
    const auto panel = ParseDecimal(ids.substr(secondDot + 1));
    if (!parent || !panel)
        return std::nullopt;
    return DragIds{*parent, *panel};
}

std::string& LongToString(std::string& text, long value)
{
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%ld", value);
    text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

bool IsClickAfterDrag(bool copiedOrMoved, int dx, int dy)
{
    return !copiedOrMoved && std::abs(dx) < 3 && std::abs(dy) < 3;
}

int GridColumnsFor(int count)
{
    if (count <= 0)
        return 1;
    int c = 1;
    // For 5 panels c stops at 3, since 2 * 2 is below 5 and 3 * 3 is not.
    while (c * c < count)
        ++c;
    return c;
}

}  // namespace component_rules
