// Values of the superspot and spot columns: identifier texts, calibrated
// pI, MW and mass, frequencies, and the spot's own numbers and flags.
#include "model/results/ColumnValues.h"
#include "model/results/SuperSpotAnnotation.h"

#include "core/gel/Calibration.h"
#include "core/experiment/Experiment.h"
#include "core/gel/GelInfo.h"

#include "tests/model/results/ResultsTableFixture.h"
#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

// Hands the superspot an experiment without a multi-match around it.
class ExperimentOwner : public SuperSpotOwner {
public:
    // Keeps the bare pointer without owning it; the experiment has to outlive the owner and the
    // superspots that refer to it.
    explicit ExperimentOwner(Experiment* experiment) : experiment_(experiment) {}
    Experiment* GetExperiment() const override { return experiment_; }
    // There is no second gel to map to, so each request for a transformed point is answered with
    // failure.
    bool TransformPoint(Gel&, Gel&, float&, float&) const override { return false; }

private:
    Experiment* experiment_;
};

// A spot can reach its superspot by pointer, by id alone or not at all, and each way has its own
// text. An id taken from the spot itself is returned negative, and the text shows it with a star:
// spot 12 gives -12 and "*12".
TEST(SuperSpotId, TextsNameTheSuperspotOrTheSpotWithoutOne)
{
    RecordingCore core;
    Experiment* experiment = core.NewExperiment();
    experiment->SetDatabaseId(3);
    ExperimentOwner owner(experiment);
    SuperSpot superSpot(&owner);
    superSpot.SetDatabaseId(57);
    Spot linked;
    linked.id = 4;
    linked.SetSuperSpot(&superSpot);
    Spot packed;
    packed.id = 5;
    // Only the id is stored here, with no superspot object behind it, so 61 has to come from the
    // link and not from the superspot passed in, which is 57.
    packed.SetSuperSpotIdLink(61);
    Spot alone;
    alone.id = 12;

    struct Row {
        const char* name;
        const Spot* spot;
        bool showIds;
        int displayId;
        const char* text;
    };
    // With ids shown, the experiment's 3 and an underscore go in front, giving "3_57" or "3_*12";
    // the numeric display id is the same either way.
    const Row rows[] = {
        {"the superspot", nullptr, false, 57, "57"},
        {"with the experiment id", nullptr, true, 57, "3_57"},
        {"a linked spot", &linked, false, 57, "57"},
        {"a spot linked by id", &packed, false, 61, "61"},
        {"a spot without superspot", &alone, false, -12, "*12"},
        {"a spot without superspot, ids shown", &alone, true, -12, "3_*12"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The switch belongs to the experiment and not to the call, so it is set again for each
        // row before the text is formed.
        experiment->SetShowIds(row.showIds);
        EXPECT_EQ(superSpot.GetDisplayId(row.spot), row.displayId);
        EXPECT_EQ(SuperSpot::FormatId(&superSpot, row.spot), row.text);
    }
}

// One group of three gels, the third an average gel, with one superspot that has a spot on each of
// them. The tests change gels, spots and calibrations directly and read the values afterwards.
class ColumnValuesTest : public ResultsTableFixture {
protected:
    void SetUp() override
    {
        const int group = AddGroup("Control", {255, 200, 0});
        AddGel(group, "c1");
        AddGel(group, "c2");
        AddGel(group, "avg");
        GelAt(2).SetAverageGel(true);
        // Each entry names gel, intensity and flags. The second spot keeps a stored intensity of
        // 300 although its flags say it has none, which lets the tests tell the stored number from
        // the shown one.
        superSpot_ = &AddSuperSpot(7, {{0, 150.0f, 0x20000}, {1, 300.0f, 0x02000000 | 0x80}, {2, 200.0f}});
        Join();
    }

    // Built anew at each call, so a value read through it follows the latest changes to the
    // superspot and its gels.
    ComparedSuperSpot Compared() const { return ComparedSuperSpot(*superSpot_, comparison_); }

    SuperSpot* superSpot_ = nullptr;
};

TEST_F(ColumnValuesTest, SpotColumnsShowTheSpotsOwnNumbersAndFlags)
{
    Spot& first = *SpotOf(*superSpot_, 0);  // x 70, y 20, r 3, hand-edited
    Spot& second = *SpotOf(*superSpot_, 1);  // picked, no intensity
    // 70.5 and 19.49 lie on either side of the rounding limit: the columns show 71 and 19, so
    // positions are rounded to the nearest pixel and not cut off.
    first.x = 70.5f;
    first.y = 19.49f;
    EXPECT_EQ(results::SpotIdValue(GelAt(0), first), 1);
    EXPECT_EQ(results::SpotXValue(GelAt(0), first), 71);
    EXPECT_EQ(results::SpotYValue(GelAt(0), first), 19);
    EXPECT_EQ(results::SpotRadiusValue(GelAt(0), first), 3);
    EXPECT_EQ(results::SpotEditedFlag(GelAt(0), first), 1);
    EXPECT_EQ(results::SpotPickedFlag(GelAt(0), first), 0);
    EXPECT_EQ(results::SpotPickedFlag(GelAt(1), second), 1);
    EXPECT_FLOAT_EQ(results::SpotIntensityValue(GelAt(0), first), 150.0f);
    // The flag wins over the stored 300: a spot marked as having no intensity shows -1.
    EXPECT_FLOAT_EQ(results::SpotIntensityValue(GelAt(1), second), -1.0f);
    EXPECT_FLOAT_EQ(results::SpotCircularity(GelAt(0), first), -1.0f) << "no outline";
    // rfind with position 0 tests only whether the text starts with the prefix. The EUID cuts the
    // position off where the column rounds it, so x = 70.5 appears as 70 here and as 71 above.
    EXPECT_EQ(results::SpotEuidText(GelAt(0), first).rfind("EU-" + GelAt(0).GetEuid() + ".0-70.19", 0), 0u);
    EXPECT_EQ(results::GetSpotEuid(nullptr), "EU-NO-SPOT");
}

TEST_F(ColumnValuesTest, MassComesFromTheThirdCalibrationAxisWhenThereIsOne)
{
    Spot& first = *SpotOf(*superSpot_, 0);
    Spot& second = *SpotOf(*superSpot_, 1);
    EXPECT_FLOAT_EQ(results::SpotProteinMass(GelAt(0), first), 150.0f) << "no third axis: the intensity";
    Calibration& calibration = GelAt(0).Info().GetCalibration();
    // An intensity of 100 stands for 10 and one of 200 for 20, so the first spot with 150 lies
    // halfway and gets 15.
    calibration.SetPoint(1, 1, 100.0f, kCalibrationUnset, kCalibrationUnset, 10.0f);
    calibration.SetPoint(2, 2, 200.0f, kCalibrationUnset, kCalibrationUnset, 20.0f);
    ASSERT_TRUE(calibration.HasThirdAxis());
    EXPECT_NEAR(results::SpotProteinMass(GelAt(0), first), 15.0f, 1e-3);
    // A spot without intensity is evaluated at 0; a negative amount is 0.
    Calibration& other = GelAt(1).Info().GetCalibration();
    // These points give a line through 5 at intensity 100 and 15 at 200, which reaches -5 at
    // intensity 0. The result is therefore raised to 0; using the stored 300 would have given 25.
    other.SetPoint(1, 1, 100.0f, kCalibrationUnset, kCalibrationUnset, 5.0f);
    other.SetPoint(2, 2, 200.0f, kCalibrationUnset, kCalibrationUnset, 15.0f);
    EXPECT_FLOAT_EQ(results::SpotProteinMass(GelAt(1), second), 0.0f);
}

// Means run over the calibrated gels, and -1 stands for none. The global frequency counts
// differently: the spots on the two ordinary gels give 2, including the one without intensity,
// while the average gel is left out.
TEST_F(ColumnValuesTest, SuperspotColumnsAverageOverTheCalibratedGels)
{
    EXPECT_FLOAT_EQ(results::SuperSpotMeanPi(Compared()), -1.0f) << "no calibrated gel";
    // pI 3 at x = 0 to 10 at x = 100: the spot at x = 70 has 7.9.
    Calibration& calibration = GelAt(0).Info().GetCalibration();
    calibration.SetPoint(0, 0, kCalibrationUnset, 3.0f, 100.0f, kCalibrationUnset);
    // The same two points also calibrate the weight along y, from 100 at y = 0 to 200 at y = 100,
    // so the spot at y = 20 has 120. Only this gel is calibrated, and its values are the means.
    calibration.SetPoint(100, 100, kCalibrationUnset, 10.0f, 200.0f, kCalibrationUnset);
    EXPECT_NEAR(results::SuperSpotMeanPi(Compared()), 7.9f, 1e-4);
    EXPECT_NEAR(results::SuperSpotMeanMw(Compared()), 120.0f, 1e-3);
    // Valid spots on gels that are not average gels.
    EXPECT_EQ(results::SuperSpotGlobalFrequency(Compared()), 2);
    EXPECT_EQ(results::SuperSpotIdText(Compared()), "7");
    EXPECT_EQ(results::SuperSpotEuidText(Compared()).rfind("EU-", 0), 0u);
    EXPECT_NE(results::SuperSpotEuidText(Compared()).find(".2-"), std::string::npos) << "two spots off average gels";
}

// Two ways to one text, appending in place and returning a new string, must agree even for odd
// positions and broken links. The changes add up from row to row, so their order decides what the
// last check sees.
TEST_F(ColumnValuesTest, EuidTextsAppendedInPlaceAreTheFormedOnes)
{
    struct Row {
        const char* name;
        std::function<void()> change;
    };
    const float kNan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {"as made", [] {}},
        {"negative and fractional positions",
         [this] {
             // Negative fractions separate cutting towards zero from rounding down: -3.75 gives -3
             // or -4, and -0.5 gives 0 or -1. Both forms have to pick the same.
             SpotOf(*superSpot_, 0)->x = -3.75f;
             SpotOf(*superSpot_, 1)->y = -0.5f;
         }},
        {"positions beyond an int and not a number",
         [this, kNan] {
             // Converting a float outside the range of int, or one that is not a number, is
             // undefined in C++, so these values need handling before any conversion.
             SpotOf(*superSpot_, 0)->x = 1e12f;
             SpotOf(*superSpot_, 0)->y = -1e12f;
             SpotOf(*superSpot_, 1)->x = kNan;
         }},
        {"the smallest gel EUID on the second gel", [this] { GelAt(0).SetAverageGel(true); }},
        {"members on average gels only", [this] { GelAt(1).SetAverageGel(true); }},
        {"a spot without its gel", [this] { SpotOf(*superSpot_, 2)->gel = nullptr; }},
    };
    // Has an owner but no spots, which is a different case from the null pointer tested beside it.
    SuperSpot empty(&multiMatch_);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        const SuperSpot* superSpots[] = {superSpot_, &empty, nullptr};
        for (const SuperSpot* superSpot : superSpots) {
            std::string text = "|";  // appends, never replaces
            results::AppendSuperSpotEuid(superSpot, text);
            EXPECT_EQ(text, "|" + results::GetSuperSpotEuid(superSpot));
        }
        // The cast gives the null pointer the type of the other elements, as a braced list in a
        // range loop needs a single element type.
        for (const Spot* spot : {SpotOf(*superSpot_, 0), SpotOf(*superSpot_, 1), SpotOf(*superSpot_, 2),
                                 static_cast<Spot*>(nullptr)}) {
            std::string text = "|";
            results::AppendSpotEuid(spot, text);
            EXPECT_EQ(text, "|" + results::GetSpotEuid(spot));
        }
    }
    // By now all three gels are average gels and the third spot has lost its gel, so no member is
    // left to form an EUID from and the fixed text stands in.
    EXPECT_EQ(results::GetSuperSpotEuid(superSpot_), "EU-CORRUPTED-SUPERSPOT") << "the last row";
}

