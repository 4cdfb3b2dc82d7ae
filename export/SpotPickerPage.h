#pragma once

#include "gui/CommandIds.h"

class Gel;
class PairMatchWindow;
class wxWindow;

// What the experiment window asks of its "Spot Picker" page: the page's
// window, the picker and pick-list commands for the one selected gel, and
// the changes that make a shown picker image stale.
class SpotPickerPage {
public:
    // Command ids of the main window's "Spot Picker" menu.
    static constexpr int kLoadPickerImage = cmd::kLoadPickerImage;
    static constexpr int kAcquirePickerImage = cmd::kAcquireBrukerPickerImage;
    static constexpr int kRedoMatching = cmd::kRedoPickerImageMatching;
    static constexpr int kTransformSpots = cmd::kTransformSpotsToPickerImage;
    // The pick-list exports: every id from the first to the last.
    static constexpr int kFirstPickList = cmd::kPickListToExcel;
    static constexpr int kLastPickList = cmd::kPickListToProPic;
    static constexpr int kSpotCutterWizard = cmd::kSpotCutterWizard;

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
