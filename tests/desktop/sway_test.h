#pragma once

// The fixture of the tests of Tintwell as a native Wayland client of headless
// sway: the compositor a test, the program on it, and the test's end as on X
// (tests/support/tintwell_test.h), with grim's screenshot on failure.

#include "support/program.h"
#include "support/temp_dir.h"
#include "sway.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tintwell::desktop {

class SwayTest : public ::testing::Test {
protected:
    void startSway(const std::string& stem, int outputScale);
    // Tintwell on the compositor; its window is for the test to wait for.
    void startTintwell();
    // The program's end and what a failure keeps; once, before the test's
    // other programs end.
    void endTintwell();
    void TearDown() override;

    // The Wayland clipboard as text, or nothing while it holds none.
    std::optional<std::string> clipboard() const;

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<Sway> sway_;
    std::unique_ptr<testsupport::Tintwell> app_;

private:
    bool ended_ = false;
};

} // namespace tintwell::desktop
