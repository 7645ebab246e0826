#include "text.h"

#include <fstream>
#include <sstream>

namespace tintwell::testsupport {

std::string readAll(const std::filesystem::path& path)
{
    // Through read(), whose failures only set the stream's state: a file in
    // /proc whose process ends while it is read (ESRCH) gives what was read.
    // A stream iterator lets the read error escape as an exception instead.
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    return text;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            result.push_back(line);
    return result;
}

} // namespace tintwell::testsupport
