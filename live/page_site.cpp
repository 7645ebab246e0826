#include "live/page_site.h"

#include "live/live_state.h"
#include "live/sample_page.h"

namespace tintwell {

PageSite::PageSite(std::shared_ptr<const OpenedPage> page, const PageColours& colours)
    : page_(std::move(page)), colours_(colours)
{
    if (!page_)
        return;
    const PageModel& model = page_->model;
    for (std::size_t slot = 0; slot < 5; ++slot) {
        const ColourPlace::Kind kind = model.places[slot].kind;
        attributeSlots_[slot] = kind == ColourPlace::Kind::TagAttribute ||
                                (kind == ColourPlace::Kind::BrowserDefault && model.colouredByBodyTag &&
                                 page_->files.files.front().kind == TextKind::Html);
    }
    const std::vector<PageText> texts = page_->texts();
    follows_ = pageEdits(model, texts, page_->files.cascade, colours, &liveValue, EditsFor::LiveView).outcome !=
               PageEdits::Outcome::NotWritable;
}

PageColours PageSite::colours() const
{
    const std::lock_guard lock(mutex_);
    return colours_;
}

void PageSite::setColours(const PageColours& colours)
{
    const std::lock_guard lock(mutex_);
    colours_ = colours;
}

std::string PageSite::state() const { return liveState(colours(), attributeSlots_); }

std::filesystem::path PageSite::folder() const { return page_ ? page_->files.siteFolder : std::filesystem::path(); }

std::string PageSite::pageName() const
{
    return page_ ? page_->files.files.front().name : std::string(samplePageName);
}

std::optional<std::string> PageSite::transform(std::string_view relativePath, std::string_view) const
{
    if (!page_ || !follows_)
        return std::nullopt;
    const std::vector<SiteFile>& files = page_->files.files;
    std::size_t text = 0;
    while (text < files.size() && files[text].name != relativePath)
        ++text;
    if (text == files.size())
        return std::nullopt; // not a file of the page's style: as it is
    // Made anew for each request, so that a tab that opens late, or runs no
    // script, gets the colours of the moment.
    const std::vector<PageText> texts = page_->texts();
    const PageEdits edits =
        pageEdits(page_->model, texts, page_->files.cascade, colours(), &liveValue, EditsFor::LiveView);
    if (edits.outcome == PageEdits::Outcome::NotWritable)
        return std::nullopt;
    // The page as read, not as the disk may hold it now: the places are theirs.
    return applyEdits(files[text].bytes, edits.edits, text);
}

std::optional<std::string> PageSite::virtualFile(std::string_view relativePath) const
{
    if (page_ || relativePath != samplePageName)
        return std::nullopt;
    return samplePage(colours());
}

} // namespace tintwell
