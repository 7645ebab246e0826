#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// What the live server shows. Called on the server's threads, any number at
// once: every member must be safe to call concurrently.
class LiveSite {
public:
    virtual ~LiveSite() = default;

    // The folder served (empty for a page that exists only in memory) and
    // the page's path in it, '/'-separated ("index.html", "docs/a.html").
    virtual std::filesystem::path folder() const = 0;
    virtual std::string pageName() const = 0;

    // A file of the folder about to be served, as read: the bytes to serve
    // instead (colours applied), or nullopt to serve it as read.
    virtual std::optional<std::string> transform(std::string_view relativePath, std::string_view bytes) const = 0;

    // A file that exists only in memory (the sample page when no page is
    // opened): its bytes, or nullopt.
    virtual std::optional<std::string> virtualFile(std::string_view relativePath) const = 0;
};

} // namespace tintwell
