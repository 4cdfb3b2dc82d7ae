// "Replicate Quality Test..." on two replicate gels made in memory from a
// generated gel's spots: the parameter dialog, the result box with the
// derivation and the copyable factor, and the messages when there is nothing
// to compute.
#include "app/CommandDispatch.h"
#include "app/ReplicateQualityCommand.h"
#include "compare/ConfidenceStatisticDialog.h"
#include "model/results/ReplicateQuality.h"
#include "tests/model/results/ResultsTableFixture.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SyntheticGel.h"

#include <memory>
#include <random>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

namespace {

// The texts of a dialog's static text controls, one a line (the GUI library
// writes a message of several lines as one control per line).
std::string StaticTexts(wxWindow& window)
{
    std::string text;
    for (wxWindow* child : window.GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            text += (text.empty() ? "" : "\n") + label->GetLabel().utf8_string();
        else if (const std::string inner = StaticTexts(*child); !inner.empty())
            text += (text.empty() ? "" : "\n") + inner;
    }
    return text;
}

class ReplicateQualityCommandGui : public ResultsTableFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgui::EnsureWx());
        testgui::InstallModalGuard();
        testgui::ClearModalAnswers();
        frame_ = new wxFrame(nullptr, wxID_ANY, "main");
        const int group = AddGroup("Replicates", kControlColour);
        AddGel(group, "r1");
        AddGel(group, "r2");
        // The first gel's group, as the experiment holds it: three gels.
        for (int i = 0; i < 3; ++i)
            group_.Adopt(std::make_unique<Gel>(&group_, 0));
        GelAt(0).SetGroup(&group_);
    }

    void TearDown() override
    {
        GelAt(0).SetGroup(groups_.front().get());
        EXPECT_EQ(testgui::UnusedModalAnswers(), 0u) << "an expected modal dialog never showed";
        testgui::ClearModalAnswers();
        testgui::DestroyTopLevelWindows();
    }

    // Two replicate gels of one sample: the volumes of `spots` generated
    // spots, and the same volumes with a lognormal error of 15%; the first
    // `usable` superspots have both spots, the others only the first.
    void MakeReplicates(int spots, int usable)
    {
        const std::vector<synthgel::Spot> truth = synthgel::RandomSpots(spots, 1000, 800, 2024);
        std::mt19937_64 random(77);
        std::lognormal_distribution<double> error(0.0, 0.15);
        for (int i = 0; i < spots; ++i) {
            const auto volume = static_cast<float>(truth[static_cast<std::size_t>(i)].Volume());
            if (i < usable)
                AddSuperSpot(i + 1, {{0, volume}, {1, static_cast<float>(volume * error(random))}});
            else
                AddSuperSpot(i + 1, {{0, volume}});
        }
        Join();
    }

    void Run() { RunReplicateQualityTest(frame_, &multiMatch_, {&GelAt(0), &GelAt(1)}); }

    wxFrame* frame_ = nullptr;
    GelGroup group_{nullptr, 9, 0, 0};
};

