/*
 * Builds, step by step, a small experiment in memory whose gels have real TIFF files on disk, for
 * tests that need known report contents. Groups come first, then gels, then spots, then the
 * superspots that tie spots of several gels together; the analysis-set list is made last from the
 * gels noted as compared along the way. Spots are passed between the steps as indices into their
 * gel's list. Teardown also clears state outside the fixture, so that one test's core is not seen
 * by the next.
 */
#include "tests/export/ReportFixture.h"

#include "core/match/PairMatch.h"
#include "model/metadata/MetadataRegistry.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotOutline.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"

#include <fstream>

void ReportFixture::SetUp()
{
    // The range cache is shared beyond a single list, so ranges from an earlier test must not
    // reach this one.
    AnalysisSetList::ClearRangeCache();
    experiment_ = core_.NewExperiment();
    experiment_->SetName("Run & 1");
    experiment_->SetDatabaseId(7);
    multiMatch_ = std::make_unique<MemoryMultiMatch>(experiment_);
}

void ReportFixture::TearDown()
{
    list_.reset();
    // The report points the metadata registry at this test's core.
    ClearMetadataCaches();
    // core_ is destroyed with the fixture, so the registry must not keep pointing at it.
    SetMetadataCore(nullptr);
}

GelGroup& ReportFixture::AddGroup(int id, const std::string& name, RgbColour colour)
{
    GelGroup* group = experiment_->AddGroup(id, 0, 0, -1);
    static_cast<void>(group->SetName(name, false));  // without a store the name cannot be refused
    group->SetColour(colour);
    return *group;
}

Gel& ReportFixture::AddGel(GelGroup& group, int id, const std::string& name, bool excluded, int width, int height)
{
    synthgel::GelSpec spec;
    spec.rows = height;
    spec.columns = width;
    spec.background = 2000;
    // Seeding with the id gives each gel its own noise, yet the same image on every run.
    spec.seed = static_cast<uint64_t>(id);
    spec.spots = {{60.0, 50.0, 4.0, 4.0, 20000.0}, {150.0, 120.0, 5.0, 5.0, 15000.0}};
    const std::filesystem::path file =
        dir_.WriteFile(name + ".tif", synthgel::TiffBytes(synthgel::Render(spec).image));
    Gel* gel = group.AddNewGel(id);
    gel->SetFilePath(file.string());
    gel->SetInAnalysis(!excluded);
    // The order of the AddGel calls becomes the order of the compared gels; an excluded gel gets
    // no place among them.
    if (!excluded)
        compared_.push_back(gel);
    return *gel;
}

int ReportFixture::AddSpot(Gel& gel, float x, float y, float r, float intensity, bool withOutline)
{
    Spot spot;
    // Taken before the append, so the id is one more than the index returned: the first spot has
    // id 1 and index 0.
    spot.id = gel.Spots().GetCount() + 1;
    spot.x = x;
    spot.y = y;
    spot.r = r;
    spot.intensity = intensity;
    spot.UpdateActive();
    spot.selected = true;
    spot.gel = &gel;
    if (withOutline) {
        SpotOutline outline;
        // The cast cuts toward zero: a spot at (60.5, 50.25) gets the centre (60, 50) and an
        // outline from (57, 48) to (63, 52).
        const auto cx = static_cast<int16_t>(x);
        const auto cy = static_cast<int16_t>(y);
        outline.points = {{static_cast<int16_t>(cx - 3), static_cast<int16_t>(cy - 2)},
                          {static_cast<int16_t>(cx + 3), static_cast<int16_t>(cy - 2)},
                          {static_cast<int16_t>(cx + 3), static_cast<int16_t>(cy + 2)},
                          {static_cast<int16_t>(cx - 3), static_cast<int16_t>(cy + 2)}};
        spot.SetOwnedOutline(outline);
    }
    gel.Spots().AppendSpot(spot);
    return gel.Spots().GetCount() - 1;
}

