// The module keeps to the marks its record places: over both programmes (the cycling one's
// every segment, the palette one's refreshes), with records of noise, of full swings that send
// marks back to the middle row and of sharp steps, every pixel a frame draws on black lies on
// one of those marks, and rewriting them black leaves the buffer black for the next frame. The
// GStreamer element relies on it to take a frame out of a buffer it hands out again.
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_buffer.h"
#include "frame/frame_marks.h"
#include "module/module_loader.h"

namespace lumora::host {
namespace {

// Frame k's samples: noise, then full swings, then a step from silence to the top, in turn.
void FillRecord(HostSampleRecord& record, int k, std::mt19937& random) {
    for (auto& trace : record.Samples) {
        for (int x = 0; x < 256; ++x) {
            switch (k % 3) {
            case 0:
                trace[x] = static_cast<uint8_t>(random());
                break;
            case 1:
                trace[x] = (x / 3) % 2 == 0 ? 0 : 255;
                break;
            default:
                trace[x] = x < 128 ? 128 : static_cast<uint8_t>(255 - k % 40);
                break;
            }
        }
    }
}

TEST(FrameMarksTest, TheModuleDrawsOnlyOnItsMarks) {
    PluginModule module(LUMORA_MODULE, PluginModule::Copy::Private);
    const PluginDescriptor& plugin = module.Descriptor();
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{300, 200}, {40, 600}, {37, 5}, {20, 3}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const int32_t pitch = BufferPitch(size.width);
        std::vector<LumoraPixel> buffer(static_cast<size_t>(pitch) * size.height, 0);
        std::vector<bool> marks(buffer.size());
        std::mt19937 random(7);
        HostSampleRecord record{};
        plugin.ResetShow();
        int drawing_frames = 0;
        for (int k = 0; k < 1100; ++k) {
            if (k == 950 || k == 1050) {
                plugin.ToggleMode(); // into the palette programme and back
            }
            FillRecord(record, k, random);
            plugin.DrawFrame(buffer.data(), size.width, size.height, pitch, &record);
            std::fill(marks.begin(), marks.end(), false);
            ForEachMarkPixel(record, size.width, size.height, [&](int32_t row, int32_t column) {
                ASSERT_TRUE(row >= 0 && row < size.height && column >= 0 && column < pitch);
                marks[static_cast<size_t>(row) * pitch + column] = true;
            });
            for (size_t i = 0; i < buffer.size(); ++i) {
                ASSERT_TRUE(buffer[i] == 0 || marks[i])
                    << "frame " << k << " drew row " << i / pitch << " column " << i % pitch;
            }
            drawing_frames +=
                std::any_of(buffer.begin(), buffer.end(), [](LumoraPixel p) { return p != 0; });
            ForEachMarkPixel(record, size.width, size.height, [&](int32_t row, int32_t column) {
                buffer[static_cast<size_t>(row) * pitch + column] = 0;
            });
            ASSERT_TRUE(
                std::all_of(buffer.begin(), buffer.end(), [](LumoraPixel p) { return p == 0; }))
                << "frame " << k << " left pixels off its marks";
        }
        EXPECT_GT(drawing_frames, 1000); // blank frames aside, every frame draws
    }
}

} // namespace
} // namespace lumora::host