TEST_F(ReplicateQualityCommandGui, TheResultShowsTheDerivationAndTheFactorToCopy)
{
    MakeReplicates(300, 300);
    const ReplicateQuality expected =
        ComputeMinimalSignificantFactor(multiMatch_, GelAt(0), GelAt(1), 2.326, 3, 500, false);
    ASSERT_GT(expected.minimalSignificantFactor, 1.0);

    testgui::ExpectModal([](wxDialog& d) {
        auto& dialog = dynamic_cast<ConfidenceStatisticDialog&>(d);
        EXPECT_EQ(dialog.GetTitle(), "All spots confidence statistic");
        EXPECT_EQ(dialog.ReplicatesField()->GetValue(), 3) << "the first gel's group has three gels";
        EXPECT_EQ(dialog.PairsField()->GetValue(), "500");
        EXPECT_EQ(dialog.LevelChoice()->GetStringSelection(), "0.05");
        dialog.LevelChoice()->SetSelection(2);  // 0.01, single sided: 2.326
        return static_cast<int>(wxID_OK);
    });
    std::string caption;
    std::string message;
    std::string value;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
        caption = d.GetTitle().utf8_string();
        message = StaticTexts(d);
        value = dynamic_cast<wxTextEntryDialog&>(d).GetValue().utf8_string();
        EXPECT_EQ(d.FindWindow(wxID_CANCEL), nullptr) << "only OK";
        testgui::SaveScreenshot(d, "minimal-significant-factor-result");
        d.EndModal(wxID_OK);
    }));
    Run();

    EXPECT_EQ(caption, "Minimal significant factor");
    ReplicateQualityReport report;
    // The pairs the factor rests on: the two gels share fewer than the 500
    // asked for.
    ASSERT_LT(expected.pairsUsed, 500);
    report.spotPairs = expected.pairsUsed;
    report.groupSize = 3;
    report.trustFactor = 2.326;
    report.replicateDeviation = expected.replicateDeviationFactor;
    report.groupAverageDeviation = expected.averageFactorSpread;
    report.regulationDeviation = expected.groupsFactorSpread;
    report.minimalFactor = expected.minimalSignificantFactor;
    EXPECT_EQ(message, ReplicateQualityMessage(report));
    EXPECT_EQ(message.rfind("Based on the " + std::to_string(expected.pairsUsed) + " highest intensity spot-pairs,\n", 0),
              0u)
        << "the pairs used, not the number asked for";
    EXPECT_NE(message.find("trust factor of 2.326\n"), std::string::npos);
    EXPECT_EQ(value, ReplicateQualityValue(report));
}

TEST_F(ReplicateQualityCommandGui, WhatCannotBeComputedIsToldAndNothingElseShows)
{
    struct Row {
        const char* name;
        int spots;
        int usable;
        const char* pairField;
        bool chooseNoLevel;
        const char* told;  // the message box, or null for the result box
    };
    const std::string notEnough = "Tessarune: There are not enough matched spots for the calculation!";
    const Row rows[] = {
        {"100 usable pairs", 150, 100, "500", false, nullptr},
        {"99 usable pairs", 150, 99, "500", false, notEnough.c_str()},
        {"at most 20 pairs", 300, 300, "20", false, notEnough.c_str()},
        {"no number in the pair field: 500", 300, 300, "abc", false, nullptr},
        {"no confidence level chosen", 300, 300, "500", true, notEnough.c_str()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        multiMatch_.ClearSuperSpots();
        for (const auto& gel : gels_)
            gel->Spots().Clear();
        MakeReplicates(row.spots, row.usable);
        testgui::ExpectModal([&row](wxDialog& d) {
            auto& dialog = dynamic_cast<ConfidenceStatisticDialog&>(d);
            dialog.PairsField()->SetValue(row.pairField);
            if (row.chooseNoLevel)
                dialog.LevelChoice()->SetSelection(wxNOT_FOUND);
            return static_cast<int>(wxID_OK);
        });
        std::string seen;
        testgui::AnswerNextModal(wxID_OK, &seen);
        Run();
        EXPECT_EQ(seen, row.told ? row.told : "Minimal significant factor");
    }
}

TEST_F(ReplicateQualityCommandGui, WithoutSuperspotsTheMultiMatchMustBeMadeFirst)
{
    std::string seen;
    testgui::AnswerNextModal(wxID_OK, &seen);
    Run();
    EXPECT_EQ(seen, "Tessarune: Please recreate multi-match first!");
}

TEST_F(ReplicateQualityCommandGui, CancelNoMatchOrOneGelDoNothing)
{
    MakeReplicates(150, 150);
    testgui::AnswerNextModal(wxID_CANCEL);
    Run();
    // No dialog at all: the guard fails the test on any.
    RunReplicateQualityTest(frame_, nullptr, {&GelAt(0), &GelAt(1)});
    RunReplicateQualityTest(frame_, &multiMatch_, {&GelAt(0)});
}

}  // namespace
