#include "core/experiment/Core.h"

#include "core/database/DatabaseManager.h"

#include <memory>

namespace {

constinit Core* currentCore = nullptr;

}  // namespace

Core::Core()
{
    currentCore = this;
}

Core::~Core()
{
    // Cleared first: while the experiments go, the derived class's
    // user-interface operations no longer exist, so nothing may reach them
    // through GetCore() or GetCoreServices() (ShowStatusText and
    // OnOutOfMemory then do nothing).
    if (currentCore == this)
        currentCore = nullptr;
    WithdrawServices();
    experiments_.Clear();
}

Experiment* Core::NewExperiment()
{
    return experiments_.Adopt(std::make_unique<Experiment>(this));
}

Core* GetCore()
{
    return currentCore;
}
