#include "live/live_preview.h"

namespace tintwell {

LivePreview::LivePreview(LiveServerLimits limits) : server_(limits) {}

std::optional<std::string> LivePreview::show(std::shared_ptr<const OpenedPage> page, const PageColours& colours)
{
    if (!site_ || site_->page() != page)
        pageOpened(std::move(page), colours);
    if (!running_) {
        if (std::optional<std::string> why = server_.start())
            return why;
        running_ = true;
    }
    return std::nullopt;
}

void LivePreview::pageOpened(std::shared_ptr<const OpenedPage> page, const PageColours& colours)
{
    site_ = std::make_shared<PageSite>(std::move(page), colours);
    published_ = colours;
    server_.publish(site_->state());
    server_.serve(site_);
}

void LivePreview::coloursChanged(const PageColours& colours)
{
    // Only a change is sent. The window calls this after every action, and
    // a state that changed nothing would take the frame's one immediate
    // event from the change that follows it, which would then wait a frame.
    if (!site_ || colours == published_)
        return;
    published_ = colours;
    site_->setColours(colours);
    server_.publish(site_->state());
}

} // namespace tintwell
