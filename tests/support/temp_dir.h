#pragma once

#include <filesystem>
#include <string>

namespace tintwell::testsupport {

// A fresh directory below the system's temporary directory, removed with
// everything in it unless kept for a look after a failure.
class TempDir {
public:
    explicit TempDir(const std::string& stem);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

} // namespace tintwell::testsupport
