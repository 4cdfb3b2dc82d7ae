// The metadata keys window on a fresh SQLite database: new, edit, copy,
// paste, drag, delete, export and import of keys through the tools, in-place
// renames in the tree, the key dialog and the option list editor, and what
// a refused operation or an unwritable file leaves behind. Key rows are
// read back with the sqlite3 program, as a person would check them.
#include "metadata/HoverBitmapButton.h"
#include "metadata/MetadataKeyDialog.h"
#include "metadata/MetadataKeysFrame.h"
#include "metadata/MetadataKeysTreeCtrl.h"
#include "metadata/MetadataOptionListDialog.h"
#include "metadata/MetadataTextValueDialog.h"
#include "metadata/MetadataValueEntryDialog.h"
#include "metadata/ResolveConflictsDialog.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataServices.h"
#include "model/metadata/ObjectAnnotations.h"
#include "tests/support/ExperimentGuiFixture.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The fixture gives each test the metadata services, a loaded registry and a core. A test makes
// keys, opens the window, drives it by commands and hand-made events, and then compares up to
// three places that must agree: the registry in memory, the nodes of the tree and the rows in the
// database file.
class MetadataKeysFrameGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        // A fatal failure or a skip inside the base SetUp returns from that function alone, so it
        // has to be asked about here before core_ is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        InstallMetadataServices();
        InstallMetadataWindows();
        ClearMetadataCaches();
        SetMetadataCore(&core_);
        // Loaded first, as the running program has it: the built-in keys
        // come before the test's own.
        GetMetadataRegistry();
        // LastPlace gives a reference to a value that outlives the window, and closing the window
        // writes to it. Resetting it here and in TearDown keeps a place left by one test from
        // reaching the next.
        MetadataKeysFrame::LastPlace() = wxRect(-1, -1, -1, -1);
    }

    void TearDown() override
    {
        // The base is torn down while the services and the core pointer are still in place. What
        // follows is state shared by the whole process, which would otherwise carry over into the
        // next test.
        ExperimentGuiFixture::TearDown();
        MetadataKeysFrame::LastPlace() = wxRect(-1, -1, -1, -1);
        ClearMetadataCaches();
        SetMetadataCore(nullptr);
        SetKeyConflictResolver(nullptr);
        UninstallMetadataServices();
    }

    // MakeKey works on the database and the registry without telling any window, so the tests make
    // their keys before they call this. The frame is returned by reference and must not be used
    // after it has been closed.
    MetadataKeysFrame& Open()
    {
        MetadataKeysFrame* frame = ShowMetadataKeysFrame(&core_, frame_);
        EXPECT_NE(frame, nullptr);
        testgui::ProcessPendingEvents();
        return *frame;
    }

    // A stored key of the entity; option keys get "red" (selected) and
    // "blue".
    MetadataKey& MakeKey(const std::string& name, int entity, int type, const std::string& comment = "")
    {
        // The key is created in the database first and filed in the registry afterwards. The
        // reference handed back is the one File returns, not this local object, and its id is what
        // KeyRows and the SQL queries ask for.
        MetadataKey key(name, entity, type);
        key.SetComment(comment);
        // Text and option keys alike get a prefix, which is why the trees compared below have a
        // URL-Prefix line for each key made here.
        key.SetUrlPrefix("http://lab.example/");
        if (key.IsOptionType())
            key.DefaultValues() = {MetadataValue{"red", "warm", "/r", true}, MetadataValue{"blue", "", "/b", false}};
        else
            key.DefaultValues() = {MetadataValue{"none", "", "", true}};
        EXPECT_TRUE(key.Create()) << Db().ErrorDetails();
        return GetMetadataRegistry().File(key);
    }

    // What the sqlite3 program prints for the query (rows on lines,
    // columns joined by '|'), read-only on the test's database file.
    std::string Sqlite(const std::string& sql)
    {
        // The shell sees the query inside double quotes and the path inside single quotes. A query
        // may therefore use single quotes for its strings, but not double quotes, dollar signs or
        // backticks. The program runs as a separate process with its own connection, so it sees
        // committed rows only, and what it prints also shows that the window has committed.
        const std::string command = "sqlite3 -readonly '" + scratch_->File().string() + "' \"" + sql + "\"";
        std::string out;
        // If the pipe cannot be opened the result is an empty string, the same as for a query
        // without rows.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            pclose(pipe);
        }
        // The trailing newlines go so that a count compares equal to a plain "0". Empty rows at
        // the end are lost with them. KeyRows is not affected, because it puts the info type and
        // an equals sign before each value, even an empty one.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // The key's current definition rows as "info=value" lines, in row order.
    std::string KeyRows(int keyId)
    {
        // A key's id is the id of a row in this table, and its other rows point to that row
        // through object_info_id. Annotations of objects also carry a key's id there, so the
        // object_type test keeps them out. The brackets around the OR make the valid_to condition
        // hold for both halves, so ended rows are left out.
        return Sqlite("SELECT info_type || '=' || COALESCE(value_str, value_int, '') FROM tqt_object_info WHERE "
                      "valid_to IS NULL AND (id = " +
                      std::to_string(keyId) + " OR (object_info_id = " + std::to_string(keyId) +
                      " AND object_type IN ('MD_KEY', 'MD_VALUE'))) ORDER BY id");
    }

    // The built-in keys count as creations of their own, so tests of new keys take this number
    // beforehand and compare against it plus one, not against a fixed count.
    int Operations(const std::string& type) { return static_cast<int>(OperationsOfType(type).size()); }

    // Lists the direct children in the order shown, without going deeper. The cookie holds the
    // position of the walk and has to be handed from GetFirstChild to each GetNextChild.
    static std::vector<std::string> Labels(MetadataKeysTreeCtrl& tree, const wxTreeItemId& parent)
    {
        std::vector<std::string> labels;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie))
            labels.push_back(std::string(tree.GetItemText(item).utf8_str()));
        return labels;
    }

    // Compares the whole label, case included, and returns the first match, so of two options with
    // the same text the upper one is found. Without a match the item returned is invalid, which
    // the caller can ask with IsOk.
    static wxTreeItemId Child(MetadataKeysTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie)) {
            if (std::string(tree.GetItemText(item).utf8_str()) == label)
                return item;
        }
        return {};
    }

    // Selects exactly these nodes, as clicks with Control would.
    static void Select(MetadataKeysFrame& window, const std::vector<wxTreeItemId>& items)
    {
        // SelectItem adds to what is selected, so the old selection is cleared first. The event
        // sent at the end makes the handlers look at the finished selection, whatever the calls
        // above have sent. For an empty list it carries an invalid item.
        MetadataKeysTreeCtrl& tree = *window.Tree();
        tree.UnselectAll();
        for (const wxTreeItemId& item : items)
            tree.SelectItem(item);
        wxTreeEvent changed(wxEVT_TREE_SEL_CHANGED, &tree, items.empty() ? wxTreeItemId() : items.back());
        tree.GetEventHandler()->ProcessEvent(changed);
    }

    // Packs four tool states into one number: edit 1, paste 2, copy 4, delete 8. One key of the
    // user's own gives 1 + 4 + 8 = 13, several such keys give 4 + 8 = 12, an entity with something
    // copied gives 2, and a built-in key gives 0. New, import and export are not part of it.
    static int Mask(MetadataKeysFrame& window)
    {
        wxToolBar& tools = *window.Tools();
        return (tools.GetToolEnabled(MetadataKeysFrame::kEdit) ? 1 : 0) |
               (tools.GetToolEnabled(MetadataKeysFrame::kPaste) ? 2 : 0) |
               (tools.GetToolEnabled(MetadataKeysFrame::kCopy) ? 4 : 0) |
               (tools.GetToolEnabled(MetadataKeysFrame::kDelete) ? 8 : 0);
    }

    // Sends the end of an in-place edit of the node; whether the tree may
    // take the typed label.
    static bool EndEdit(MetadataKeysFrame& window, const wxTreeItemId& item, const std::string& label)
    {
        // No edit field is opened: the event alone carries the typed text to the handlers, and a
        // veto shows as IsAllowed being false. The answer is kept before the pending events run,
        // and those give any work the handlers have posted the chance to finish before the caller
        // looks at the tree.
        wxTreeEvent end(wxEVT_TREE_END_LABEL_EDIT, window.Tree(), item);
        end.SetLabel(wxString::FromUTF8(label));
        window.Tree()->GetEventHandler()->ProcessEvent(end);
        const bool allowed = end.IsAllowed();
        testgui::ProcessPendingEvents();
        return allowed;
    }

    static bool BeginEdit(MetadataKeysFrame& window, const wxTreeItemId& item)
    {
        // Unlike EndEdit this does not run the pending events. A test that expects a dialog to
        // follow from the click has to call ProcessPendingEvents itself.
        wxTreeEvent begin(wxEVT_TREE_BEGIN_LABEL_EDIT, window.Tree(), item);
        window.Tree()->GetEventHandler()->ProcessEvent(begin);
        return begin.IsAllowed();
    }

    // Answers the next file chooser with `path`.
    static void ChooseFile(const std::string& path, const char* title)
    {
        // The answer runs later, when the command opens the chooser, so the path is captured by
        // value. The title is kept as a bare pointer, which is enough for the string literals
        // passed here. The cast to a reference throws if some other dialog comes up first.
        testgui::ExpectModal([path, title](wxDialog& dialog) {
            auto& chooser = dynamic_cast<wxFileDialog&>(dialog);
            EXPECT_EQ(chooser.GetMessage(), title);
            EXPECT_EQ(chooser.GetWildcard(), "*.csv");
            chooser.SetPath(wxString::FromUTF8(path));
            return wxID_OK;
        });
    }

    // Makes the database refuse every further operation, as a connection
    // that went wrong would.
    void RefuseOperations()
    {
        // The trigger fails each insert into the operations table and leaves other tables alone,
        // so a change is stopped at the point where its operation is recorded. Reading goes on as
        // before, which lets the test compare the rows afterwards.
        ASSERT_TRUE(Db().ExecuteSql("CREATE TRIGGER tq_refuse_ops BEFORE INSERT ON tqt_operations BEGIN SELECT "
                                    "RAISE(ABORT, 'refused'); END"))
            << Db().ErrorDetails();
        // SQLite creates triggers inside the transaction. Without this commit, a rollback after
        // the first refused operation would remove the trigger too, and the next action would go
        // through.
        EXPECT_TRUE(Db().Commit());
    }

    std::vector<std::string> RegistryLines()
    {
        // A line is made of entity, id, name and comment. Comparing two such lists shows keys
        // added, removed, renamed or given a new id or comment, but not a change of type, prefix
        // or default values.
        std::vector<std::string> lines;
        for (int e = 0; e < kMetadataEntityCount; ++e) {
            for (const auto& [id, key] : GetMetadataRegistry().KeysOfEntity(e))
                lines.push_back(std::to_string(e) + ":" + std::to_string(id) + ":" + key.GetName() + ":" +
                                key.GetComment());
        }
        return lines;
    }
};

