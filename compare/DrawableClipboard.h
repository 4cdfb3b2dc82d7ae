#pragma once

class DrawableView;
class wxWindow;

// Puts a picture of a chart panel on the clipboard: the view drawn with
// its DrawView at the origin of a white bitmap of the window's client size.
// False when the window has no size, the view draws nothing or the
// clipboard cannot be opened.
bool CopyDrawableToClipboard(wxWindow& window, DrawableView& view);
