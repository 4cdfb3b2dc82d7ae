// The model objects start their journaled operations through the slot that
// the operation manager fills while the program starts; they do not name
// the manager.

#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/ModelOperations.h"
#include "core/journal/OperationCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Installs a double for the test's life and gives the registered routines
// back afterwards.
class SwappedOperations {
public:
    // SetOperations hands back the table it replaces, so installing the double and saving the
    // registered routines are one step. Nested swaps have to end in reverse order, or a stale
    // table would be put back.
    explicit SwappedOperations(modeloperations::Operations double_)
        : previous_(modeloperations::SetOperations(std::move(double_)))
    {
    }
    ~SwappedOperations() { modeloperations::SetOperations(std::move(previous_)); }

    SwappedOperations(const SwappedOperations&) = delete;
    SwappedOperations& operator=(const SwappedOperations&) = delete;

    const modeloperations::Operations& Previous() const { return previous_; }

private:
    modeloperations::Operations previous_;
};

TEST(ModelOperations, TheOperationManagerRegistersEveryRoutineBeforeTheProgramStarts)
{
    // The swap is how this test reads the slot: it installs an empty table and looks at the one
    // that came out. No registration happens here, so the five routines must have been in place
    // before the test ran.
    const SwappedOperations swapped({});
    const modeloperations::Operations& registered = swapped.Previous();
    EXPECT_TRUE(registered.createGroup);
    EXPECT_TRUE(registered.addGels);
    EXPECT_TRUE(registered.setCropPolygon);
    EXPECT_TRUE(registered.manualPairmatch);
    EXPECT_TRUE(registered.manualMultimatch);
}

TEST(ModelOperations, AnExperimentAGroupAndAGelStartTheirOperationsThroughTheSlot)
{
    // The experiment, group and first gel are made before the double goes in, so the calls it
    // records come from the operations under test. The swap is declared last and therefore undone
    // first, while everything its lambdas refer to still exists.
    Experiment experiment(nullptr);
    GelGroup* group = experiment.AddGroup(1, 0, 0, -1);
    ASSERT_NE(group, nullptr);
    Gel* gel = group->AddNewGel(7);

    std::vector<std::string> calls;
    modeloperations::Operations double_;
    double_.createGroup = [&](Experiment& e, int sourceExperiment, int sourceGroup, bool mfa) {
        EXPECT_EQ(&e, &experiment);
        EXPECT_EQ(sourceExperiment, 0);
        EXPECT_EQ(sourceGroup, 0);
        EXPECT_FALSE(mfa);
        calls.push_back("createGroup");
        // Refusing here lets the test see that CreateGroup returns null when the operation fails.
        return false;
    };
    double_.addGels = [&](Experiment& e, const std::vector<Gel*>& gels, bool mfa, std::vector<Gel*>* unstored) {
        EXPECT_EQ(&e, &experiment);
        EXPECT_EQ(gels.size(), 1u);
        EXPECT_FALSE(mfa);
        // The double leaves this list untouched and returns true, and imageStored must then change
        // from false to true below.
        EXPECT_NE(unstored, nullptr);
        calls.push_back("addGels " + gels.front()->GetFilePath());
        return true;
    };
    double_.setCropPolygon = [&](Experiment& e, const std::vector<Gel*>& gels, const OutlinePolygon* polygon,
                                 int code) {
        EXPECT_EQ(&e, &experiment);
        EXPECT_EQ(gels, std::vector<Gel*>{gel});
        // Removing a polygon is passed on as setting a null one; the operation code goes along
        // with it.
        EXPECT_EQ(polygon, nullptr);
        calls.push_back("setCropPolygon " + std::to_string(code));
        return true;
    };
    const SwappedOperations swapped(std::move(double_));

    EXPECT_EQ(experiment.CreateGroup(), nullptr) << "a refused operation makes no group";
    bool imageStored = false;
    EXPECT_NE(group->AddGelForFile("/scans/a.tif", &imageStored), nullptr);
    EXPECT_TRUE(imageStored);
    EXPECT_TRUE(gel->RemoveCropPolygon(OperationCode::DELETE_CROP_POLYGON));

    // Comparing the whole list checks the order and also that no routine ran twice.
    const std::vector<std::string> expected = {"createGroup", "addGels /scans/a.tif",
                                               "setCropPolygon " + std::to_string(OperationCode::DELETE_CROP_POLYGON)};
    EXPECT_EQ(calls, expected);
}

}  // namespace