TEST_P(MetadataKeysFrameGui, TheWindowListsTheEntitiesWithBoldBuiltInKeysAndOpensOnce)
{
    // One key with two options is enough to bring out each kind of node: type, option heading,
    // option, suffix, prefix and comment.
    MakeKey("Stain", kEntityGel, kValueTypeSingleSelect, "ponceau");
    MetadataKeysFrame& window = Open();
    EXPECT_EQ(window.GetTitle(), "Edit Metadata Keys and Default Values");
    EXPECT_EQ(window.GetName(), "dialogBox");
    EXPECT_EQ(window.GetSize(), wxSize(300, 400));
    EXPECT_EQ(window.Tools()->GetName(), "toolbar");
    EXPECT_EQ(window.Tree()->GetName(), "treeCtrl");
    EXPECT_EQ(ShowMetadataKeysFrame(&core_, frame_), &window) << "one window";

    MetadataKeysTreeCtrl& tree = *window.Tree();
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "Entities");
    EXPECT_EQ(Labels(tree, tree.GetRootItem()),
              (std::vector<std::string>{"Experiment", "Gel Group", "Gel", "Superspot"}));
    const wxTreeItemId gel = tree.EntityNode(kEntityGel);
    EXPECT_EQ(Labels(tree, gel), (std::vector<std::string>{"Description", "Stain"}));
    const wxTreeItemId stain = Child(tree, gel, "Stain");
    EXPECT_EQ(Labels(tree, stain), (std::vector<std::string>{"Type : Single Select Option", "Select one and only one of",
                                                             "URL-Prefix : http://lab.example/", "Comment"}));
    // The option heading is worded by the type of the key. A single select key has this text, a
    // multi select key has "Select at least one of", and a text key has no such node, so tests
    // that change the type have to look for another label.
    const wxTreeItemId heading = Child(tree, stain, "Select one and only one of");
    EXPECT_EQ(Labels(tree, heading), (std::vector<std::string>{"red", "blue"}));
    const wxTreeItemId red = Child(tree, heading, "red");
    EXPECT_TRUE(tree.IsBold(red)) << "a default selection";
    EXPECT_FALSE(tree.IsBold(Child(tree, heading, "blue")));
    EXPECT_EQ(Labels(tree, red), (std::vector<std::string>{"URL-Suffix: /r", "Comment: warm"}));
    EXPECT_EQ(Labels(tree, Child(tree, stain, "Comment")), (std::vector<std::string>{"ponceau"}));

    // The built-in key: bold, childless, not renamed, no tool.
    const wxTreeItemId description = Child(tree, gel, "Description");
    EXPECT_TRUE(tree.IsBold(description));
    EXPECT_FALSE(tree.ItemHasChildren(description));
    EXPECT_FALSE(BeginEdit(window, description));
    Select(window, {description});
    EXPECT_EQ(Mask(window), 0);
    Select(window, {stain});
    // Edit, copy and delete are on, 1 + 4 + 8. Paste stays off, as nothing has been copied yet.
    EXPECT_EQ(Mask(window), 13);
    EXPECT_TRUE(window.Tools()->GetToolEnabled(MetadataKeysFrame::kNew));
    EXPECT_TRUE(window.Tools()->GetToolEnabled(MetadataKeysFrame::kExport));
    tree.ExpandAll();
    testgui::SaveScreenshot(window, "metadata-keys-window-tree");
    testgui::SaveScreenshot(*window.Tools(), "metadata-keys-window-toolbar");

    // A place unlike the opening size of 300 by 400 shows that the value remembered is the one at
    // closing time.
    window.SetSize(40, 50, 360, 420);
    testgui::ProcessPendingEvents();
    // The rectangle is read now because the frame is destroyed once it is closed and the pending
    // events have run. After that only the static members may be asked.
    const wxRect closed = window.GetRect();
    window.Close(true);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(MetadataKeysFrame::Current(), nullptr);
    EXPECT_EQ(MetadataKeysFrame::LastPlace(), closed);
}