// The texts are stored together but set one at a time, so each setter has to carry the other two
// over unchanged.
TEST_F(ColumnValuesTest, TextSettersReplaceOneTextEach)
{
    superSpot_->SetTexts("name", "note", "http://x");
    results::SuperSpotAnnotationSetter("new note", *superSpot_, nullptr, nullptr);
    results::SuperSpotUrlSetter("https://y", *superSpot_, nullptr, nullptr);
    EXPECT_EQ(results::SuperSpotNameText(Compared()), "name");
    EXPECT_EQ(results::SuperSpotAnnotationText(Compared()), "new note");
    EXPECT_EQ(results::SuperSpotUrlText(Compared()), "https://y");
    // Static, so that the lambda can count without capturing anything.
    static int resets = 0;
    const results::LabelLayoutReset previous = results::SetLabelLayoutReset([] { ++resets; });
    results::SuperSpotNameSetter("other", *superSpot_, nullptr, nullptr);
    // The previous hook goes back in before the checks, so that later name changes elsewhere do
    // not run into this test's counter.
    results::SetLabelLayoutReset(previous);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(superSpot_->Name(), "other");
}

TEST_F(ColumnValuesTest, StoredTextsAreReadUnderTheSuperspotsIdAndLeaveTextsWithoutRows)
{
    superSpot_->SetTexts("name", "note", "http://x");
    // The binding names what the texts are stored under: the object type and the superspot's own
    // id, 7 from the fixture.
    const SuperSpotAnnotationBinding binding(*superSpot_);
    EXPECT_EQ(binding.ObjectType(), "SUPER_SPOT");
    EXPECT_EQ(binding.GetObjectId(), 7);
    EXPECT_EQ(binding.GetExperimentId(), -1) << "any experiment";
    // Without a database there are no rows: every text stays.
    LoadSuperSpotAnnotation(*superSpot_);
    EXPECT_EQ(superSpot_->Name(), "name");
    EXPECT_EQ(superSpot_->Annotation(), "note");
    EXPECT_EQ(superSpot_->Url(), "http://x");
}

}  // namespace
