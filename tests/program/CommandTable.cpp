/*
 * Supplies what command rows are built from: the registry that row files fill during static
 * initialisation, the builders and chained setters that make up a CommandRow, and ready-made
 * effects. The builders all go through Make, and the setters return the same row so that it can be
 * written as one expression. An effect receives `send` from the harness: it notes counts and
 * queues dialog answers, calls `send` to issue the command, then checks the result. That order
 * matters, because a modal dialog runs inside `send` and would find no answer queued later.
 */
#include "tests/program/CommandTable.h"

#include "gui/CommandIds.h"
#include "tests/program/CommandRowHelpers.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"
#include "tests/support/GuiTestSupport.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "viewer/CalibrationEditorDialog.h"
#include "workspace/ExperimentFrame.h"
#include "viewer/GelView.h"
#include "viewer/ImageCanvas.h"

#include <gtest/gtest.h>

#include <map>

#include <wx/clipbrd.h>
#include <wx/menu.h>

namespace programtest {

// Replaces the state that Make chose. It must be one of the row's enabled states, since the
// harness reports a failure for an effect checked where the command is disabled.
CommandRow& CommandRow::EffectIn(State state)
{
    effectState = state;
    effectStateSet = true;
    return *this;
}

CommandRow& CommandRow::Destructive()
{
    destructive = true;
    return *this;
}

// The mark must agree with the command's enable rule: a consistency test fails both a missing mark
// and one the rule does not support.
CommandRow& CommandRow::NeedsGel()
{
    needsGel = true;
    return *this;
}

CommandRow& CommandRow::Note(std::string text)
{
    note = std::move(text);
    return *this;
}

CommandRow& CommandRow::Opens(std::string text, int answer)
{
    effect = [text, answer](EffectContext&, const std::function<void()>& send) {
        std::string seen;
        testgui::AnswerNextModal(answer, &seen);
        send();
        // Lets a dialog that opens from a queued event come up before `seen` is read.
        testgui::ProcessPendingEvents();
        EXPECT_NE(seen.find(text), std::string::npos) << "expected a dialog \"" << text << "\", saw \"" << seen << "\"";
        // An answer nobody used would go to the next dialog, possibly in another row, so it is
        // removed here as well as reported.
        if (testgui::UnusedModalAnswers() > 0) {
            ADD_FAILURE() << "no dialog opened";
            testgui::ClearModalAnswers();
        }
    };
    return *this;
}

CommandRow& CommandRow::Writes(std::string type, int count)
{
    // The journal already holds operations from earlier work, so the difference counts: with 3
    // before and a count of 1, there must be exactly 4 afterwards.
    effect = [type, count](EffectContext& context, const std::function<void()>& send) {
        const int before = context.program.Operations(type);
        send();
        EXPECT_EQ(context.program.Operations(type), before + count) << "operations " << type;
    };
    return *this;
}

// `check` has to call `send` itself, or the harness fails the row. Opens, Writes and Does all set
// the same field, so the last one in a chain wins.
CommandRow& CommandRow::Does(std::function<void(EffectContext&, const std::function<void()>& send)> check)
{
    effect = std::move(check);
    return *this;
}

namespace rows {

namespace {

CommandRow Make(int id, std::string name, States enabled, Input input)
{
    CommandRow row;
    row.id = id;
    row.name = std::move(name);
    row.enabled = enabled;
    row.input = input;
    // The default effect state follows the order of AllStates(), not the order in which the row
    // wrote its states. A row with kNone matches nothing and keeps NoExperiment.
    for (State state : AllStates()) {
        if (Has(enabled, state)) {
            row.effectState = state;
            break;
        }
    }
    return row;
}

}  // namespace

CommandRow Menu(int id, std::string name, States enabled) { return Make(id, std::move(name), enabled, Input::Menu); }

CommandRow Tool(int id, std::string name, States enabled) { return Make(id, std::move(name), enabled, Input::Tool); }

CommandRow Key(int id, std::string key, std::string name, States enabled)
{
    CommandRow row = Make(id, std::move(name), enabled, Input::Key);
    row.key = std::move(key);
    return row;
}

CommandRow Submenu(int id, std::string name, States enabled)
{
    CommandRow row = Make(id, std::move(name), enabled, Input::Menu);
    row.submenu = true;
    return row;
}

// The harness runs `open` once to read which items are enabled and again to choose one, so it must
// be able to bring up the same menu repeatedly.
CommandRow Popup(int id, std::string name, States enabled, std::function<void(EffectContext&)> open)
{
    CommandRow row = Make(id, std::move(name), enabled, Input::Popup);
    row.openPopup = std::move(open);
    return row;
}

void RightClickShownGelView(EffectContext& context)
{
    GelView* view = context.program.ShownGelView();
    if (view == nullptr)
        return;  // nothing to click: no popup
    ImageCanvas& canvas = view->GetCanvas();
    // The point scales with the canvas: a client area of 500 x 400 gives (50, 360).
    const wxSize size = canvas.GetClientSize();
    // Low at the left, away from a crop polygon DrawPolygon draws (whose
    // own point menu a click on it opens). The pointer comes to the place
    // first: the canvas lets the first event after a popup pass unhandled.
    const wxPoint at(size.x / 10, size.y * 9 / 10);
    testgui::SendMouse(canvas, wxEVT_MOTION, at.x, at.y);
    testgui::SendMouse(canvas, wxEVT_RIGHT_DOWN, at.x, at.y);
    testgui::SendMouse(canvas, wxEVT_RIGHT_UP, at.x, at.y);
    context.program.RunIdle();
}

bool ChooseWindowMenuItem(wxFrame& window, int id)
{
    // Pending events run first so that the item's enabled state is current when it is read.
    testgui::ProcessPendingEvents();
    wxMenuBar* bar = window.GetMenuBar();
    wxMenuItem* item = bar != nullptr ? bar->FindItem(id) : nullptr;
    if (item == nullptr || !gtkinput::IsSensitive(*item))
        return false;
    gtkinput::Activate(*item);
    testgui::ProcessPendingEvents();
    return true;
}

namespace {

// The stored spots of each gel of the experiment, by gel name.
std::map<std::string, int> StoredSpots(EffectContext& context)
{
    // Gels are keyed by name, so their names must differ within the experiment. Without an
    // experiment window the map is empty.
    std::map<std::string, int> spots;
    ExperimentFrame* window = context.program.Window();
    if (window == nullptr)
        return spots;
    const int experiment = window->GetExperiment().DatabaseId();
    for (Gel* gel : window->AllGels()) {
        // Rows with an end in valid_to are left out, so a spot counts as gone whether its row was
        // deleted or closed.
        spots[gel->GetName()] = context.program.Count(
            "SELECT COUNT(*) FROM tqt_spots WHERE exper_id = " + std::to_string(experiment) +
            " AND gel_id = " + std::to_string(gel->DatabaseId()) + " AND valid_to IS NULL");
    }
    return spots;
}

// Clear Spots on the selected gel, answered Yes; the question asked.
std::string ClearSpots(const std::function<void()>& send)
{
    std::string asked;
    testgui::AnswerNextModal(wxID_YES, &asked);
    send();
    return asked;
}

// The stored spots of every gel but `gel` are the same in both counts.
void OnlyTheGelChanged(const std::map<std::string, int>& before, const std::map<std::string, int>& after,
                       const std::string& gel)
{
    // Stops if a gel appeared or vanished. The assertion leaves this helper only; the caller
    // carries on.
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, count] : before) {
        if (name != gel) {
            EXPECT_EQ(after.at(name), count) << "the spots of " << name << ", which is not selected, changed";
        }
    }
}

}  // namespace