TEST_P(MetadataKeysFrameGui, NewStoresOneCreationAndSelectsTheKeyAndEditingATextKeyStoresItSelected)
{
    MetadataKeysFrame& window = Open();
    MetadataKeysTreeCtrl& tree = *window.Tree();
    Select(window, {tree.EntityNode(kEntityGel)});
    const int creations = Operations("MD_KEY_CREATION");
    // The answer has to be queued before the command. RunCommand shows the dialog modally and
    // comes back only after it has been closed, so nothing written after that call could fill in
    // the fields.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& dialog = dynamic_cast<MetadataKeyDialog&>(d);
        EXPECT_EQ(dialog.GetTitle(), "New Metadata Key");
        EXPECT_EQ(dialog.GetName(), "New Metadata Key");
        EXPECT_EQ(dialog.EntityChoice()->GetStringSelection(), "Gel") << "preset to the selected entity";
        EXPECT_FALSE(dialog.OkButton()->IsEnabled());
        // The blanks around the name are there to be trimmed: the registry, the stored MDK_NAME
        // row and the tree all have "Operator" without them.
        dialog.NameField()->SetValue("  Operator ");
        dialog.UrlPrefixField()->SetValue("http://staff.example/");
        dialog.DescriptionField()->SetValue("who ran the gel");
        EXPECT_TRUE(dialog.OkButton()->IsEnabled());
        testgui::SaveScreenshot(dialog, "metadata-key-dialog-new");
        testgui::Click(*dialog.OkButton());
    }));
    window.RunCommand(MetadataKeysFrame::kNew);
    EXPECT_EQ(Operations("MD_KEY_CREATION"), creations + 1);
    // FindKey returns an iterator, and whether it points to a key is told by LastFindSucceeded.
    // That answer belongs to the latest search, so it is asked at once, before the iterator is
    // used.
    const auto it = GetMetadataRegistry().FindKey("Operator", kEntityGel);
    ASSERT_TRUE(GetMetadataRegistry().LastFindSucceeded());
    const int keyId = it->first;
    // Entity 4 is the gel and value type 1 the single line text. Nobody entered a default value,
    // yet the key is stored with one: an empty text with state 1, since a text key has exactly one
    // default and it counts as selected.
    EXPECT_EQ(KeyRows(keyId), "MDK_ENTITY=4\nMDK_NAME=Operator\nMDK_VALUE_TYPE=1\nMDK_URL_PREFIX=http://staff.example/\n"
                              "MDK_COMMENT=who ran the gel\nMDV_NAME=\nMDV_STATE=1\nMDV_COMMENT=\nMDV_URL_SUFFIX=");
    const std::vector<wxTreeItemId> selected = tree.SelectedNodes();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(tree.GetItemText(selected.front()), "Operator");
    EXPECT_EQ(Mask(window), 13);

    // Edit: a default text through "Edit..."; stored selected.
    const int modifies = Operations("MD_KEY_MODIFY");
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& dialog = dynamic_cast<MetadataKeyDialog&>(d);
        EXPECT_EQ(dialog.GetTitle(), "Edit Metadata Key");
        EXPECT_FALSE(dialog.EntityChoice()->IsEnabled());
        EXPECT_EQ(dialog.NameField()->GetValue(), "Operator");
        // The inner answer is queued while the key dialog is running, because the click on the
        // values button opens the text dialog on top of it and waits for it. The outer dialog
        // takes over the typed text when that answer is kOk.
        testgui::ExpectModal([](wxDialog& value) {
            EXPECT_EQ(value.GetTitle(), "Edit Default Value [Operator]");
            auto& text = dynamic_cast<MetadataTextValueDialog&>(value);
            text.TextField()->SetValue("J. Doe");
            text.UrlField()->SetValue("jdoe");
            return MetadataTextValueDialog::kOk;
        });
        testgui::Click(*dialog.EditValuesButton());
        testgui::Click(*dialog.OkButton());
    }));
    window.RunCommand(MetadataKeysFrame::kEdit);
    EXPECT_EQ(Operations("MD_KEY_MODIFY"), modifies + 1);
    // The id stays the same after the edit, and only the text and the URL suffix of the default
    // value differ from the rows above. The fields the user did not touch are stored as they were.
    EXPECT_EQ(KeyRows(keyId), "MDK_ENTITY=4\nMDK_NAME=Operator\nMDK_VALUE_TYPE=1\nMDK_URL_PREFIX=http://staff.example/\n"
                              "MDK_COMMENT=who ran the gel\nMDV_NAME=J. Doe\nMDV_STATE=1\nMDV_COMMENT=\n"
                              "MDV_URL_SUFFIX=jdoe");

    // New with two items selected does nothing.
    Select(window, {tree.EntityNode(kEntityGel), tree.EntityNode(kEntitySuperSpot)});
    // No answer is queued for a dialog here, so one that opened would itself fail the test. The
    // unchanged count then shows that nothing was stored either.
    window.RunCommand(MetadataKeysFrame::kNew);
    EXPECT_EQ(Operations("MD_KEY_CREATION"), creations + 1);
}

