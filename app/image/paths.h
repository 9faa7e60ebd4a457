// Path arithmetic, file and folder tests and folder creation. Paths use '/'.
#pragma once

#include "platform/pathnames.h"
#include "platform/screen.h"

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// What a path names.
enum PathType : int { kPathMissing = 0, kPathFile = 1, kPathFolder = 2 };

// folder + one '/' + name; a leading '/' of the name is dropped and none is added when the
// folder already ends in one.
std::string JoinPath(const std::string& folder, const std::string& name);
// The text before the last '/'; empty when there is none.
std::string GetFolderPart(const std::string& path);
// Cuts the path at its last '/'; false (path unchanged) for an empty path or one without '/'.
bool StripLastPathComponent(std::string& path);
// The part after the last '/' (the whole text when there is none).
std::string FindFileName(const std::string& path);
// Where a name's extension starts and what it is (platform/pathnames.h).
using platform::FindExtensionDot;
using platform::GetFileExtension;
// The file name with " (n)" before its extension: "Beach.jpg" and 2 give "Beach (2).jpg".
std::string NumberedFileName(const std::string& name, int n);
// Shortens an absolute path to at most maxLength bytes by putting "/..." in place of middle
// folders, keeping the first folder and the file name: /Photos/2008/Summer/img.jpg with 24 gives
// /Photos/.../img.jpg. A path that is not absolute, or too short a maximum, gives the file name
// alone when keepName is set (empty otherwise); a maximum too short for the first folder, the
// dots and the name gives the name whatever keepName says. Cuts fall on '/' only, so UTF-8
// names are never split.
void AbbreviatePath(std::string& path, std::size_t maxLength, bool keepName);
// The folder of the running program, ending in '/'.
std::string GetModuleFolder();

PathType GetPathType(const std::string& path);
// As GetPathType; for a file also the low 32 bits of its size (0 otherwise).
PathType GetFileInfo(const std::string& path, std::uint32_t& size);
// The low 32 bits of the file's size; 0 when there is no such file.
std::uint32_t GetFileSizeByName(const std::string& path);
// True for a usable absolute path: at least 2 characters, starts with '/', no empty component
// ("//"), and none of * ? " < > | (kept out so names stay portable to other systems).
bool IsValidFileName(const std::string& path);
// True when the absolute path, with ".", ".." and symbolic links resolved as far as it exists,
// names something below the absolute folder (resolved the same way), at any depth but never
// the folder itself. A path read from a file goes through this before anything is written to it.
bool PathLiesInside(const std::string& folder, const std::string& path);

// Creates every missing folder of the path. Components that exist already, or that cannot be
// made for lack of permission, are passed over; any other failure stops and gives false, with
// errno saying why (ENOTDIR when a file stands where a folder should be).
bool CreateFolderPath(const std::string& path);

// Names from users and from files go through this before they become part of a path
// (platform/pathnames.h).
using platform::IsSafeChildName;
// folder + name when the name is safe and the result, with symbolic links resolved, still lies
// directly inside the folder; nothing otherwise.
std::optional<std::string> ChildPathInside(const std::string& folder, const std::string& name);

// True when 0 <= x < the screen's width and 0 <= y < its height (platform/screen.h).
using platform::IsPointOnScreen;

} // namespace app
