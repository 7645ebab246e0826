#pragma once

// A temporary folder for the tests of the page's files, holding the
// HOME they run with, so that no test ever reaches the real one.

#include "core/file_bytes.h"
#include "html/page_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell::testing_files {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tintwell-site-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        root_ = pattern;
        fs::create_directory(root_ / "home");
        ::setenv("HOME", (root_ / "home").c_str(), 1);
    }
    ~TempFolder()
    {
        std::error_code error;
        // A test may leave folders it made read-only.
        for (auto entry = fs::recursive_directory_iterator(root_, error); !error && entry != fs::end(entry);
             entry.increment(error))
            if (entry->is_directory(error) && !entry->is_symlink(error))
                fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(root_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& root() const { return root_; }
    fs::path operator/(const fs::path& relative) const { return root_ / relative; }

    fs::path write(const fs::path& relative, std::string_view bytes) const
    {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A file of zeros that takes no room on disk.
    fs::path sparse(const fs::path& relative, std::uintmax_t size) const
    {
        const fs::path path = write(relative, "");
        fs::resize_file(path, size);
        return path;
    }
    void link(const fs::path& relative, const fs::path& target) const
    {
        fs::create_directories((root_ / relative).parent_path());
        fs::create_symlink(target, root_ / relative);
    }

private:
    fs::path root_;
};

inline std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace tintwell::testing_files