TEST_P(MetadataKeysFrameGui, TheKeyDialogRefusesAnotherKeysNameAndKeepsOptionSelections)
{
    MakeKey("Lab", kEntityGel, kValueTypeSingleLine);
    MetadataKeysFrame& window = Open();
    Select(window, {window.Tree()->EntityNode(kEntityGel)});
    std::string refusal;
    testgui::ExpectModal(testgui::RunModalThen([&refusal](wxDialog& d) {
        auto& dialog = dynamic_cast<MetadataKeyDialog&>(d);
        // The existing key is "Lab". The typed name has to be trimmed and compared without regard
        // to case to be recognised as taken, and the refusal quotes it trimmed but in the case
        // typed: 'LAB'.
        dialog.NameField()->SetValue(" LAB ");
        // The message box opens inside the click on OK, so its answer is queued first. Its text
        // goes into the outer string and is checked after the command has returned.
        testgui::AnswerNextModal(wxID_OK, &refusal);
        testgui::Click(*dialog.OkButton());
        EXPECT_TRUE(dialog.IsModal()) << "the dialog stays for another name";

        // An option type needs an option with a default selection.
        dialog.NameField()->SetValue("Colour");
        // SetSelection changes a choice without sending an event. The event that a user's pick
        // would cause is sent by hand so that the dialog learns of the new type and sets its
        // buttons.
        dialog.ValueTypeChoice()->SetSelection(2);
        wxCommandEvent choice(wxEVT_CHOICE, MetadataKeyDialog::kValueTypeChoice);
        choice.SetEventObject(dialog.ValueTypeChoice());
        dialog.ValueTypeChoice()->GetEventHandler()->ProcessEvent(choice);
        EXPECT_FALSE(dialog.OkButton()->IsEnabled());
        testgui::ExpectModal([](wxDialog& e) {
            auto& editor = dynamic_cast<MetadataOptionListDialog&>(e);
            EXPECT_EQ(editor.GetTitle(), "Edit Metadata Values...");
            EXPECT_EQ(editor.GetName(), "New Metadata-Key");
            // Only the second option is checked, so the selected indexes that the key dialog takes
            // over are {1}, counted from 0. With one option selected the OK button comes on.
            editor.SetOptions({"red", "green"}, {"", ""}, {"/r", "/g"}, {false, true}, true);
            return MetadataOptionListDialog::kOk;
        });
        testgui::Click(*dialog.EditValuesButton());
        EXPECT_EQ(dialog.SelectedOptions(), (std::vector<int>{1}));
        EXPECT_TRUE(dialog.OkButton()->IsEnabled());
        // Back to a text type: OK stays while there is a name.
        dialog.ValueTypeChoice()->SetSelection(0);
        dialog.ValueTypeChoice()->GetEventHandler()->ProcessEvent(choice);
        EXPECT_TRUE(dialog.OkButton()->IsEnabled());
        testgui::Click(*dialog.OkButton());
    }));
    window.RunCommand(MetadataKeysFrame::kNew);
    EXPECT_EQ(refusal, "Error: Key 'LAB' already exists.");
    EXPECT_TRUE(GetMetadataRegistry().HasKey("Colour", kEntityGel));
}

