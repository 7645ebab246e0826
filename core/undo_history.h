#pragma once

#include "core/editor_snapshot.h"

#include <cstddef>
#include <vector>

namespace tintwell {

struct UndoStep {
    EditorSnapshot before;
    EditorSnapshot after;
};

// The steps that can be undone, then those that can be redone. The oldest
// step goes once there are `capacity` of them. A ring, its room taken at the
// first step, so that no later step allocates.
class UndoHistory {
public:
    static constexpr std::size_t capacity = 1000;

    // A new step: whatever could be redone is gone.
    void record(const EditorSnapshot& before, const EditorSnapshot& after);
    // The newest step goes on (a drag or a run of key steps). Returns false
    // when it has come back to where it began and so is no step at all.
    bool amendNewest(const EditorSnapshot& after);
    void clear();

    const UndoStep* nextUndo() const { return done_ > 0 ? &step(done_ - 1) : nullptr; }
    const UndoStep* nextRedo() const { return done_ < size_ ? &step(done_) : nullptr; }
    void stepBack();
    void stepForward();

    std::size_t undoCount() const { return done_; }
    std::size_t redoCount() const { return size_ - done_; }

private:
    // The step `age` places after the oldest.
    const UndoStep& step(std::size_t age) const { return ring_[(oldest_ + age) % capacity]; }
    UndoStep& step(std::size_t age) { return ring_[(oldest_ + age) % capacity]; }

    std::vector<UndoStep> ring_; // fills from the front until it holds `capacity`
    std::size_t oldest_ = 0;
    std::size_t size_ = 0;
    std::size_t done_ = 0; // the oldest `done_` steps can be undone, the rest redone
};

} // namespace tintwell
