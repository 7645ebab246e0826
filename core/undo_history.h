#pragma once

#include "core/editor_snapshot.h"

#include <cstddef>
#include <deque>

namespace tintwell {

struct UndoStep {
    EditorSnapshot before;
    EditorSnapshot after;
};

// The steps that can be undone, then those that can be redone. The oldest
// step goes once there are `capacity` of them.
class UndoHistory {
public:
    static constexpr std::size_t capacity = 1000;

    // A new step: whatever could be redone is gone.
    void record(const EditorSnapshot& before, const EditorSnapshot& after);
    // The newest step goes on (a drag or a run of key steps). Returns false
    // when it has come back to where it began and so is no step at all.
    bool amendNewest(const EditorSnapshot& after);
    void clear();

    const UndoStep* nextUndo() const { return done_ > 0 ? &steps_[done_ - 1] : nullptr; }
    const UndoStep* nextRedo() const { return done_ < steps_.size() ? &steps_[done_] : nullptr; }
    void stepBack();
    void stepForward();

    std::size_t undoCount() const { return done_; }
    std::size_t redoCount() const { return steps_.size() - done_; }

private:
    std::deque<UndoStep> steps_;
    std::size_t done_ = 0; // steps_[0, done_) can be undone, the rest redone
};

} // namespace tintwell