TEST_P(MetadataKeysFrameGui, ASingleSelectKeyPassesOnlyItsFirstSelectionToTheEditor)
{
    MetadataKey key("Colour", kEntityGel, kValueTypeSingleSelect);
    // Two options of a single select key are marked, which the type does not allow. The dialog
    // keeps both, as indexes 1 and 2, and narrows them down only when it hands the list to the
    // editor: of b and c just b arrives checked.
    key.DefaultValues() = {MetadataValue{"a", "", "", false}, MetadataValue{"b", "", "", true},
                           MetadataValue{"c", "", "", true}};
    MetadataKeyDialog dialog(frame_, wxID_ANY, "Edit Metadata Key");
    dialog.LoadKey(key);
    EXPECT_EQ(dialog.GetName(), "New Metadata Key") << "the window name stays";
    EXPECT_EQ(dialog.NameField()->GetValue(), "Colour");
    EXPECT_EQ(dialog.SelectedOptions(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(dialog.OkButton()->IsEnabled());
    testgui::ExpectModal([](wxDialog& d) {
        auto& editor = dynamic_cast<MetadataOptionListDialog&>(d);
        EXPECT_EQ(editor.Options().checks, (std::vector<bool>{false, true, false}));
        // With Cancel the editor's narrowed list must not flow back, so the key dialog still has 1
        // and 2 afterwards. Taking over the checks regardless of the answer would drop the mark on
        // c.
        return MetadataOptionListDialog::kCancel;
    });
    testgui::Click(*dialog.EditValuesButton());
    EXPECT_EQ(dialog.SelectedOptions(), (std::vector<int>{1, 2})) << "Cancel leaves the lists alone";
    EXPECT_FALSE(dialog.DescriptionField()->IsSingleLine());
    EXPECT_TRUE(dialog.NameField()->IsSingleLine());
    EXPECT_TRUE(dialog.UrlPrefixField()->IsSingleLine());
}

TEST_P(MetadataKeysFrameGui, DeletingThreeKeysEndsTheirAnnotationsInThreeOperations)
{
    Experiment& experiment = Create("annotated");
    const int experimentId = experiment.DatabaseId();
    std::vector<int> ids;
    // Each key gets one annotation on the same experiment, so deleting the three keys has rows to
    // end in both roles: the definition of the key and the value attached to the object.
    for (const char* name : {"A", "B", "C"}) {
        MetadataKey& key = MakeKey(name, kEntityExperiment, kValueTypeSingleLine);
        ids.push_back(key.GetId());
        ObjectAnnotations& annotations = GetObjectAnnotations(experimentId, experimentId, kEntityExperiment);
        annotations.Get(key.GetId());
        ASSERT_TRUE(annotations.SetValues(key.GetId(), {MetadataValue{"v", "", "", false}}, false));
    }
    const std::string idList = std::to_string(ids[0]) + "," + std::to_string(ids[1]) + "," + std::to_string(ids[2]);
    // Counts the current annotation rows whose object_info_id is one of the three keys. An ended
    // row has valid_to filled in and drops out of the count, so the check holds whether rows are
    // ended or removed.
    const std::string annotationRows =
        "SELECT COUNT(*) FROM tqt_object_info WHERE valid_to IS NULL AND object_type = 'EXPERIMENT' AND "
        "object_info_id IN (" + idList + ")";
    // Without this the zero expected after the deletion would prove nothing, since it would also
    // come out if no annotation had been stored.
    ASSERT_NE(Sqlite(annotationRows), "0");
    MetadataKeysFrame& window = Open();
    MetadataKeysTreeCtrl& tree = *window.Tree();
    const wxTreeItemId experiments = tree.EntityNode(kEntityExperiment);
    Select(window, {Child(tree, experiments, "A"), Child(tree, experiments, "B"), Child(tree, experiments, "C")});
    EXPECT_EQ(Mask(window), 12) << "copy and delete";

    // No: nothing changes.
    testgui::AnswerNextModal(wxID_NO);
    window.RunCommand(MetadataKeysFrame::kDelete);
    EXPECT_EQ(Operations("MD_KEY_DELETE"), 0);

    std::string question;
    testgui::AnswerNextModal(wxID_YES, &question);
    window.RunCommand(MetadataKeysFrame::kDelete);
    EXPECT_EQ(question, "Warning: All annotations corresponding to the selected key(s) will be lost.\n\nProceed?");
    // The question is asked once for the whole selection, but each key is deleted by an operation
    // of its own.
    EXPECT_EQ(Operations("MD_KEY_DELETE"), 3);
    EXPECT_EQ(Sqlite(annotationRows), "0");
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to IS NULL AND id IN (" + idList + ")"), "0");
    EXPECT_EQ(Labels(tree, experiments), (std::vector<std::string>{"Description"}));
    EXPECT_FALSE(GetMetadataRegistry().HasKey("B", kEntityExperiment));
}

TEST_P(MetadataKeysFrameGui, CopyingAGelKeyOntoSuperspotMakesANewKeyOfTheSameDefinition)
{
    const MetadataKey& stain = MakeKey("Stain", kEntityGel, kValueTypeMultiSelect, "dye");
    MetadataKeysFrame& window = Open();
    MetadataKeysTreeCtrl& tree = *window.Tree();
    Select(window, {Child(tree, tree.EntityNode(kEntityGel), "Stain")});
    window.RunCommand(MetadataKeysFrame::kCopy);
    Select(window, {tree.EntityNode(kEntitySuperSpot)});
    // With an entity selected there is nothing to edit, copy or delete, so only paste, worth 2, is
    // on.
    EXPECT_EQ(Mask(window), 2) << "paste onto an entity once something is copied";
    const int creations = Operations("MD_KEY_CREATION");
    window.RunCommand(MetadataKeysFrame::kPaste);
    EXPECT_EQ(Operations("MD_KEY_CREATION"), creations + 1);
    // A paste uses up what was copied, so a second paste would need another copy first.
    EXPECT_TRUE(window.Clipboard().empty());
    const auto it = GetMetadataRegistry().FindKey("Stain", kEntitySuperSpot);
    ASSERT_TRUE(GetMetadataRegistry().LastFindSucceeded());
    const MetadataKey& copy = it->second;
    EXPECT_NE(copy.GetId(), stain.GetId());
    EXPECT_EQ(copy.GetValueType(), kValueTypeMultiSelect);
    // The entity is the one thing meant to differ. Setting it back to the gel on a separate object
    // lets the rest of the definition be compared, and leaves the key in the registry untouched.
    MetadataKey asGel = copy;
    asGel.SetEntity(kEntityGel);
    EXPECT_TRUE(asGel.SameDefinition(stain));
    // The stored rows are those of the original but for the entity.
    std::string original = KeyRows(stain.GetId());
    // "MDK_ENTITY=4" is 12 characters long, and 5 is the superspot. If the row were missing, find
    // would give npos and replace would throw, so the test cannot pass on a wrong text by
    // accident.
    original.replace(original.find("MDK_ENTITY=4"), 12, "MDK_ENTITY=5");
    EXPECT_EQ(KeyRows(copy.GetId()), original);

    // Dragging does the same: the drag copies, the drop pastes.
    const wxTreeItemId source = Child(tree, tree.EntityNode(kEntityGel), "Stain");
    Select(window, {source});
    // A tree drag starts only if the handler allows it, since wxWidgets refuses by default. The
    // item of the begin event is the key picked up, and that of the end event is the node it is
    // dropped on.
    wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, &tree, source);
    tree.GetEventHandler()->ProcessEvent(begin);
    EXPECT_TRUE(begin.IsAllowed());
    wxTreeEvent end(wxEVT_TREE_END_DRAG, &tree, tree.EntityNode(kEntityExperiment));
    tree.GetEventHandler()->ProcessEvent(end);
    // One creation came from the paste and one from the drop, so the count stands two above the
    // number taken before.
    EXPECT_EQ(Operations("MD_KEY_CREATION"), creations + 2);
    EXPECT_TRUE(GetMetadataRegistry().HasKey("Stain", kEntityExperiment));
}

TEST_P(MetadataKeysFrameGui, RenamesInPlaceCheckNamesAndStoreTheKey)
{
    MakeKey("Stain", kEntityGel, kValueTypeSingleSelect);
    MakeKey("Lab", kEntityGel, kValueTypeSingleLine);
    MetadataKeysFrame& window = Open();
    MetadataKeysTreeCtrl& tree = *window.Tree();
    const wxTreeItemId gel = tree.EntityNode(kEntityGel);
    // The number is kept instead of the iterator because the renames below change the key's name
    // but not its id. Later checks in SQL and in the registry go by this id.
    const int keyId = GetMetadataRegistry().FindKey("Stain", kEntityGel)->first;

    std::string refusal;
    testgui::AnswerNextModal(wxID_OK, &refusal);
    // The typed name matches the other gel key "Lab" apart from case, so the edit is vetoed after
    // the message. The tree and the stored row must both still say "Stain".
    EXPECT_FALSE(EndEdit(window, Child(tree, gel, "Stain"), "lAB"));
    EXPECT_EQ(refusal, "Error: Key 'lAB' already exists.");
    EXPECT_EQ(Labels(tree, gel), (std::vector<std::string>{"Description", "Stain", "Lab"}));
    EXPECT_EQ(Sqlite("SELECT value_str FROM tqt_object_info WHERE valid_to IS NULL AND info_type = 'MDK_NAME' AND "
                     "object_info_id = " + std::to_string(keyId)),
              "Stain");

    const int modifies = Operations("MD_KEY_MODIFY");
    // This is the key's own name in another case, which is no conflict with itself. The blanks are
    // trimmed, so the tree must end up with the stored "STAIN" and not with the text as typed.
    EXPECT_TRUE(EndEdit(window, Child(tree, gel, "Stain"), " STAIN "));
    EXPECT_EQ(Operations("MD_KEY_MODIFY"), modifies + 1);
    EXPECT_EQ(Sqlite("SELECT value_str FROM tqt_object_info WHERE valid_to IS NULL AND info_type = 'MDK_NAME' AND "
                     "object_info_id = " + std::to_string(keyId)),
              "STAIN");
    EXPECT_EQ(Labels(tree, gel), (std::vector<std::string>{"Description", "STAIN", "Lab"}));
    // No message box is expected here: the name is empty once trimmed, and the veto is the only
    // answer.
    EXPECT_FALSE(EndEdit(window, Child(tree, gel, "STAIN"), "  ")) << "an empty name is refused silently";

    // An option may take another option's text; its lines edit its suffix
    // and comment.
    const wxTreeItemId heading = Child(tree, Child(tree, gel, "STAIN"), "Select one and only one of");
    // Two options with the same text are accepted here, whereas the option list editor turns down
    // an entry that is already there.
    EXPECT_TRUE(EndEdit(window, Child(tree, heading, "blue"), "red"));
    EXPECT_EQ(Labels(tree, Child(tree, Child(tree, gel, "STAIN"), "Select one and only one of")),
              (std::vector<std::string>{"red", "red"}));
    // The branch is looked up afresh from the gel node instead of reusing the earlier item, as an
    // edit may have rebuilt the nodes under the key.
    const wxTreeItemId again = Child(tree, Child(tree, gel, "STAIN"), "Select one and only one of");
    wxTreeItemIdValue cookie;
    // Both options now read "red", so the label cannot tell them apart. The first child is the
    // original red, the one with the suffix /r, while the renamed blue still has /b.
    const wxTreeItemId first = tree.GetFirstChild(again, cookie);
    // The typed label includes the words the tree puts before the value. They are taken off again,
    // so the stored suffix is "/rot" and the comment edited next is "hot".
    EXPECT_TRUE(EndEdit(window, Child(tree, first, "URL-Suffix: /r"), "URL-Suffix: /rot"));
    EXPECT_TRUE(EndEdit(window, Child(tree, tree.GetFirstChild(Child(tree, Child(tree, gel, "STAIN"),
                                                                     "Select one and only one of"),
                                                               cookie),
                                      "Comment: warm"),
                        "Comment: hot"));
    const MetadataKey* key = GetMetadataRegistry().FindById(kEntityGel, keyId);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->DefaultValues()[0].text, "red");
    EXPECT_EQ(key->DefaultValues()[0].urlSuffix, "/rot");
    EXPECT_EQ(key->DefaultValues()[0].comment, "hot");
    EXPECT_EQ(key->DefaultValues()[1].text, "red");
    EXPECT_EQ(Sqlite("SELECT group_concat(value_str, ',') FROM tqt_object_info WHERE valid_to IS NULL AND "
                     "object_type = 'MD_VALUE' AND object_info_id = " + std::to_string(keyId) +
                     " AND info_type = 'MDV_URL_SUFFIX'"),
              "/rot,/b");

    // A type node opens the key dialog instead; cancelling changes nothing.
    const int before = Operations("MD_KEY_MODIFY");
    testgui::ExpectModal([](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Edit Metadata Key");
        return MetadataKeyDialog::kCancel;
    });
    // The type line is not edited as text, hence the veto, and the dialog queued above is opened
    // instead. The pending events run next so that a dialog put off until after the tree's event
    // is answered before the count is taken.
    EXPECT_FALSE(BeginEdit(window, Child(tree, Child(tree, gel, "STAIN"), "Type : Single Select Option")));
    testgui::ProcessPendingEvents();
    EXPECT_EQ(Operations("MD_KEY_MODIFY"), before);
    EXPECT_FALSE(BeginEdit(window, Child(tree, Child(tree, gel, "STAIN"), "URL-Prefix : http://lab.example/")));
}

