#pragma once

#include "compare/ColourBarListener.h"
#include "core/image/ColourSeparator.h"

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/weakref.h>

class ColourBarCtrl;
class ColourPickerPanel;
class ImageView;
class wxCheckBox;
class wxChoice;

// "Color Scheme": edits the working colour table of the colour-mode gel
// views on a gradient colour bar with a colour picker beside it, previews
// every change at once, saves and loads schemes as ".tqc" files, switches
// between the built-in "Default" and the schemes chosen in this session
// (the toggle button flips between the last two) and makes one the default
// that start-up loads ("DefaultColors"). The bar shows the table at one bar
// pixel per `scale` (4) entries. After each change it redraws the views of
// the view set of the view that opened it (the gel views of its page), as
// long as that view exists.
class ColourSchemeDialog : public wxDialog, private ColourBarListener {
public:
    static constexpr int kLoad = 456;
    static constexpr int kSave = 457;
    static constexpr int kMakeDefault = 458;
    static constexpr int kSchemeChoice = 459;
    static constexpr int kToggle = 460;
    static constexpr int kShowSeparators = 461;
    static constexpr int kEscape = 5101;

    // `view` may be null (the dialog made at start-up to load the default).
    ColourSchemeDialog(wxWindow* parent, ImageView* view);

    // The one interactive dialog of the process: made on first use with the
    // view, given the new view afterwards, shown and enabled when hidden.
    static ColourSchemeDialog* ShowShared(wxWindow* parent, ImageView* view);
    // The shared dialog when it exists.
    static ColourSchemeDialog* Shared();

    // Reads and commits the scheme file; false when it does not exist or
    // was refused (the scheme then stays as it was).
    bool LoadSchemeFile(const std::string& path);
    // Reads the scheme into the bar and the working table; false (after the
    // message "File '...' could not be opened!") when the file cannot be
    // opened or is refused.
    bool ReadSchemeFile(const std::string& path);
    // Writes the bar's separators to `path`; false after the message when
    // the file cannot be opened. Selects the file's choice entry.
    bool SaveSchemeFile(const std::string& path);
    // The choice entry "Default": back to the committed scheme.
    void ResetFromCommittedTable();
    // Copies the working table into the committed one ("Make default" and
    // start-up loading).
    void CommitColourTable();
    // "Make default": saves first when modified (asking for a file), writes
    // the scheme's file to "DefaultColors" and commits.
    void MakeDefault();
    // Selects choice entry `index` and handles it as a user's choice.
    void ChooseEntry(int index);
    void SetView(ImageView* view);

    ColourBarCtrl* GetBar() const { return bar_; }
    ColourPickerPanel* GetPicker() const { return picker_; }
    wxChoice* GetChoice() const { return choice_; }
    bool IsModified() const { return modified_; }
    const std::string& LastPath() const { return lastPath_; }

private:
    // ColourBarListener: every edit rebuilds the table and redraws.
    void SeparatorInserted(ColourSeparatorList&, int) override { RebuildColourTable(); }
    void SeparatorRemoved(ColourSeparatorList&, int) override { RebuildColourTable(); }
    void SeparatorMoved(ColourSeparatorList&, int) override { RebuildColourTable(); }
    void ColoursChanged(ColourSeparatorList&) override { RebuildColourTable(); }
    void SegmentSelected(ColourSeparator* left, ColourSeparator* right, bool leftSide) override;

    // The read separators on the bar and in the working table.
    void ShowScheme(ColourSeparatorList separators, const std::string& path);
    void RebuildColourTable();
    void RedrawViews();
    void SelectSchemeEntry(const std::string& path);
    void HandleChoice();

    void OnChoice(wxCommandEvent& event);
    void OnToggle(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnMakeDefault(wxCommandEvent& event);
    void OnShowSeparators(wxCommandEvent& event);
    void OnEscape(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    // Asks for a file and saves; false when cancelled or failed.
    bool SaveWithDialog();

    ColourPickerPanel* picker_ = nullptr;
    ColourBarCtrl* bar_ = nullptr;
    // The view whose set is redrawn; it goes away on its own.
    wxWeakRef<ImageView> view_;
    bool modified_ = false;
    float scale_ = 4.0f;
    wxCheckBox* showSeparators_ = nullptr;
    wxChoice* choice_ = nullptr;
    std::string lastPath_;
    std::vector<std::string> schemePaths_;
    int previousEntry_ = 0;
    int currentEntry_ = 0;
};
