#pragma once

#include <cstddef>

class wxWindow;

// DataToolWindowRegistry: the open tool windows that show experiment data
// (analysis sets, metadata panel, calibration points editor). Work that
// changes which state of the data is shown (the operation history's view and
// undo) closes them first, since they would go on showing what is no longer
// there.
//
// A window registers itself when it is created. It counts as closed once it
// is destroyed or its destruction has begun or is scheduled (a top-level
// window's Destroy defers the deletion to the next idle time), so no window
// has to unregister; Remove is for one that stops showing data while it
// stays open.
namespace DataToolWindowRegistry {

void Add(wxWindow* window);
void Remove(wxWindow* window);
// The windows registered and not closed yet.
std::size_t Count();
inline bool Any() { return Count() > 0; }

}  // namespace DataToolWindowRegistry

// Closes every registered window with force and lets pending events run until
// each has finished closing; the registry is empty afterwards.
void CloseDataToolWindows();