TEST_P(MetadataKeysFrameGui, ChangingAnOptionKeyIntoATextKeyThroughTheTypeNodeLeavesOneDefault)
{
    MakeKey("Stain", kEntityGel, kValueTypeMultiSelect);
    MetadataKeysFrame& window = Open();
    MetadataKeysTreeCtrl& tree = *window.Tree();
    const wxTreeItemId stain = Child(tree, tree.EntityNode(kEntityGel), "Stain");
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& dialog = dynamic_cast<MetadataKeyDialog&>(d);
        // The first entry of the choice is the single line text. The key had red selected and blue
        // not selected, and a text key can hold neither as a list of options, so it must come out
        // with a single default whose state is true.
        dialog.ValueTypeChoice()->SetSelection(0);
        wxCommandEvent choice(wxEVT_CHOICE, MetadataKeyDialog::kValueTypeChoice);
        dialog.ValueTypeChoice()->GetEventHandler()->ProcessEvent(choice);
        testgui::Click(*dialog.OkButton());
    }));
    // The click goes to the option heading this time, which leads to the same dialog as the type
    // line. The return value is not needed, as the outcome is read from the registry.
    BeginEdit(window, Child(tree, stain, "Select at least one of"));
    testgui::ProcessPendingEvents();
    const MetadataKey* key = &GetMetadataRegistry().FindKey("Stain", kEntityGel)->second;
    EXPECT_EQ(key->GetValueType(), kValueTypeSingleLine);
    ASSERT_EQ(key->DefaultValues().size(), 1u);
    EXPECT_TRUE(key->DefaultValues()[0].state);
    // The key's node is looked up again because its children have changed: the option heading is
    // gone and the type line has a new text.
    EXPECT_EQ(Labels(tree, Child(tree, tree.EntityNode(kEntityGel), "Stain")),
              (std::vector<std::string>{"Type : Single Line Text", "URL-Prefix : http://lab.example/", "Comment"}));
}

TEST_P(MetadataKeysFrameGui, ExportThenImportCreatesNothingAndAValueRecordFirstIsRefused)
{
    // The name and the comment contain the separator and the quote character of the file format,
    // and letters beyond ASCII as UTF-8 bytes. Each would break an export that did not quote or
    // encode its fields properly.
    MakeKey("Stain; \"dye\"", kEntityGel, kValueTypeSingleSelect, "semi;colon \"quoted\" caf\xc3\xa9");
    // A hex escape in a string takes in all hex digits that follow it. The letter after \xa9 is an
    // r, which is not one, so the escape ends there; an e or an a would need the string to be
    // split.
    MakeKey("Op\xc3\xa9rateur", kEntitySuperSpot, kValueTypeMultiLine);
    MetadataKeysFrame& window = Open();
    const std::filesystem::path file = scratch_->Dir() / "keys.csv";
    ChooseFile(file.string(), "Save");
    window.RunCommand(MetadataKeysFrame::kExport);
    ASSERT_TRUE(std::filesystem::exists(file));

    // All operations are counted, not just key creations, so a modification stored for a key that
    // is already there would show up as well.
    const int operations = std::stoi(Sqlite("SELECT COUNT(*) FROM tqt_operations"));
    const std::vector<std::string> before = RegistryLines();
    ChooseFile(file.string(), "Load");
    window.RunCommand(MetadataKeysFrame::kImport);
    EXPECT_EQ(std::stoi(Sqlite("SELECT COUNT(*) FROM tqt_operations")), operations) << "every key already there";
    EXPECT_EQ(RegistryLines(), before);

    // Into a database without them the names come back whole.
    for (const char* name : {"Stain; \"dye\""}) {
        // The key is taken out of the database first and out of the registry second. Both are
        // needed: left in the registry, it would count as already there and the import would skip
        // it. The reference is not used after Remove, which takes away the key it refers to.
        MetadataKey& key = GetMetadataRegistry().FindKey(name, kEntityGel)->second;
        MetadataKey gone = key;
        gone.SetId(key.GetId());
        ASSERT_TRUE(gone.Delete());
        GetMetadataRegistry().Remove(kEntityGel, key.GetId());
    }
    ChooseFile(file.string(), "Load");
    window.RunCommand(MetadataKeysFrame::kImport);
    const auto it = GetMetadataRegistry().FindKey("Stain; \"dye\"", kEntityGel);
    ASSERT_TRUE(GetMetadataRegistry().LastFindSucceeded());
    EXPECT_EQ(it->second.GetComment(), "semi;colon \"quoted\" caf\xc3\xa9");
    EXPECT_EQ(Sqlite("SELECT value_str FROM tqt_object_info WHERE valid_to IS NULL AND info_type = 'MDK_NAME' AND "
                     "object_info_id = " + std::to_string(it->first)),
              "Stain; \"dye\"");
    EXPECT_TRUE(Child(*window.Tree(), window.Tree()->EntityNode(kEntitySuperSpot), "Op\xc3\xa9rateur").IsOk());

    const std::filesystem::path bad = scratch_->Dir() / "values-first.csv";
    // A record with an empty first field is a default value and belongs to the key above it, so
    // one on the first line belongs to nothing. The stream is a temporary and closes at the end of
    // this statement, so the file is complete before it is loaded.
    std::ofstream(bad) << "\"\";\"red*\";\"\";\"\";\"\"\r\n\"GEL\";\"Stain\";\"\";\"\";\"Single Line Text\"\r\n";
    ChooseFile(bad.string(), "Load");
    std::string message;
    testgui::AnswerNextModal(wxID_OK, &message);
    window.RunCommand(MetadataKeysFrame::kImport);
    EXPECT_EQ(message, "Tessarune: File corrupted or empty.\n\n" + bad.string() +
                           ": line 1: a default value comes before any key");
}

