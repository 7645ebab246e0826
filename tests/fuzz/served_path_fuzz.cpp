// The live server's mapping of a URL path to a file of the site, on any
// bytes: whatever it gives lies inside the folder, is no hidden file, and
// was decoded exactly once.
#include "live/served_path.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void require(bool promise, const char* what)
{
    if (!promise) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tintwell;
    const std::string_view encoded(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> served = servedPath(encoded);
    if (!served)
        return 0;
    const std::string& path = *served;
    require(!path.empty() && path.front() != '/', "a relative path");
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        const std::string segment = path.substr(start, end == std::string::npos ? end : end - start);
        require(!segment.empty(), "no empty segment");
        require(segment.front() != '.', "no hidden segment, nor . or ..");
        require(segment.size() <= 255, "a name the system takes");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        require(c != '\\' && byte >= 0x20 && byte != 0x7F, "no backslash or control byte");
    }
    const std::filesystem::path folder = "/site";
    const std::string joined = (folder / path).lexically_normal().string();
    require(joined.rfind("/site/", 0) == 0 && joined.size() > 6, "inside the folder");
    // Decoded once: each '%' left came from a "%25".
    std::size_t percents = 0, encodedPercents = 0;
    for (const char c : path)
        percents += c == '%' ? 1u : 0u;
    for (std::size_t at = encoded.find("%25"); at != std::string_view::npos; at = encoded.find("%25", at + 1))
        ++encodedPercents;
    require(percents <= encodedPercents, "decoded exactly once");
    require(servedPath(encodedPath(path)) == path, "its address names it again");
    return 0;
}
