/*
 * Builds the test data in two passes, so that no pointer into a gel's spot array is kept while
 * that array can still grow. The first pass makes superspots and appends their spots to the gels,
 * noting each pair by gel and position. The second walks those notes and links spot and superspot
 * in both directions. A test that adds superspots later has to join again before it reads them.
 */
#include "tests/model/results/ResultsTableFixture.h"

int ResultsTableFixture::AddGroup(const std::string& name, RgbColour colour)
{
    // Ids start at 1 while callers get the zero-based index into groups_: the first group has id 1
    // and index 0.
    const auto id = static_cast<int>(groups_.size()) + 1;
    groups_.push_back(std::make_unique<GelGroup>(nullptr, id, 0, 0));
    static_cast<void>(groups_.back()->SetName(name, false));  // without a store the name cannot be refused
    groups_.back()->SetColour(colour);
    return id - 1;
}

int ResultsTableFixture::AddGel(int group, const std::string& name)
{
    gels_.push_back(std::make_unique<Gel>(groups_[static_cast<size_t>(group)].get(), 0));
    gels_.back()->SetFilePath("/gels/" + name + ".tif");
    comparison_.AddGel(gels_.back().get());
    return static_cast<int>(gels_.size()) - 1;
}

SuperSpot& ResultsTableFixture::AddSuperSpot(int id, std::initializer_list<Member> members)
{
    auto made = std::make_unique<SuperSpot>(&multiMatch_);
    made->SetDatabaseId(id);
    SuperSpot& superSpot = *multiMatch_.AddSuperSpot(std::move(made));
    for (const Member& member : members) {
        Gel& gel = GelAt(member.gel);
        Spot spot;
        // Ids count from 1 on each gel separately: in MakeTwoGroups superspot 12 gets spot 2 on
        // t2, and superspot 30 gets spot 3.
        spot.id = gel.Spots().GetCount() + 1;
        spot.x = 10.0f * static_cast<float>(id) + static_cast<float>(member.gel);
        spot.y = 20.0f;
        spot.r = 3.0f;
        spot.intensity = member.intensity;
        spot.flags = member.flags;
        spot.UpdateActive();
        gel.Spots().AppendSpot(spot);
        pending_.push_back({&superSpot, member.gel, gel.Spots().GetCount() - 1});
    }
    return superSpot;
}

void ResultsTableFixture::Join()
{
    for (const Pending& entry : pending_) {
        Gel& gel = GelAt(entry.gel);
        Spot& spot = gel.Spots()[entry.spotIndex];
        spot.gel = &gel;
        spot.SetSuperSpot(entry.superSpot);
        entry.superSpot->AddSpot(&gel, &spot);
    }
    // Emptied so that a later Join links only the superspots added since.
    pending_.clear();
}

void ResultsTableFixture::MakeTwoGroups()
{
    const int control = AddGroup("Control", kControlColour);
    const int treated = AddGroup("Treated", kTreatedColour);
    AddGel(control, "c1");
    AddGel(control, "c2");
    AddGel(treated, "t1");
    AddGel(treated, "t2");
    AddSuperSpot(57, {{0, 100.0f}, {1, 400.0f}, {2, 200.0f}, {3, 800.0f}});
    AddSuperSpot(12, {{0, 100.0f}, {1, 100.0f}, {3, 50.0f}});
    AddSuperSpot(30, {{2, 300.0f}, {3, 300.0f}});
    AddSuperSpot(8, {{0, 100.0f, 0x100}, {1, 100.0f}, {2, 100.0f}, {3, 100.0f}});
    Join();
}