void ClearsTheSelectedGelsSpots(EffectContext& context, const std::function<void()>& send)
{
    GelView* view = context.program.ShownGelView();
    ASSERT_NE(view, nullptr);
    const std::string gel = view->GetGel()->GetName();
    const std::map<std::string, int> before = StoredSpots(context);
    // Without spots at the start, the count of 0 expected below would prove nothing.
    ASSERT_GT(before.at(gel), 0) << gel << " has no spots to clear";
    const int operations = context.program.Operations("DELETE_SPOTS");
    const std::string asked = ClearSpots(send);
    EXPECT_NE(asked.find("Are you sure you want to clear spots in selected gels?"), std::string::npos) << asked;
    EXPECT_EQ(context.program.Operations("DELETE_SPOTS"), operations + 1);
    const std::map<std::string, int> after = StoredSpots(context);
    EXPECT_EQ(after.at(gel), 0) << "the selected gel keeps spots";
    OnlyTheGelChanged(before, after, gel);
}

void DetectsTheSelectedGelsSpots(EffectContext& context, const std::function<void()>& send)
{
    GelView* view = context.program.ShownGelView();
    ASSERT_NE(view, nullptr);
    const std::string gel = view->GetGel()->GetName();
    const std::map<std::string, int> before = StoredSpots(context);
    // Clearing first means that any spots found later come from `send`. `before` was taken
    // earlier, so the other gels must survive both commands. A failed assertion inside the lambda
    // ends only the lambda, and the next line stops the function if spots remain.
    ClearSpots([&] { ASSERT_TRUE(context.program.ChooseMenuItem(cmd::kClearSpots)) << "Process > Clear Spots"; });
    ASSERT_EQ(StoredSpots(context).at(gel), 0);
    const int operations = context.program.Operations("DETECT_SPOTS");
    send();
    EXPECT_EQ(context.program.Operations("DETECT_SPOTS"), operations + 1);
    const std::map<std::string, int> after = StoredSpots(context);
    EXPECT_GT(after.at(gel), 0) << "no spots were detected on the selected gel";
    OnlyTheGelChanged(before, after, gel);
}

