#pragma once

// The object info rows of result_hashes (bench/ObjectInfoHashes.cpp).
#include <cstdint>
#include <functional>
#include <string>

// Prints one line a case: kind, case name, threads, hash.
using ResultPrinter = std::function<void(const char*, const std::string&, int, uint64_t)>;

// Writes, ends and reads object info rows in new SQLite databases and prints
// a hash of the rows stored and read for each case.
void ObjectInfoCases(const ResultPrinter& print);
