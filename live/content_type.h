#pragma once

#include <string_view>

namespace tintwell {

// The Content-Type a site file is served with, by its name's extension.
// Pages go out as "text/html" with no charset: the browser then takes it
// from a byte order mark or <meta charset>, as it does for the file opened
// from disk, and the author's bytes are never re-encoded.
std::string_view contentTypeFor(std::string_view relativePath);

// Whether the file is a page, which gets the live script.
bool isPage(std::string_view relativePath);

} // namespace tintwell
