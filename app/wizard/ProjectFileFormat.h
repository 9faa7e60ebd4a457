// The stored form of project (".tqj") and style (".tqs") files.
#pragma once

#include "app/shell/projectsettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

// Groups a style file can carry, summed in its group word; a project file carries 1.
constexpr int kProjectFileGroups = 1;
constexpr int kStyleGroupOutput = 2;       // the output ("To") settings
constexpr int kStyleGroupSizes = 4;        // frame resolution, picture size and position
constexpr int kStyleGroupRequirements = 8; // JPEG only and the limits

// The bytes of the file: "Tessaline 03", the record's group word, ten strings, 68 integers.
// The project form stores `name` as the project's name and the photo lists; the style form
// stores the style name and text and empty photo lists. A project whose framed files have their
// settings recorded (`framedWith`) carries them after the integers as one more text, each framed
// file's path and fingerprint followed by '|'; readers that stop after the integers pass over
// it. The files fixed on Step 4 (`fixedFiles`) follow as one more text, written only when there
// are any, then the project's type (`projectType`) as one more integer when it is set. Nothing
// when a text is too long to carry a 32-bit length.
std::optional<std::string> EncodeProjectFile(const ProjectSettings& record, const std::string& name, bool style);

// Reads the bytes into the record: "Tessaline 03", or "Tessaline 02" (which lacks five of the
// photo browser's integers; those fields keep their values). A project file without the framed
// files' settings leaves `framedWith` as it was, one without the fixed files `fixedFiles`, one
// without the type `projectType`. The style form takes only
// the groups its group word names and never the photo lists or the photo count. False on a wrong version text, a cut or
// a length that runs past the end; the fields read before the fault keep their new values, so callers reset the record
// first.
bool DecodeProjectFile(std::string_view bytes, ProjectSettings& record, bool style);

} // namespace app
