#include "core/undo_history.h"

namespace tintwell {

void UndoHistory::record(const EditorSnapshot& before, const EditorSnapshot& after)
{
    if (ring_.capacity() < capacity)
        ring_.reserve(capacity);
    size_ = done_; // whatever could be redone is gone
    if (size_ == capacity) {
        oldest_ = (oldest_ + 1) % capacity;
        --size_;
    }
    const std::size_t at = (oldest_ + size_) % capacity;
    // Until the ring is full its steps lie at the front, so `at` is at most one past them.
    if (at == ring_.size())
        ring_.push_back({before, after});
    else
        ring_[at] = {before, after};
    done_ = ++size_;
}

bool UndoHistory::amendNewest(const EditorSnapshot& after)
{
    if (done_ == 0 || done_ != size_)
        return false;
    UndoStep& newest = step(size_ - 1);
    if (after == newest.before) {
        --size_;
        --done_;
        return false;
    }
    newest.after = after;
    return true;
}

void UndoHistory::clear()
{
    ring_.clear(); // keeps its room
    oldest_ = 0;
    size_ = 0;
    done_ = 0;
}

void UndoHistory::stepBack()
{
    if (done_ > 0)
        --done_;
}

void UndoHistory::stepForward()
{
    if (done_ < size_)
        ++done_;
}

} // namespace tintwell
