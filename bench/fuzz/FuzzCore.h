#pragma once

// The core of the targets that need the database: every question answered
// Yes without a window (the benchmarks' quiet core), and a fresh SQLite
// database in the process's fuzz folder, opened the way the program opens it.

#include "core/experiment/Core.h"

// The process's core with its database open, made on the first call; null
// when the database cannot be opened (the target then has nothing to test).
Core* FuzzDatabaseCore();
