#pragma once

class Gel;
class PairMatchWindow;
class wxWindow;

// What the experiment window asks of its "Spot Picker" page: the page's
// window, the picker and pick-list commands for the one selected gel, and
// the changes that make a shown picker image stale.
class SpotPickerPage {
public:
    // Command ids of the main window's "Spot Picker" menu.
    static constexpr int kLoadPickerImage = 1926;
    static constexpr int kAcquirePickerImage = 1927;
    static constexpr int kRedoMatching = 1928;
    static constexpr int kTransformSpots = 1929;
    static constexpr int kFirstPickList = 1931;  // 1931 .. 1938: the pick lists
    static constexpr int kLastPickList = 1938;
    static constexpr int kSpotCutterWizard = 1939;

    virtual ~SpotPickerPage() = default;
    virtual wxWindow* Window() = 0;
    // Runs command `id` for the gel (null where the command needs none);
    // false when the page does not handle the id or nothing was done.
    virtual bool RunPickerCommand(int id, Gel* commandGel) = 0;
    // A gel changed (null: any or all): a picker image of it goes.
    virtual void ClosePickerImage(Gel* gel) = 0;
    virtual bool HasPickerImage() const = 0;
    // The window that shows the picker image's match, or null.
    virtual PairMatchWindow* PickerWindow() const { return nullptr; }
};
