#pragma once

// The opened page (or the sample page) live in the desktop's browser: the
// server, made on first use, and the site it shows. The window tells it each
// change of the five colours; the server takes it to every tab.

#include "live/live_server.h"
#include "live/page_site.h"

#include <memory>
#include <optional>
#include <string>

namespace tintwell {

class LivePreview {
public:
    explicit LivePreview(LiveServerLimits limits = {});

    // Serves `page` (none: the sample page) in `colours`, and starts the
    // server the first time. nullopt once listening, else why not.
    std::optional<std::string> show(std::shared_ptr<const OpenedPage> page, const PageColours& colours);
    // Another page opened while the server runs: served from now on.
    void pageOpened(std::shared_ptr<const OpenedPage> page, const PageColours& colours);
    // Every change of the five colours; costs one small text, never a wait.
    void coloursChanged(const PageColours& colours);

    bool running() const { return running_; }
    std::string address() const { return server_.pageAddress(); }
    // The tabs' event streams open now (one per browser through its shared worker).
    std::size_t watchers() const { return server_.watchers(); }
    // Whether the served page's places can follow the colours at all.
    bool follows() const { return site_ && site_->follows(); }

private:
    LiveServer server_;
    std::shared_ptr<PageSite> site_;
    PageColours published_{};
    bool running_ = false;
};

} // namespace tintwell
