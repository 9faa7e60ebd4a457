// The user's settings profile: sections and keys of strings, integers and binary values,
// shared by the main program and the engine, stored in an INI-style file.
//
// Sections and keys are kept exactly as written (spaces and spellings included) and looked
// up without regard to case. Every write is saved at once to a temporary file beside the
// profile and renamed over it. All functions are thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The maker's and the product's names; they choose the file
// $XDG_CONFIG_HOME/<maker>/<product>.ini (~/.config without XDG_CONFIG_HOME).
// TESSALINE_PROFILE_DIR, when set, replaces the folder $XDG_CONFIG_HOME/<maker>.
void SetRegistryKey(const std::string& maker);
void SetProfileName(const std::string& product);
// The file the profile is kept in, as the settings above and the environment give it now.
std::string ProfileFilePath();
// Forgets what was read, so that the next access reads the file again (tests switch folders).
void ReloadProfile();

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue = {});
int GetProfileInt(const std::string& section, const std::string& key, int defaultValue);
std::optional<std::vector<std::uint8_t>> GetProfileBinary(const std::string& section, const std::string& key);

// Each returns false when the profile file could not be written (the value is still kept in memory).
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value);
bool WriteProfileInt(const std::string& section, const std::string& key, int value);
bool WriteProfileBinary(const std::string& section, const std::string& key, const std::vector<std::uint8_t>& value);
// Removes a key; removes the whole section when key is empty.
bool DeleteProfileValue(const std::string& section, const std::string& key = {});

// The keys of a section, as written, in file order.
std::vector<std::string> GetProfileKeys(const std::string& section);

} // namespace platform
