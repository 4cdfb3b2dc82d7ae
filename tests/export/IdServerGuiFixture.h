#pragma once

// The identification-server window tests' fixture: a stored experiment of
// three superspots on two gels (the real gel scan as the first gel's image
// when it lies beside the source tree), the scripted server in the
// settings, and a main window whose server-settings command is counted.
#include "core/gel/Gel.h"
#include "export/SendPlateDialog.h"
#include "gui/MessageBox.h"
#include "scanfile/ScanFileImport.h"
#include "tests/export/IdServerTestSettings.h"
#include "tests/model/metadata/MetadataTestFixture.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ScriptedIdServer.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/mdi.h>

class IdServerDialogsGui : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(testgui::EnsureWx());
        testgui::InstallModalGuard();
        testgui::ClearModalAnswers();
        RegisterScanFileReaders();
        settings_ = std::make_unique<IdServerTestSettings>(server_);
        ids_ = MakeThreeSuperSpots();
        main_ = new wxMDIParentFrame(nullptr, wxID_ANY, "main");
        main_->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++settingsOpened_; }, 12435);
        SetMainWindow(main_);
        const std::filesystem::path scan = std::filesystem::path(TQ_SOURCE_DIR) / "../shared/data/gels/plasma-2de-gray.png";
        hasScan_ = std::filesystem::exists(scan);
        if (hasScan_)
            gels_[0]->SetFilePath(scan.string());
    }

    void TearDown() override
    {
        EXPECT_EQ(testgui::UnusedModalAnswers(), 0u) << "an expected modal dialog never showed";
        testgui::ClearModalAnswers();
        SetMainWindow(nullptr);
        testgui::DestroyTopLevelWindows();
        settings_.reset();
        MetadataFixture::TearDown();
    }

    std::string WriteCutList(const std::string& lines)
    {
        const std::filesystem::path path = scratch_->Dir().Path() / "cut list.txt";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "mtp\twell\tspotnum\tbarcode\r\n" << lines;
        return path.string();
    }

    std::string Line(const std::string& plate, const std::string& well, int k)
    {
        return plate + "\t" + well + "\t" + std::to_string(ids_[static_cast<std::size_t>(k)]) + "\tBC\r\n";
    }

    // Runs the send dialog modally with `action` inside its loop.
    void RunSendDialog(const std::function<void(SendPlateDialog&)>& action)
    {
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) { action(dynamic_cast<SendPlateDialog&>(d)); }));
        SendPlateDialog dialog(main_, *experiment_);
        result_ = dialog.ShowModal();
    }

    static void ClickSend(SendPlateDialog& dialog, std::string* seen)
    {
        testgui::AnswerNextModal(wxID_OK, seen);
        testgui::Click(*dialog.FindWindow(SendPlateDialog::kSendId));
    }

    std::unique_ptr<IdServerTestSettings> settings_;

    // The real gel scan lies beside the source tree; a clone without it skips

    // the cases that send or read its image.

    bool hasScan_ = false;
    ScriptedIdServer server_;
    std::vector<int32_t> ids_;
    wxMDIParentFrame* main_ = nullptr;
    int settingsOpened_ = 0;
    int result_ = 0;
};
