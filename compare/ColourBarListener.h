#pragma once

#include "core/image/ColourSeparator.h"

#include <wx/string.h>

// What the owner of a colour bar hears about its edits. Every operation has
// an empty default, so an owner overrides only what it acts on.
class ColourBarListener {
public:
    virtual ~ColourBarListener() = default;
    // A double-click inserted a separator at `index`.
    virtual void SeparatorInserted(ColourSeparatorList&, int /*index*/) {}
    // Delete removed the selected separator that stood at `index`.
    virtual void SeparatorRemoved(ColourSeparatorList&, int /*index*/) {}
    // A drag moved a separator (each mouse move).
    virtual void SeparatorMoved(ColourSeparatorList&, int /*index*/) {}
    // A colour or the brightness changed with notification.
    virtual void ColoursChanged(ColourSeparatorList&) {}
    // A segment (or, in gradient mode, a separator) was picked; `right` is
    // null when a single separator was picked.
    virtual void SegmentSelected(ColourSeparator* /*left*/, ColourSeparator* /*right*/, bool /*leftSide*/) {}
    // A click selected a separator.
    virtual void SeparatorSelected(ColourSeparator*, int /*index*/) {}
    // The left button came up after a separator was under the mouse.
    virtual void DragEnded(ColourSeparator*) {}
};

// Where the bar shows its help texts (the status line, usually).
class ColourBarStatusSink {
public:
    virtual ~ColourBarStatusSink() = default;
    virtual void ShowHelpText(const wxString& text) = 0;
};
