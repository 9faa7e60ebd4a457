// The fault of an engine document file that the user is told about as a file of a wrong format
// (a bad version marker, a palette of a wrong length, layer positions outside the list).
#pragma once

#include "platform/archive.h"

namespace engine {

class DocumentFileError : public platform::ArchiveException {
public:
    explicit DocumentFileError(const char* why)
        : platform::ArchiveException(platform::ArchiveException::generic, why)
    {
    }
};

} // namespace engine
