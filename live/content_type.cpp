/*
 * Chooses the Content-Type for a site path and tells pages from other files, both by the
 * lowercased extension of the path's last part. The file itself is not opened, so its contents
 * play no role.
 */
#include "live/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace tintwell {
namespace {

std::string extensionOf(std::string_view path)
{
    // Cutting at the last slash keeps a dot in a directory name from counting: "v1.2/readme" has
    // no extension, and neither has ".css", whose only dot comes first.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The size must equal the number of entries: a spare one would be a pair of empty strings, which a
// name without an extension would match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"xhtml", "application/xhtml+xml"},
    {"css", "text/css"},
    {"js", "application/javascript"},
    {"mjs", "application/javascript"},
    {"json", "application/json"},
    {"txt", "text/plain"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"bmp", "image/bmp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
}};

} // namespace

std::string_view contentTypeFor(std::string_view relativePath)
{
    const std::string extension = extensionOf(relativePath);
    for (const auto& [known, type] : types)
        if (extension == known)
            return type;
    // With nosniff, an unknown type is shown as a download, never run.
    return "application/octet-stream";
}

bool isPage(std::string_view relativePath)
{
    const std::string extension = extensionOf(relativePath);
    // xhtml has a type of its own above but is no page here.
    return extension == "html" || extension == "htm";
}

} // namespace tintwell
