// Test fixture for the show as a host drives it: the entry points of the descriptor, with the
// palette's random source seeded for repeatable refreshes.
#pragma once

#include <gtest/gtest.h>

#include "canvas.h"
#include "floating_point_mode.h"
#include "lumora/plugin.h"
#include "random_source.h"
#include "show_state.h"

namespace lumora::test {

class ShowTest : public ::testing::Test {
  protected:
    ShowTest() : saved_mode_(ReadFloatingPointMode()), plugin_(QueryModule()) { Reset(); }
    ~ShowTest() override { WriteFloatingPointMode(saved_mode_); }

    void Reset(uint64_t seed = 1) {
        plugin_->ResetShow();
        SeedRandomSource(seed);
    }

    void Draw(Canvas& canvas) {
        EXPECT_TRUE(plugin_->DrawFrame(canvas.Pixels.data(), canvas.Width, canvas.Height,
                                       canvas.Pitch, &canvas.Record));
    }

    // Frames with no columns: counted, reset and refreshed, nothing drawn.
    void Skip(int frames) {
        for (int i = 0; i < frames; ++i) {
            plugin_->DrawFrame(nullptr, 0, 0, 0, nullptr);
        }
    }

    void Toggle() { EXPECT_TRUE(plugin_->ToggleMode()); }

    const ShowState& Show() const { return TheShow; }

    FloatingPointMode saved_mode_;
    const PluginDescriptor* plugin_;
};

} // namespace lumora::test
