#include "live/served_path.h"

namespace tintwell {
namespace {

// What Linux and every file system we serve from accept in one name, and in a whole path.
constexpr std::size_t longestName = 255;
constexpr std::size_t longestPath = 4096;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// One segment, decoded once; nullopt for a bad escape or a byte no served name may hold.
std::optional<std::string> decodedSegment(std::string_view segment)
{
    std::string name;
    name.reserve(segment.size());
    for (std::size_t at = 0; at < segment.size(); ++at) {
        char c = segment[at];
        if (c == '%') {
            if (at + 2 >= segment.size())
                return std::nullopt;
            const int high = hexValue(segment[at + 1]);
            const int low = hexValue(segment[at + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            at += 2;
        }
        const auto byte = static_cast<unsigned char>(c);
        // An encoded slash would join two segments behind the split; a
        // backslash is a separator to some tools; control bytes name nothing.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return std::nullopt;
        name.push_back(c);
    }
    if (name.empty() || name.front() == '.' || name.size() > longestName)
        return std::nullopt;
    return name;
}

} // namespace

std::optional<std::string> servedPath(std::string_view encoded)
{
    if (encoded.empty() || encoded.size() > 3 * longestPath)
        return std::nullopt;
    std::string path;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = encoded.find('/', start);
        const auto segment = decodedSegment(encoded.substr(start, end == std::string_view::npos ? end : end - start));
        if (!segment)
            return std::nullopt;
        if (!path.empty())
            path.push_back('/');
        path += *segment;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (path.size() > longestPath)
        return std::nullopt;
    return path;
}

std::string encodedPath(std::string_view relative)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string address;
    for (const char c : relative) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || unreserved(byte)) {
            address.push_back(c);
        } else {
            address.push_back('%');
            address.push_back(digits[byte >> 4]);
            address.push_back(digits[byte & 0xF]);
        }
    }
    return address;
}

} // namespace tintwell
