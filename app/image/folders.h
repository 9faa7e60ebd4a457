// The user's special folders and the program's data folders under the documents folder.
#pragma once

#include <string>

namespace app {

// Special folders, by their shell numbers.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_MYPICTURES = 0x0027;

// The folder from the XDG user directories ($XDG_CONFIG_HOME/user-dirs.dirs, "$HOME/..."
// values expanded); a folder the file does not name is $HOME/Desktop for the desktop and
// $HOME for the others, as xdg-user-dir answers. False (path emptied) for an unknown number
// or without an absolute $HOME.
bool GetSpecialFolderPath(int csidl, std::string& path);
// The user's pictures folder, or an empty text.
std::string GetMyPicturesFolder();

// The data root: the documents folder + the application title, or the program's own folder
// (ending in '/') when there is no documents folder. Not created here.
std::string GetDataRootFolder();
// The data folders under the root; each is created, with its missing parents, before it is
// returned (and returned also when that fails).
std::string GetStylesFolder();
std::string GetProjectFolder();
std::string GetPatternsFolder();
std::string GetLevelsFolder();

} // namespace app
