#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// The file of the site folder that a request names, from the part of the
// URL path after "/TOKEN/", exactly as it came over the wire. Each segment is
// percent-decoded once; the result is relative, '/'-separated, and has no
// empty, "." or ".." segment, no hidden segment (starting with '.'), no
// backslash, NUL or other control byte, and no slash that was encoded.
// Anything else names no file: nullopt.
std::optional<std::string> servedPath(std::string_view encoded);

// A relative '/'-separated path as it goes into an address: every byte but
// the unreserved ones percent-encoded, segment by segment.
std::string encodedPath(std::string_view relative);

} // namespace tintwell
