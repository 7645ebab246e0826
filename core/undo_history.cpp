#include "core/undo_history.h"

#include <iterator>

namespace tintwell {

void UndoHistory::record(const EditorSnapshot& before, const EditorSnapshot& after)
{
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back({before, after});
    if (steps_.size() > capacity)
        steps_.pop_front();
    done_ = steps_.size();
}

bool UndoHistory::amendNewest(const EditorSnapshot& after)
{
    if (done_ == 0 || done_ != steps_.size())
        return false;
    UndoStep& newest = steps_.back();
    if (after == newest.before) {
        steps_.pop_back();
        --done_;
        return false;
    }
    newest.after = after;
    return true;
}

void UndoHistory::clear()
{
    steps_.clear();
    done_ = 0;
}

void UndoHistory::stepBack()
{
    if (done_ > 0)
        --done_;
}

void UndoHistory::stepForward()
{
    if (done_ < steps_.size())
        ++done_;
}

} // namespace tintwell
