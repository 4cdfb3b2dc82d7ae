// File > Metadata Keys..., the Load tool and a file chosen as a person
// chooses it. Regression: any file (3,000 random bytes) made four keys of
// entity 0 whose names were raw binary bytes, each in an MD_KEY_CREATION
// operation, and nothing was said; the keys window did not show them, an
// exported package carried them. A file that is no keys file is refused
// whole, the file and the first bad line named, and nothing is stored; a
// keys file still loads.
#include "app/MainFrame.h"
#include "gui/CommandIds.h"
#include "metadata/MetadataKeysFrame.h"
#include "model/metadata/MetadataRegistry.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <wx/filedlg.h>
#include <wx/toolbar.h>

namespace programtest {
namespace {

namespace fs = std::filesystem;

class KeysFileGui : public ProgramGui {
protected:
    // File > Metadata Keys...: the keys window.
    MetadataKeysFrame* OpenKeysWindow()
    {
        if (!ChooseMenuItem(cmd::kMetadataKeys)) {
            ADD_FAILURE() << "File > Metadata Keys... is disabled";
            return nullptr;
        }
        RunIdle();
        MetadataKeysFrame* window = rows::ShownWindow<MetadataKeysFrame>();
        EXPECT_NE(window, nullptr) << "no keys window";
        return window;
    }

    // The Load tool clicked, its file dialog answered with `file`; with
    // `answered`, the message that is to show then, answered OK.
    void Load(MetadataKeysFrame& window, const fs::path& file, std::string* answered = nullptr)
    {
        // GTK's open chooser selects a file only once its folder has
        // loaded, which nothing here can wait for: the path is set and the
        // chooser answered as its Open button answers.
        testgui::ExpectModal([file](wxDialog& dialog) {
            auto& chooser = dynamic_cast<wxFileDialog&>(dialog);
            EXPECT_EQ(chooser.GetMessage(), "Load");
            chooser.SetPath(wxString::FromUTF8(file.string()));
            return static_cast<int>(wxID_OK);
        });
        if (answered != nullptr)
            testgui::AnswerNextModal(wxID_OK, answered);
        EXPECT_TRUE(gtkinput::ClickTool(*window.Tools(), MetadataKeysFrame::kImport)) << "no Load tool";
        RunIdle();
        EXPECT_EQ(testgui::UnusedModalAnswers(), 0u) << "a dialog did not show";
        testgui::ClearModalAnswers();
    }

    int KeyCreations() { return Operations("MD_KEY_CREATION"); }
    int KeyRows() { return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MD_KEY'"); }

    testenv::TempDir files_;
};

TEST_P(KeysFileGui, AFileOfRandomBytesIsRefusedWholeAndAKeysFileStillLoads)
{
    MetadataKeysFrame* window = OpenKeysWindow();
    ASSERT_NE(window, nullptr);
    const int creations = KeyCreations();
    const int rows = KeyRows();
    const std::size_t others = GetMetadataRegistry().KeysOfEntity(kEntityOther).size();

    const fs::path random = files_ / "random.csv";
    {
        std::mt19937 bytes(100);
        std::ofstream out(random, std::ios::binary);
        for (int i = 0; i < 3000; ++i)
            out.put(static_cast<char>(bytes() & 0xFF));
    }
    std::string refused;
    Load(*window, random, &refused);
    EXPECT_NE(refused.find("File corrupted or empty."), std::string::npos) << refused;
    EXPECT_NE(refused.find(random.string() + ": line "), std::string::npos) << "the file and line: " << refused;
    EXPECT_EQ(KeyCreations(), creations) << "keys were made of random bytes";
    EXPECT_EQ(KeyRows(), rows);
    EXPECT_EQ(GetMetadataRegistry().KeysOfEntity(kEntityOther).size(), others) << "keys of entity 0 were filed";

    // A keys file as the window writes it loads.
    const fs::path keys = files_ / "keys.csv";
    std::ofstream(keys, std::ios::binary) << "\"GEL\";\"Stain\";\"dye\";\"\";\"Single Select Option\"\r\n"
                                             "\"\";\"red*\";\"\";\"\";\"\"\r\n"
                                             "\"\";\"blue\";\"\";\"\";\"\"\r\n";
    Load(*window, keys);
    EXPECT_EQ(KeyCreations(), creations + 1);
    const auto found = GetMetadataRegistry().FindKey("Stain", kEntityGel);
    ASSERT_TRUE(GetMetadataRegistry().LastFindSucceeded()) << "the key did not load";
    EXPECT_EQ(found->second.DefaultValues().size(), 2u);
    window->Close(true);
    RunIdle();
}

TQ_PROGRAM_ENGINES(KeysFileGui);

}  // namespace
}  // namespace programtest
