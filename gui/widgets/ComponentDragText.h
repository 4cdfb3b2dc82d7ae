#pragma once

#include <optional>
#include <string>
#include <string_view>

// The plain rules behind component panels: the drag text that names a
// dragged panel, when a press that started a drag still counts as a click,
// and how many columns a grid container without a fixed column count uses.
namespace component_rules {

// "TQcomponent." + parent window id + "." + panel id, both decimal (window
// ids of the running program; wxWidgets' own ids are negative).
std::string MakeDragText(long parentId, long panelId);

struct DragIds {
    long parentId = 0;
    long panelId = 0;
    friend bool operator==(const DragIds&, const DragIds&) = default;
};

// The two ids of a drag text; nullopt for any other text (another prefix,
// missing or non-decimal ids, anything after the second id).
std::optional<DragIds> ParseDragText(std::string_view text);

// Appends `value` written with "%ld" to `text`; returns `text`.
std::string& LongToString(std::string& text, long value);

// A drag that ended neither copied nor moved, with the mouse less than 3
// pixels away from the press in both directions, was a click.
bool IsClickAfterDrag(bool copiedOrMoved, int dx, int dy);

// ceil(sqrt(count)) columns; 1 for no panels.
int GridColumnsFor(int count);

}  // namespace component_rules
