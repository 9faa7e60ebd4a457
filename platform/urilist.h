// File lists as desktop programs exchange them: text/uri-list with file URLs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every byte outside the unreserved URI characters and '/' as %XX, so any file name (quotes,
// newlines, bytes that are not UTF-8) survives a URL or a trash record unchanged.
std::string PercentEncodePath(const std::string& path);

// The local file names of a text/uri-list, byte for byte as the file system spells them.
// Comment lines, other schemes, other hosts and names holding a NUL are left out; whether the
// files exist is the caller's question.
std::vector<std::string> LocalPathsFromUriList(std::string_view uriList);

// A text/uri-list naming the paths as file URLs, one a line, each ended by CR LF.
std::string UriListFromPaths(const std::vector<std::string>& paths);

} // namespace platform
