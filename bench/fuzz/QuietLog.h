#pragma once

#include "core/base/Log.h"

// The readers log what they refuse; a fuzz run would drown in it.
inline void SilenceLog()
{
    static const bool done = (SetLogSink([](LogLevel, const std::string&) {}), true);
    (void)done;
}
