#include "test_site.h"

#include <cstdlib>
#include <fstream>

namespace tintwell::test {

namespace fs = std::filesystem;

SiteFolder::SiteFolder()
{
    // mkdtemp overwrites the X's in place, so it needs this writable string.
    std::string pattern = (fs::temp_directory_path() / "tintwell-live-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder");
    root_ = pattern;
    write("secret.txt", "SECRET outside the site");
    write("site/index.html",
          "<!DOCTYPE html><html><head><title>Page</title></head><body bgcolor=\"#ffffff\">Hello</body></html>");
    write("site/style.css", "body { color: red }");
    write("site/docs/a.html", "<p>A</p>");
    write("site/a b.html", "<p>spaced</p>");
    // Reached as "%2541.txt"; decoding twice would ask for "A.txt" instead.
    write("site/%41.txt", "a file named with a percent sign");
    write("site/.env", "SECRET=env");
    write("site/.git/config", "SECRET git");
    write("site/docs/.hidden/x.txt", "SECRET hidden folder");
    // A relative target is resolved from the link's own folder, here site.
    fs::create_symlink("../secret.txt", root_ / "site/out-link");
    fs::create_symlink(root_ / "secret.txt", root_ / "site/absolute-out-link");
    fs::create_symlink("style.css", root_ / "site/in-link.css");
    fs::create_symlink(".env", root_ / "site/hidden-link");
    fs::create_symlink("..", root_ / "site/docs/up");
}

SiteFolder::~SiteFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void SiteFolder::write(const std::string& relative, const std::string& bytes) const
{
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<std::string> FolderSite::transform(std::string_view relativePath, std::string_view bytes) const
{
    // The size test comes first so that the subtraction cannot wrap below zero.
    if (relativePath.size() > 4 && relativePath.substr(relativePath.size() - 4) == ".css")
        return std::string(bytes) + "/* coloured */";
    return std::nullopt;
}

std::optional<std::string> MemorySite::virtualFile(std::string_view relativePath) const
{
    if (relativePath == "sample page.html")
        return std::string("<html><body>The sample</body></html>");
    return std::nullopt;
}

} // namespace tintwell::test
