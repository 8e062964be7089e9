#pragma once
// Writing a conversion's result: the whole file or nothing under its name.

#include <string>
#include <string_view>

namespace convert {

enum class WriteResult { kWritten, kExists, kCannotOpen, kCannotWrite };

// Writes the bytes to a new file beside the path (UTF-8) and gives it the name only once it is
// complete and on disk, so that the name shows the old file or the whole new one and a failure
// leaves nothing behind. An existing file is replaced only when 'replace' is given (keeping its
// permission bits); a symbolic link is followed to the file it leads to, in a sticky directory
// that anyone may write to only the user's own or the directory owner's. "-" writes to the
// standard output.
WriteResult WriteOutputFile(const std::string& path, std::string_view bytes, bool replace);

// Writing makes an unnamed file and names it when complete; tests turn that off to check the
// way taken where the file system has no unnamed files.
void AllowUnnamedOutputFiles(bool allowed);

// Whether the path names an existing file (or a link to one, also a dangling link).
bool OutputExists(const std::string& path);

// Whether both paths lead to one existing file (through links and other names); never for "-".
bool SameFile(const std::string& path, const std::string& other);

}  // namespace convert
