#pragma once

#include "live/live_site.h"

#include <filesystem>
#include <string>

namespace tintwell::test {

// A site folder in a new temporary folder, beside a secret that must never
// be served: the page, a sheet, a sub-folder, hidden files, and links that
// stay inside or lead out.
class SiteFolder {
public:
    SiteFolder();
    ~SiteFolder();
    SiteFolder(const SiteFolder&) = delete;
    SiteFolder& operator=(const SiteFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path site() const { return root_ / "site"; }
    void write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path root_;
};

// Serves a folder; sheets are "coloured" by a comment at their end.
class FolderSite : public LiveSite {
public:
    FolderSite(std::filesystem::path folder, std::string page) : folder_(std::move(folder)), page_(std::move(page)) {}
    std::filesystem::path folder() const override { return folder_; }
    std::string pageName() const override { return page_; }
    std::optional<std::string> transform(std::string_view relativePath, std::string_view bytes) const override;
    std::optional<std::string> virtualFile(std::string_view) const override { return std::nullopt; }

private:
    std::filesystem::path folder_;
    std::string page_;
};

// The sample page, which has no file.
class MemorySite : public LiveSite {
public:
    std::filesystem::path folder() const override { return {}; }
    std::string pageName() const override { return "sample page.html"; }
    std::optional<std::string> transform(std::string_view, std::string_view) const override { return std::nullopt; }
    std::optional<std::string> virtualFile(std::string_view relativePath) const override;
};

} // namespace tintwell::test
