// Paths in CP932. A path is Windows-style when it contains a backslash or begins
// with a drive letter and a colon; such paths name places on a server or stand
// as stored. Every other path is POSIX-style and lives on this file system.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool IsWindowsStylePath(std::string_view path);

// '\\' for a Windows-style folder, '/' otherwise.
char SeparatorFor(std::string_view folder);

// folder + one separator + name; nothing else is added, removed or normalised.
std::string JoinPath(std::string_view folder, std::string_view name);

// Upper-cases a Windows-style path; a POSIX-style path keeps its case.
std::string UpperPath(std::string_view path);

// The part before the last separator (no trailing separator); empty when there is none.
std::string ExtractFolder(std::string_view path);

// The part after the last separator: the whole path when there is none.
std::string ExtractFileName(std::string_view path);

// The name without its extension (from its last "."); folder parts are kept.
std::string StripExtension(std::string_view path);

// The name of a CP932 path on this file system (UTF-8).
std::string OsPath(std::string_view cp932Path);
// A file-system name (UTF-8) as a CP932 path.
std::string FromOsPath(std::string_view osPath);

bool FileExists(std::string_view cp932Path);
// A folder the user may create files in.
bool FolderWritable(std::string_view cp932Path);
bool DirectoryExists(std::string_view cp932Path);

// True when the folder exists; otherwise creates it with all missing parents and
// tells whether that worked. A bare root that does not exist gives false, and a
// Windows-style path is never created here (it does not name a local place).
bool ForceFolder(std::string_view cp932Path);

}  // namespace platform