SuperSpot& ReportFixture::AddSuperSpot(int id, std::vector<std::pair<Gel*, int>> members)
{
    auto made = std::make_unique<SuperSpot>(multiMatch_.get());
    made->SetDatabaseId(id);
    SuperSpot& superSpot = *multiMatch_->AddSuperSpot(std::move(made));
    for (const auto& [gel, index] : members) {
        Spot& spot = gel->Spots()[index];
        // The link is set in both directions, from spot to superspot and back.
        spot.SetSuperSpot(&superSpot);
        superSpot.AddSpot(gel, &spot);
    }
    return superSpot;
}

AnalysisSetList& ReportFixture::MakeList()
{
    // Call this once, after the last gel: a second call would add the same gels again. In the
    // standard experiment the order is a1, a3, t1, t2, so t2 has index 3.
    for (Gel* gel : compared_)
        multiMatch_->Comparison().AddGel(gel);
    list_ = std::make_unique<AnalysisSetList>(multiMatch_->Comparison());
    list_->GetTable().Refresh();
    return *list_;
}

void ReportFixture::MakeStandardExperiment()
{
    // The name carries an ampersand, an angle bracket and a UTF-8 letter, characters that need
    // care in HTML.
    GelGroup& a = AddGroup(1, "A&B <\xC3\xA9>", RgbColour{200, 40, 0});
    GelGroup& t = AddGroup(2, "Treated", RgbColour{0, 0, 120});
    Gel& a1 = AddGel(a, 11, "a1");
    AddGel(a, 12, "a2", true);
    Gel& a3 = AddGel(a, 13, "a3");
    Gel& t1 = AddGel(t, 21, "t1");
    Gel& t2 = AddGel(t, 22, "t2");
    const int a1s5 = AddSpot(a1, 60.5f, 50.25f, 4.0f, 200.0f, true);
    const int a3s5 = AddSpot(a3, 61.0f, 51.0f, 4.0f, 100.0f, true);
    const int t1s5 = AddSpot(t1, 59.0f, 49.0f, 4.0f, 400.0f, true);
    // An intensity of zero on purpose: the spot exists and belongs to superspot 5, but has no
    // quantity.
    const int t2s5 = AddSpot(t2, 60.0f, 50.0f, 4.0f, 0.0f, true);
    const int a1s9 = AddSpot(a1, 150.0f, 120.0f, 5.0f, 50.0f, false);
    const int t1s9 = AddSpot(t1, 151.0f, 121.0f, 5.0f, 75.0f, false);
    const int t2s11 = AddSpot(t2, 20.0f, 20.0f, 3.0f, 10.0f, false);
    // AddSpot selects every spot, so this one is deselected afterwards.
    t2.Spots()[t2s11].selected = false;
    AddSuperSpot(5, {{&a1, a1s5}, {&a3, a3s5}, {&t1, t1s5}, {&t2, t2s5}});
    AddSuperSpot(9, {{&a1, a1s9}, {&t1, t1s9}});
    AddSuperSpot(11, {{&t2, t2s11}});
    // a1 -> t2: four primary vectors, one secondary.
    PairMatch* match = experiment_->GetMatchMatrix().GetOrCreateMatch(0, &a1, &t2);
    // A failure here returns from this function only, before the list is made; the calling test
    // goes on unless it checks.
    ASSERT_NE(match, nullptr);
    match->SetCounts(4, 1, 0);
    MakeList();
}

std::tm ReportFixture::ReportTime()
{
    std::tm time{};
    // Years count from 1900 and months from 0, so 127 and 0 mean January 2027; the day of the year
    // also starts at 0, making 4 January day 3.
    time.tm_year = 127;
    time.tm_mon = 0;
    time.tm_mday = 4;
    time.tm_wday = 1;
    time.tm_yday = 3;
    time.tm_hour = 14;
    time.tm_min = 3;
    time.tm_sec = 9;
    return time;
}

std::filesystem::path WriteTransformerScript(const std::filesystem::path& folder, const std::string& body)
{
    const std::filesystem::path file = folder / "transformer.sh";
    // The first argument is the "-o" switch, so the output path is $2. The temporary stream is
    // closed here, before the script is made executable.
    std::ofstream(file) << "#!/bin/sh\nOUT=\"$2\"\nSRC=\"$3\"\nXSL=\"$4\"\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
}
