#pragma once

#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "tests/support/ExperimentGuiFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A stored experiment whose one gel is the real plasma gel (its image held
// for the test), for the viewer's windows that store what they edit; the
// plain frame of ExperimentGuiFixture parents them.
class StoredGelFixture : public ExperimentGuiFixture {
protected:
    static constexpr const char* kPlasmaGel = "../shared/data/gels/plasma-2de-gray.png";

    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (!std::filesystem::exists(kPlasmaGel))
            GTEST_SKIP() << kPlasmaGel << " is missing";
        Experiment& experiment = Create("viewer");
        experiment.SetAllOperationsAllowed(true);
        GelGroup* group = experiment.CreateGroup();
        ASSERT_NE(group, nullptr);
        gel_ = group->AddGelForFile(std::filesystem::absolute(kPlasmaGel).string());
        ASSERT_NE(gel_, nullptr);
        ASSERT_TRUE(gel_->AcquireImage());
    }

    void TearDown() override
    {
        ExperimentGuiFixture::TearDown();
        if (gel_ != nullptr)
            gel_->ReleaseImage();
    }

    // Operations of a type stored so far.
    int Operations(const std::string& type)
    {
        return Count("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = ?", {SqlParam::Text(type)});
    }

    Gel* gel_ = nullptr;
};
