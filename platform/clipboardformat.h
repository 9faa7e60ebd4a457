// The clipboard type under which the programs put their own image record beside the picture
// every other program reads. One name for both programs, so that what one copies the other
// knows as its own.
#pragma once

namespace platform {

inline constexpr char kImageRecordMimeType[] = "application/x-korvelline-tessaline-image";

} // namespace platform
