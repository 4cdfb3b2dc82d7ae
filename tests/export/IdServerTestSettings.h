#pragma once

// The identification-server settings of a test: a settings store of its own
// that names the scripted server, and a one-second time-out, both undone at
// the end of the test.
#include "core/base/MapConfigStore.h"
#include "export/IdServerOperations.h"
#include "export/SarnoquelSettings.h"
#include "tests/support/ScriptedIdServer.h"

class IdServerTestSettings {
public:
    explicit IdServerTestSettings(const ScriptedIdServer& server)
        : previousTimeout_(GetIdServerTimeout()), scope_(config_)
    {
        SetIdServerTimeout(1);
        SetSarnoquelServer(config_, "127.0.0.1");
        SetSarnoquelServerPort(config_, server.PortText());
    }
    ~IdServerTestSettings() { SetIdServerTimeout(previousTimeout_); }
    IdServerTestSettings(const IdServerTestSettings&) = delete;
    IdServerTestSettings& operator=(const IdServerTestSettings&) = delete;

    MapConfigStore& Config() { return config_; }

private:
    int previousTimeout_;
    MapConfigStore config_;
    ScopedConfigStore scope_;
};
