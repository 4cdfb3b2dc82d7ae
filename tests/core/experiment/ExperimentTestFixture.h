#pragma once

// The journal fixture with what experiment tests share: a default images
// folder, experiments made the way the program makes them, and looks into
// the stored rows.
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "tests/core/journal/JournalTestFixture.h"

#include <filesystem>
#include <string>
#include <vector>

class ExperimentFixture : public JournalFixture {
protected:
    void SetUp() override;

    // Core::CreateExperiment, failing the test when it gives no experiment.
    Experiment& Create(const std::string& name, int folderId = 0);
    // A group with `gels` gels (stored through the operations).
    GelGroup& GroupWithGels(Experiment& experiment, int gels);

    // The current values of one key of an object, as text.
    std::vector<std::string> Values(int experimentId, const std::string& objectType, int objectId,
                                    const std::string& key);
    // The operations of one type, by id.
    std::vector<std::string> OperationsOfType(const std::string& type);
    // What a double of real work stores under the operation (a value of
    // the experiment), so that the operation stored something and stays in
    // the history, as the work it stands for does.
    void StoreWorkMark(int experimentId, int operation);

    // The test's own images folder, set as the default one.
    std::filesystem::path images_;
};
