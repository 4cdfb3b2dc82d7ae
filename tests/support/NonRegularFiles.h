#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testenv {

// Files that are no regular files, planted where the program writes or
// reads by name: a named pipe (whose opening waits for a writer or a
// reader), a character device (made with mknod, the numbers of /dev/null,
// so that a write that went through would still harm nothing), a socket and
// a folder. None of them may be replaced, written through or waited on.
enum class NonRegularFile { NamedPipe, CharacterDevice, Socket, Folder };

// Every kind, for tables of cases.
const std::vector<NonRegularFile>& AllNonRegularFiles();
// "a named pipe", "a character device", "a socket", "a folder".
const char* NonRegularFileName(NonRegularFile kind);

// Makes one at `path`. Empty on success; otherwise why it cannot be made
// here (mknod needs the right to make devices), for the caller to skip that
// case saying so.
std::string PlantNonRegularFile(NonRegularFile kind, const std::filesystem::path& path);

// Whether `path` itself (a link is not followed) is still that kind of file.
bool IsStillNonRegularFile(NonRegularFile kind, const std::filesystem::path& path);

}  // namespace testenv