TEST_P(MetadataKeysFrameGui, AFileOfTenThousandKeysIsImportedWhole)
{
    const std::filesystem::path file = scratch_->Dir() / "many.csv";
    {
        // The inner block closes the file before the import reads it. Binary mode keeps the line
        // ends exactly as written here on every platform.
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 10000; ++i) {
            // Each key takes two records, the key and its default value, so the file has 20,000
            // lines. The star after the value is not part of its text: "v9999*" is stored as
            // "v9999".
            out << "\"SUPERSPOT\";\"Key " << i << "\";\"\";\"\";\"Single Line Text\"\r\n";
            out << "\"\";\"v" << i << "*\";\"\";\"\";\"\"\r\n";
        }
    }
    MetadataKeysFrame& window = Open();
    ChooseFile(file.string(), "Load");
    window.RunCommand(MetadataKeysFrame::kImport);
    EXPECT_EQ(GetMetadataRegistry().KeysOfEntity(kEntitySuperSpot).size(), 10001u) << "and the built-in key";
    // The false leaves out the deeper levels, so this counts the key nodes alone and can be
    // compared with the size of the registry.
    EXPECT_EQ(window.Tree()->GetChildrenCount(window.Tree()->EntityNode(kEntitySuperSpot), false), 10001u);
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'MD_KEY_CREATION'"), "10007")
        << "one per key, and the seven built-in keys";
    // The last key is looked up by name and its id leads to the default value. Finding "v9999"
    // there shows that the end of the file was stored and that values stayed with their own keys.
    EXPECT_EQ(Sqlite("SELECT value_str FROM tqt_object_info WHERE valid_to IS NULL AND info_type = 'MDV_NAME' AND "
                     "object_info_id = (SELECT object_info_id FROM tqt_object_info WHERE valid_to IS NULL AND "
                     "info_type = 'MDK_NAME' AND value_str = 'Key 9999')"),
              "v9999");
}

TEST_P(MetadataKeysFrameGui, AnExportThatCannotWriteNamesThePathAndLeavesNoFile)
{
    MetadataKeysFrame& window = Open();
    // A path below a plain file cannot be created by any user. A folder without write permission
    // would be a weaker obstacle, as it does not stop an administrator.
    const std::filesystem::path notAFolder = scratch_->Dir() / "plain-file";
    std::ofstream(notAFolder) << "x";
    const std::filesystem::path target = notAFolder / "keys.csv";
    ChooseFile(target.string(), "Save");
    std::string message;
    testgui::AnswerNextModal(wxID_OK, &message);
    window.RunCommand(MetadataKeysFrame::kExport);
    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_P(MetadataKeysFrameGui, ARefusedOperationLeavesRegistryTreeAndDatabaseAlike)
{
    MakeKey("Stain", kEntityGel, kValueTypeSingleLine);
    MetadataKeysFrame& window = Open();
    MetadataKeysTreeCtrl& tree = *window.Tree();
    // Both snapshots are taken before operations are refused. The row count includes ended rows,
    // so a key row that slipped through would raise it even if it had been ended again.
    const std::vector<std::string> registry = RegistryLines();
    const std::string rows = Sqlite("SELECT COUNT(*) FROM tqt_object_info");
    RefuseOperations();
    // Each refused action is told once, by the database's error dialog: the
    // window adds no box of its own (a box here would fail the test).
    ui_.errors.clear();

    // New.
    Select(window, {tree.EntityNode(kEntityGel)});
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& dialog = dynamic_cast<MetadataKeyDialog&>(d);
        dialog.NameField()->SetValue("Operator");
        testgui::Click(*dialog.OkButton());
    }));
    window.RunCommand(MetadataKeysFrame::kNew);
    EXPECT_EQ(ui_.errors.size(), 1u);

    // Rename in place.
    EXPECT_FALSE(EndEdit(window, Child(tree, tree.EntityNode(kEntityGel), "Stain"), "Dye"));
    EXPECT_EQ(ui_.errors.size(), 2u);

    // Paste.
    Select(window, {Child(tree, tree.EntityNode(kEntityGel), "Stain")});
    // Copying stores nothing and so raises no error. The third error belongs to the paste alone.
    window.RunCommand(MetadataKeysFrame::kCopy);
    Select(window, {tree.EntityNode(kEntitySuperSpot)});
    window.RunCommand(MetadataKeysFrame::kPaste);
    EXPECT_EQ(ui_.errors.size(), 3u);

    // Delete.
    Select(window, {Child(tree, tree.EntityNode(kEntityGel), "Stain")});
    // The warning about lost annotations comes before the database is asked, so it still has to be
    // answered with Yes for the deletion to be tried.
    testgui::AnswerNextModal(wxID_YES);
    window.RunCommand(MetadataKeysFrame::kDelete);
    EXPECT_EQ(ui_.errors.size(), 4u);

    EXPECT_EQ(RegistryLines(), registry);
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM tqt_object_info"), rows);
    EXPECT_EQ(Labels(tree, tree.EntityNode(kEntityGel)), (std::vector<std::string>{"Description", "Stain"}));
    EXPECT_EQ(Labels(tree, tree.EntityNode(kEntitySuperSpot)), (std::vector<std::string>{"Description"}));
}

TEST_P(MetadataKeysFrameGui, ALongCommentIsShownCutAndStoredWholeAndOneTooLongForTheDatabaseIsRefused)
{
    std::string comment;
    // The phrase has 13 characters, so the loop stops after 385 rounds at 5005, and the resize
    // cuts that to exactly 5000. The text is plain ASCII, so bytes and characters are the same
    // number in the lengths compared below.
    while (comment.size() < 5000)
        comment += "lysis buffer ";
    comment.resize(5000);
    // Cut to the longest text a key can store, 4000 characters. The tree shows the first 128 of
    // them, while the database must have them all.
    const std::string storable = comment.substr(0, kKeyTextChars);
    const MetadataKey& key = MakeKey("Buffer", kEntityGroup, kValueTypeSingleLine, storable);
    MetadataKeysFrame& window = Open();
    MetadataKeysTreeCtrl& tree = *window.Tree();
    const wxTreeItemId commentNode = Child(tree, Child(tree, tree.EntityNode(kEntityGroup), "Buffer"), "Comment");
    EXPECT_EQ(Labels(tree, commentNode), (std::vector<std::string>{comment.substr(0, 128)}));
    EXPECT_EQ(Sqlite("SELECT length(value_str) FROM tqt_object_info WHERE valid_to IS NULL AND info_type = "
                     "'MDK_COMMENT' AND object_info_id = " + std::to_string(key.GetId())),
              "4000");

    // 5,000 characters do not fit the database: the dialog says so and stays.
    Select(window, {tree.EntityNode(kEntityGroup)});
    std::string refusal;
    testgui::ExpectModal(testgui::RunModalThen([&refusal, &comment](wxDialog& d) {
        auto& dialog = dynamic_cast<MetadataKeyDialog&>(d);
        dialog.NameField()->SetValue("Notes");
        dialog.DescriptionField()->SetValue(comment);
        testgui::AnswerNextModal(wxID_OK, &refusal);
        testgui::Click(*dialog.OkButton());
        EXPECT_TRUE(dialog.IsModal());
        // The refusal leaves the dialog open, so the test has to cancel it. Otherwise the modal
        // loop would go on and RunCommand would not return.
        testgui::Click(*dialog.FindWindow(MetadataKeyDialog::kCancel));
    }));
    const int creations = Operations("MD_KEY_CREATION");
    window.RunCommand(MetadataKeysFrame::kNew);
    EXPECT_EQ(refusal, "Error: The comment of key 'Notes' has 5000 characters; at most 4000 can be stored.");
    EXPECT_EQ(Operations("MD_KEY_CREATION"), creations);
}

