/*
 * Turns a written style sheet reference into a local path or a verdict that it isn't one, by text
 * alone: the disk is never consulted. The text is cleaned first, so that the later tests for a
 * leading "//", a scheme and a host see one spelling. Query and fragment are cut before percent
 * escapes are decoded, since a decoded '?' or '#' belongs to the file name.
 */
#include "core/sheet_address.h"

#include "html/utf8.h"

#include <algorithm>
#include <string>

namespace tintwell {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) { return isHexDigit(static_cast<unsigned char>(c)) ? tintwell::hexValue(static_cast<unsigned char>(c)) : -1; }

// A URL parser drops leading and trailing controls and spaces, and tabs
// and newlines anywhere.
std::string cleaned(std::string_view url)
{
    // Without the cast, bytes of UTF-8 letters would be negative where char is signed, and be
    // trimmed as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!url.empty() && blank(url.front()))
        url.remove_prefix(1);
    while (!url.empty() && blank(url.back()))
        url.remove_suffix(1);
    std::string out;
    out.reserve(url.size());
    for (const char c : url) {
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        // Runs before decoding, so a backslash written as %5C stays in the file name.
        out += c == '\\' ? '/' : c;
    }
    return out;
}

// The scheme in lower case, or empty when the URL is relative.
std::string schemeOf(std::string_view url)
{
    if (url.empty() || !isAsciiLetter(url.front()))
        return {};
    std::size_t n = 1;
    while (n < url.size() && (isAsciiLetter(url[n]) || isDigit(url[n]) || url[n] == '+' || url[n] == '-' ||
                              url[n] == '.'))
        ++n;
    // "img/a:b.css" stops at '/' and is relative; "C:/a.css" has the scheme "c" and ends as
    // NotAFile.
    if (n == url.size() || url[n] != ':')
        return {};
    std::string scheme(url.substr(0, n));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return scheme;
}

std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t n = 0; n < text.size(); ++n) {
        if (text[n] == '%' && n + 2 < text.size() && hexValue(text[n + 1]) >= 0 && hexValue(text[n + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[n + 1]) * 16 + hexValue(text[n + 2]));
            // Skips the two digits, so output is never decoded again: "%2541" gives "%41".
            n += 2;
        } else {
            out += text[n];
        }
    }
    return out;
}

} // namespace

SheetAddress resolveSheetAddress(std::string_view written, const std::filesystem::path& baseFolder)
{
    std::string url = cleaned(written);
    if (url.empty())
        return {};
    if (url.starts_with("//"))
        return {SheetAddress::Kind::Remote, {}};
    std::string_view rest = url;
    if (const std::string scheme = schemeOf(url); !scheme.empty()) {
        if (scheme == "http" || scheme == "https")
            return {SheetAddress::Kind::Remote, {}};
        if (scheme != "file")
            return {SheetAddress::Kind::NotAFile, {}};
        rest.remove_prefix(scheme.size() + 1);
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            // With no '/' after the host, the rest is all host and the path ends up empty, which
            // gives None.
            const std::size_t slash = std::min(rest.find('/'), rest.size());
            const std::string host = percentDecoded(rest.substr(0, slash));
            if (!host.empty() && host != "localhost")
                return {SheetAddress::Kind::Remote, {}};
            rest.remove_prefix(slash);
        }
    }
    rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    const std::string path = percentDecoded(rest);
    if (path.empty() || path.find('\0') != std::string::npos)
        return {};
    const std::filesystem::path resolved =
        path.front() == '/' ? std::filesystem::path(path) : baseFolder / path;
    // Normalizing after decoding also folds a ".." written as "%2e%2e"; the result is absolute
    // only if baseFolder is.
    return {SheetAddress::Kind::LocalFile, resolved.lexically_normal()};
}

} // namespace tintwell
