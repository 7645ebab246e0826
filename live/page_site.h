#pragma once

// The page the live server shows: the opened page with its sheets, or the
// sample page when none is opened, in the colours of the moment. Each place
// that decides a colour is served as a custom property with the colour as
// its fallback, so that a browser without the live script, or a page whose
// policy blocks it, still shows the colours served; the live script then
// sets the properties (and the BODY tag's attributes, which take none).

#include "core/opened_page.h"
#include "live/live_site.h"

#include <array>
#include <memory>
#include <mutex>

namespace tintwell {

class PageSite : public LiveSite {
public:
    // No page: the sample page.
    PageSite(std::shared_ptr<const OpenedPage> page, const PageColours& colours);

    // From the window's thread, on every change; the server's threads read it.
    void setColours(const PageColours& colours);
    // What the tabs are told now: the state for the live script.
    std::string state() const;
    // Whether the page can follow the colours live: false where no places
    // could be served (the page itself would not take the edits).
    bool follows() const { return follows_; }
    const std::shared_ptr<const OpenedPage>& page() const { return page_; }

    std::filesystem::path folder() const override;
    std::string pageName() const override;
    std::optional<std::string> transform(std::string_view relativePath, std::string_view bytes) const override;
    std::optional<std::string> virtualFile(std::string_view relativePath) const override;

private:
    PageColours colours() const;

    std::shared_ptr<const OpenedPage> page_;
    // Which colours a BODY tag attribute decides: the script sets those too.
    std::array<bool, 5> attributeSlots_{};
    // The texts as served, worked out once: the places hold custom
    // properties, whose fallbacks are the colours when the site was made.
    std::vector<std::string> served_;
    bool follows_ = true;
    mutable std::mutex mutex_;
    PageColours colours_{};
};

} // namespace tintwell