TEST_P(MetadataKeysFrameGui, TheOptionEditorRefusesDuplicatesAndKeepsOneCheckInSingleChoice)
{
    MetadataOptionListDialog editor(frame_, wxID_ANY, "Edit Metadata Values...");
    // The last argument puts the editor into single choice. No option is checked, so OK is off
    // until one is.
    editor.SetOptions({"Red", "Blue"}, {"", ""}, {"/r", "/b"}, {false, false}, true);
    EXPECT_FALSE(editor.OkButton()->IsEnabled());
    EXPECT_FALSE(editor.EditButton()->IsEnabled()) << "no line highlighted";
    auto toggle = [&editor](int line, bool checked) {
        editor.List()->Check(static_cast<unsigned int>(line), checked);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, editor.List()->GetId());
        event.SetInt(line);
        event.SetEventObject(editor.List());
        editor.List()->GetEventHandler()->ProcessEvent(event);
    };
    toggle(0, true);
    toggle(1, true);
    EXPECT_FALSE(editor.List()->IsChecked(0));
    EXPECT_TRUE(editor.List()->IsChecked(1));
    EXPECT_TRUE(editor.OkButton()->IsEnabled());

    // New: starts with the last suffix; "red" after "Red" is refused.
    testgui::ExpectModal([](wxDialog& d) {
        auto& entry = dynamic_cast<MetadataValueEntryDialog&>(d);
        EXPECT_EQ(entry.GetTitle(), "Edit Metadata Default Value");
        EXPECT_EQ(entry.SuffixField()->GetValue(), "/b");
        EXPECT_FALSE(entry.OkButton()->IsEnabled());
        // The entry dialog itself accepts "red", as it knows nothing of the list. The editor
        // compares it with "Red" without regard to case afterwards and shows the message, so two
        // answers are queued, in the order in which the dialogs appear.
        entry.NameField()->SetValue("red");
        EXPECT_TRUE(entry.OkButton()->IsEnabled());
        return MetadataValueEntryDialog::kOk;
    });
    std::string message;
    testgui::AnswerNextModal(wxID_OK, &message);
    testgui::Click(*editor.NewButton());
    EXPECT_EQ(message, "Error: Entry already exists.");
    EXPECT_EQ(editor.List()->GetCount(), 2u);

    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& entry = dynamic_cast<MetadataValueEntryDialog&>(d);
        // The text is trimmed and the entry goes to the end of the list, as index 2. The suffix
        // field is left alone, so the new option keeps the "/b" it was offered.
        entry.NameField()->SetValue("  Green ");
        entry.CommentField()->SetValue("leaf");
        testgui::SaveScreenshot(entry, "metadata-value-entry-dialog-new");
        testgui::Click(*entry.OkButton());
    }));
    testgui::Click(*editor.NewButton());
    ASSERT_EQ(editor.List()->GetCount(), 3u);
    EXPECT_EQ(editor.List()->GetString(2), "Green");

    // Edit "Red" into "RED": its own text in another case.
    editor.List()->SetSelection(0);
    // Highlighting a line from code sends no event, so the buttons are brought up to date by hand.
    editor.UpdateState();
    EXPECT_TRUE(editor.EditButton()->IsEnabled());
    testgui::ExpectModal([](wxDialog& d) {
        auto& entry = dynamic_cast<MetadataValueEntryDialog&>(d);
        EXPECT_EQ(entry.NameField()->GetValue(), "Red");
        EXPECT_FALSE(entry.OkButton()->IsEnabled()) << "until the user changes a field";
        // The new text equals the old one but for its case. The entry being edited is left out of
        // the search for duplicates, or it would be refused because of itself.
        entry.NameField()->SetValue("RED");
        return MetadataValueEntryDialog::kOk;
    });
    testgui::Click(*editor.EditButton());
    EXPECT_EQ(editor.List()->GetString(0), "RED");
    EXPECT_TRUE(editor.List()->IsChecked(1)) << "the checks stay";
    testgui::SaveScreenshot(editor, "metadata-option-editor-three-options");

    // Deleting the checked option leaves none: OK goes off.
    editor.List()->SetSelection(1);
    testgui::Click(*editor.DeleteButton());
    EXPECT_EQ(editor.List()->GetCount(), 2u);
    EXPECT_FALSE(editor.OkButton()->IsEnabled());
    std::vector<std::string> texts, comments, suffixes;
    std::vector<int> selected;
    editor.GetOptions(texts, comments, suffixes, selected);
    EXPECT_EQ(texts, (std::vector<std::string>{"RED", "Green"}));
    EXPECT_EQ(suffixes, (std::vector<std::string>{"/r", "/b"}));
    EXPECT_TRUE(selected.empty());
}

TEST_P(MetadataKeysFrameGui, TheHoverButtonShowsItsRaisedPictureWhileThePointerIsOverIt)
{
    MetadataOptionListDialog editor(frame_, wxID_ANY, "Edit Metadata Values...");
    // The editor is shown without a modal loop, so the test goes on and can send mouse events to a
    // button that is really on the screen.
    editor.Show();
    testgui::Settle(editor);
    HoverBitmapButton& button = *editor.NewButton();
    testgui::SendMouse(button, wxEVT_MOTION, 3, 3);
    EXPECT_TRUE(button.IsHighlighted());
    // The leave event is built by hand, as the real pointer does not move and would not cause one.
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    button.GetEventHandler()->ProcessEvent(leave);
    EXPECT_FALSE(button.IsHighlighted());
    editor.Hide();
}

// The suite runs on SQLite alone: Sqlite reads the database file with the sqlite3 program, and the
// trigger in RefuseOperations is written in SQLite's own syntax.
INSTANTIATE_TEST_SUITE_P(SQLite, MetadataKeysFrameGui, ::testing::Values(::dbtest::Engine::SQLite),
                         ::dbtest::EngineParamName());

}  // namespace