void CreatesCropPolygon(EffectContext& context, const std::function<void()>& send)
{
    const int before = context.program.Operations("CREATE_CROP_POLYGON");
    send();
    GelView* view = context.program.ShownGelView();
    ASSERT_NE(view, nullptr);
    // The count is compared after the drawing, so the command and the finished polygon together
    // must write exactly one operation.
    context.program.DrawPolygon(*view);
    EXPECT_EQ(context.program.Operations("CREATE_CROP_POLYGON"), before + 1);
}

// Call this before the command is sent: the two expectations are queued here and met in order
// while the chooser opens.
void AcceptChooser(std::function<void(wxDialog&)> fill)
{
    // GTK's file chooser passes the modal hook twice (its own ShowModal and
    // the dialog's), so the first pass only lets it run.
    testgui::ExpectModal([](wxDialog&) { return static_cast<int>(wxID_NONE); });
    testgui::ExpectModal(testgui::RunModalThen([fill](wxDialog& dialog) {
        fill(dialog);
        gtkinput::Accept(dialog);
    }));
}

void PutsAPictureOnTheClipboard(EffectContext&, const std::function<void()>& send)
{
    // Removes any picture an earlier row left, which would otherwise pass the check. The clipboard
    // is closed again so that the program can open it during `send`.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    send();
    bool bitmap = false;
    if (wxTheClipboard->Open()) {
        bitmap = wxTheClipboard->IsSupported(wxDF_BITMAP);
        wxTheClipboard->Close();
    }
    EXPECT_TRUE(bitmap) << "no picture on the clipboard";
}

void OpensCalibrationEditor(EffectContext& context, const std::function<void()>& send)
{
    send();
    context.program.RunIdle();
    EXPECT_TRUE(CalibrationEditorDialog::IsOpen()) << "the calibration editor did not open";
    // Closed by force, so the editor cannot refuse and stay open for the next row. The idle run
    // afterwards lets the pending deletion of the window finish.
    if (CalibrationEditorDialog* editor = CalibrationEditorDialog::Current())
        editor->Close(true);
    context.program.RunIdle();
}

}  // namespace rows

std::vector<std::pair<std::string, RowList (*)()>>& RegisteredRows()
{
    // A local static is built on first use. Row files register during static initialisation, whose
    // order between source files is not fixed, so a plain global vector might not exist yet.
    static std::vector<std::pair<std::string, RowList (*)()>> registered;
    return registered;
}

// Stores the function without calling it, so no row is built while other globals may still be
// uninitialised.
void RegisterRows(const char* group, RowList (*make)()) { RegisteredRows().emplace_back(group, make); }

}  // namespace programtest
