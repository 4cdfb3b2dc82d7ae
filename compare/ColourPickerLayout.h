#pragma once

// The three areas of a colour picker of w x h pixels, corners inclusive,
// with c = h / 7: the saturation/value field on the left third, and right
// of it the hue strip (rows c .. 3c) above the brightness strip (4c .. 6c).
struct PickerRect {
    int left = 0, top = 0, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct ColourPickerLayout {
    PickerRect field;
    PickerRect hue;
    PickerRect brightness;
    double c = 0.0;
};

ColourPickerLayout LayOutColourPicker(int width, int height);
