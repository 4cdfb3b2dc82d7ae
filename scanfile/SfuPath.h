#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// File, path and identifier functions of the scan-file library. Paths use the
// native separator '/'; a path that begins with two separators is a network
// path. All functions accept null or empty paths and never throw.

// The library's index for the current errno: 0 when errno is 0 or less; the
// first index of the run-time error table whose code equals errno (ENOENT 1,
// ENOMEM 3, EACCES 4, EEXIST 5, EINVAL 6, ENOSPC 7, ENFILE 13, EMFILE 14);
// otherwise errno with bit 0x1000 set.
int sfu_errno_index();

// The size of the file in bytes; 0 for a null path or a missing file.
uint64_t sfu_file_size(const char* path);

// Turns every '\' of a path into the native '/', in place; true when one was
// turned.
bool sfu_to_native_separators(std::string& path);

// Text and binary streams are the same here; kept so that callers state the
// mode they need. Returns the previous mode (always binary, 0).
int sfu_set_stream_mode(std::FILE* stream, int mode);

// Splits a path into directory and name. Without any separator (after the
// network prefix) a network path is all directory and its name "."; another
// path has the directory "." and is all name. Otherwise the directory is
// everything before the last separator ("/" for a file in the root) and the
// name everything after it.
void sfu_split_path(const std::string& path, std::string& directory, std::string& name);

// True when the path names an existing file or folder; a blank name counts as
// ".". False for a null path.
bool sfu_path_exists(const char* path);

// Access of a file: 0 for an empty path; 6 (read and write) when its
// attributes cannot be read, for a folder, and for a writable file; 4 for a
// file that cannot be written.
int sfu_file_access(const char* path);

// The name when the directory is blank, the directory when the name is blank,
// else directory + name when the directory ends with a separator and
// directory + "/" + name otherwise; every '\' becomes '/'.
std::string sfu_join_path(const std::string& directory, const std::string& name);

// A 64-bit identifier: the current time in milliseconds since 1970 shifted
// left by 15 bits, with 15 random bits below.
uint64_t sfu_random_id();
