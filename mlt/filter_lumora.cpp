// The filter on each frame: its sound as 32-bit float (whatever the consumer mixes to, so no
// sample is rounded to 16 bits first), the two traced channels' window placed as render places
// it (sound_window.h), and the picture drawn by a show of the pool (show_pool.h) at the rect's
// size, then laid into the frame's RGBA image: opaque, or over the clip's own pixels.
//
// The consumer may ask a frame's image before its sound (several threads) or never ask its sound
// (a clip that has no sound of its own on the timeline): the image asks for the sound itself, at
// the consumer's rate and the frame's count of samples, as the consumer would. A clip without
// video has no image to draw on unless test_image is cleared: the filter clears it, and draws
// over the black that MLT makes for such a frame. The frame number drawn is the clip's own
// (mlt_frame_original_position), not the timeline's, so a clip drawn from its middle (in=) draws
// the frames render draws there.
#include "filter_lumora.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/message_line.h"
#include "base/traced_channels.h"
#include "filter_settings.h"
#include "frame/frame_buffer.h"
#include "frame/frame_marks.h"
#include "frame/frame_rate.h"
#include "frame/frame_step.h"
#include "module/module_loader.h"
#include "show_pool.h"
#include "sound_window.h"

namespace lumora::mlt {

namespace {

// The frame's window, kept on the frame by its sound for its picture.
constexpr const char* WindowKey = "lumora.window";
// 1 when the frame has a picture of its own, 0 when it has none (a clip of sound alone).
constexpr const char* OwnImageKey = "lumora.own_image";

// What a frame is drawn with, read from the filter's properties when its image is asked.
struct Asked {
    ShowShape shape;
    Background background = BackgroundOption.fallback;
    mlt_rect rect{};
};

class Filter {
  public:
    explicit Filter(mlt_filter filter) : filter_(filter) {}

    // Each line once per filter: a fault that every frame meets is told once.
    void Log(const std::string& line) {
        {
            const std::lock_guard lock(mutex_);
            if (!logged_.insert(line).second) {
                return;
            }
        }
        mlt_log_error(MLT_FILTER_SERVICE(filter_), "%s\n", line.c_str());
    }

    // The pool, made at the first frame; nullptr when the module cannot be found.
    ShowPool* Pool() {
        const std::lock_guard lock(mutex_);
        if (!pool_ && !no_module_) {
            const std::filesystem::path path = host::ModuleBesideLibrary(
                reinterpret_cast<const void*>(&NewFilter), LUMORA_MLT_INSTALLED_MODULE);
            std::error_code error;
            if (std::filesystem::exists(path, error)) {
                pool_ = std::make_unique<ShowPool>(path);
            } else {
                no_module_ = true;
            }
        }
        return pool_.get();
    }

    SoundLog& Sound() { return sound_; }
    // Whether a frame has brought sound yet.
    bool Heard() const { return heard_.load(std::memory_order_relaxed); }
    void Hear() { heard_.store(true, std::memory_order_relaxed); }
    mlt_filter Handle() const { return filter_; }

  private:
    mlt_filter filter_;
    std::mutex mutex_;
    std::set<std::string> logged_;
    std::unique_ptr<ShowPool> pool_;
    bool no_module_ = false;
    SoundLog sound_;
    std::atomic<bool> heard_{false};
};

Filter& Of(mlt_filter filter) {
    return *static_cast<Filter*>(filter->child);
}

mlt_profile ProfileOf(mlt_filter filter) {
    return mlt_service_profile(MLT_FILTER_SERVICE(filter));
}

host::FrameRate RateOf(mlt_profile profile) {
    return {profile->frame_rate_num, std::max(1, profile->frame_rate_den)};
}

// The traced channels of MLT's channel layout: every layout MLT names begins with the front
// left and the front right; an "independent" one names none.
host::TracedChannels TracedOf(int channels, const char* layout) {
    std::vector<host::ChannelPosition> positions(static_cast<size_t>(std::max(0, channels)),
                                                 host::ChannelPosition::Other);
    const bool named = layout == nullptr || std::strcmp(layout, "independent") != 0;
    for (size_t c = 0; c < positions.size(); ++c) {
        positions[c] = !named   ? host::ChannelPosition::Unnamed
                       : c == 0 ? host::ChannelPosition::FrontLeft
                       : c == 1 ? host::ChannelPosition::FrontRight
                                : host::ChannelPosition::Other;
    }
    return host::ChooseTracedChannels(positions);
}

std::optional<Asked> AskedOf(Filter& self, mlt_frame frame);
void KeepPicture(Filter& self, mlt_frame frame, const TraceWindow& window);

// The frame's window from its float sound, kept on the frame.
void KeepWindow(mlt_filter filter, mlt_frame frame, const float* sound, int rate, int channels,
                int samples) {
    if (sound == nullptr || channels <= 0 || samples <= 0 || rate <= 0) {
        return;
    }
    mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
    const host::TracedChannels traced =
        TracedOf(channels, mlt_properties_get(properties, "channel_layout"));
    const auto count = static_cast<size_t>(samples);
    const std::span<const float> upper(sound + static_cast<size_t>(traced.upper) * count, count);
    const std::span<const float> lower(sound + static_cast<size_t>(traced.lower) * count, count);
    const mlt_position k = mlt_frame_original_position(frame);
    mlt_profile profile = ProfileOf(filter);
    const int64_t start = mlt_audio_calculate_samples_to_position(
        static_cast<float>(mlt_profile_fps(profile)), rate, k);
    const int64_t first = host::FrameFirstSample(k, rate, RateOf(profile));
    auto* window = new TraceWindow;
    Of(filter).Hear();
    Of(filter).Sound().Window(k, start, first, upper, lower, *window);
    mlt_properties_set_data(
        properties, WindowKey, window, sizeof(TraceWindow),
        [](void* data) { delete static_cast<TraceWindow*>(data); }, nullptr);
    KeepPicture(Of(filter), frame, *window);
}

int GetAudio(mlt_frame frame, void** buffer, mlt_audio_format* format, int* frequency,
             int* channels, int* samples) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_audio(frame));
    *format = mlt_audio_float;
    const int error = mlt_frame_get_audio(frame, buffer, format, frequency, channels, samples);
    if (error == 0 && *format == mlt_audio_float && !mlt_frame_is_test_audio(frame)) {
        KeepWindow(filter, frame, static_cast<const float*>(*buffer), *frequency, *channels,
                   *samples);
    }
    return error;
}

// The window of the frame's sound, asked for here when the consumer has not asked yet.
const TraceWindow* WindowOf(mlt_filter filter, mlt_frame frame) {
    mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
    auto* window =
        static_cast<const TraceWindow*>(mlt_properties_get_data(properties, WindowKey, nullptr));
    if (window != nullptr || mlt_properties_get_int(properties, "lumora.asked") != 0) {
        return window;
    }
    mlt_properties_set_int(properties, "lumora.asked", 1);
    mlt_profile profile = ProfileOf(filter);
    int frequency = mlt_properties_get_int(properties, "audio_frequency");
    if (frequency <= 0) {
        frequency = 48000;
    }
    int channels = mlt_properties_get_int(properties, "audio_channels");
    if (channels <= 0) {
        channels = 2;
    }
    int samples = mlt_audio_calculate_frame_samples(static_cast<float>(mlt_profile_fps(profile)),
                                                    frequency, mlt_frame_get_position(frame));
    mlt_audio_format format = mlt_audio_float;
    void* buffer = nullptr;
    mlt_frame_get_audio(frame, &buffer, &format, &frequency, &channels, &samples);
    return static_cast<const TraceWindow*>(mlt_properties_get_data(properties, WindowKey, nullptr));
}

template <class Enum>
std::optional<Enum> WordOf(mlt_properties properties, const host::EnumOption<Enum>& option) {
    const char* word = mlt_properties_get(properties, std::string(option.name).c_str());
    if (word == nullptr || *word == '\0') {
        return option.fallback;
    }
    return host::EnumFromName<Enum>(option.values, word);
}

template <class Enum>
std::string BadWord(mlt_properties properties, const host::EnumOption<Enum>& option) {
    return "lumora: " + std::string(option.name) + " '" +
           mlt_properties_get(properties, std::string(option.name).c_str()) + "' is not " +
           host::NamesText(option.values) + ": the frames are not drawn";
}

// The properties as this frame asks them; empty after logging what is wrong.
std::optional<Asked> AskedOf(Filter& self, mlt_frame frame) {
    mlt_filter filter = self.Handle();
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    mlt_service_lock(MLT_FILTER_SERVICE(filter));
    Asked asked;
    const auto trail = WordOf(properties, host::TrailOption);
    const auto mapping = WordOf(properties, host::SampleMappingOption);
    const auto programme = WordOf(properties, host::ProgrammeOption);
    const auto background = WordOf(properties, BackgroundOption);
    std::string fault;
    if (!trail) {
        fault = BadWord(properties, host::TrailOption);
    } else if (!mapping) {
        fault = BadWord(properties, host::SampleMappingOption);
    } else if (!programme) {
        fault = BadWord(properties, host::ProgrammeOption);
    } else if (!background) {
        fault = BadWord(properties, BackgroundOption);
    }
    const char* rect_text = mlt_properties_get(properties, std::string(RectName).c_str());
    if (rect_text == nullptr) {
        mlt_properties_set(properties, std::string(RectName).c_str(),
                           std::string(RectDefault).c_str());
        rect_text = mlt_properties_get(properties, std::string(RectName).c_str());
    }
    mlt_rect rect = mlt_properties_anim_get_rect(properties, std::string(RectName).c_str(),
                                                 mlt_filter_get_position(filter, frame),
                                                 mlt_filter_get_length2(filter, frame));
    const bool percent = std::strchr(rect_text, '%') != nullptr;
    mlt_service_unlock(MLT_FILTER_SERVICE(filter));
    if (!fault.empty()) {
        self.Log(fault);
        return std::nullopt;
    }
    mlt_profile profile = ProfileOf(filter);
    if (percent) {
        rect.x *= profile->width;
        rect.w *= profile->width;
        rect.y *= profile->height;
        rect.h *= profile->height;
    }
    asked.rect = rect;
    asked.background = *background;
    asked.shape.settings = {*mapping, *programme, *trail};
    asked.shape.empty = *background == Background::Transparent ? host::EmptyPixel : 0;
    const double width = std::round(rect.w);
    const double height = std::round(rect.h);
    if (!(width >= host::MinPictureWidth && width <= host::MaxPictureSide &&
          height >= host::MinPictureHeight && height <= host::MaxPictureSide)) {
        self.Log("lumora: the picture's size " + std::to_string(static_cast<long long>(width)) +
                 "x" + std::to_string(static_cast<long long>(height)) + " is outside " +
                 std::to_string(host::MinPictureWidth) + "x" +
                 std::to_string(host::MinPictureHeight) + " to " +
                 std::to_string(host::MaxPictureSide) + "x" + std::to_string(host::MaxPictureSide) +
                 ": the frames are not drawn");
        return std::nullopt;
    }
    asked.shape.width = static_cast<int32_t>(width);
    asked.shape.height = static_cast<int32_t>(height);
    return asked;
}

// Opaque black in count words from out on. The frame's image goes on to the consumer, not back
// to this thread: streaming stores write it without reading each cache line in first, which
// halves the memory traffic of the largest write a frame makes.
void FillBlack(uint32_t* out, size_t count) {
    constexpr uint32_t Black = 0xFF000000U;
#if defined(__SSE2__)
    while (count > 0 && reinterpret_cast<uintptr_t>(out) % sizeof(__m128i) != 0) {
        *out++ = Black;
        --count;
    }
    const __m128i four = _mm_set1_epi32(static_cast<int>(Black));
    for (; count >= 4; count -= 4, out += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), four);
    }
    // Streaming stores are ordered by a fence before the marks and the consumer's thread read
    // them.
    _mm_sfence();
#endif
    std::fill(out, out + count, Black);
}

// The picture (rows of BufferPitch(width) pixels) laid into the RGBA image at the rect, scaled
// by the image's size against the profile's: opaque, or with its clear pixels leaving the
// image's own (the marks' colours are what a clear pixel lets through already taken off). With
// marks (a picture that holds one frame's marks on empty), only they are copied.
void Lay(std::span<const LumoraPixel> picture, const host::FrameMarks* marks, const Asked& asked,
         mlt_profile profile, uint8_t* image, int width, int height) {
    const double sx = static_cast<double>(width) / profile->width;
    const double sy = static_cast<double>(height) / profile->height;
    const int32_t pw = asked.shape.width;
    const int32_t ph = asked.shape.height;
    const auto x0 = static_cast<int64_t>(std::lround(asked.rect.x * sx));
    const auto y0 = static_cast<int64_t>(std::lround(asked.rect.y * sy));
    const auto w = static_cast<int64_t>(std::lround(pw * sx));
    const auto h = static_cast<int64_t>(std::lround(ph * sy));
    const bool over = asked.background == Background::Transparent;
    const int32_t pitch = host::BufferPitch(pw);
    const int64_t left = std::max<int64_t>(0, x0);
    const int64_t right = std::min<int64_t>(width, x0 + w);
    const int64_t top = std::max<int64_t>(0, y0);
    const int64_t bottom = std::min<int64_t>(height, y0 + h);
    if (marks != nullptr && w == pw && h == ph) {
        // Only the marks are not empty: black words under them (opaque), then the marks alone.
        if (!over && left == 0 && right == width && bottom > top) {
            FillBlack(reinterpret_cast<uint32_t*>(image + (top * width) * 4),
                      static_cast<size_t>((bottom - top) * width));
        } else if (!over) {
            for (int64_t y = top; y < bottom; ++y) {
                auto* out = reinterpret_cast<uint32_t*>(image + (y * width) * 4);
                FillBlack(out + left, static_cast<size_t>(std::max<int64_t>(0, right - left)));
            }
        }
        marks->ForEach([&](int32_t row, int32_t column) {
            const int64_t x = x0 + column;
            const int64_t y = y0 + row;
            const LumoraPixel p = picture[static_cast<size_t>(row * pitch + column)];
            // A frame that draws nothing leaves its marks' places empty.
            const bool drawn = !over || (p >> 24) != 255;
            if (drawn && column < pw && row < ph && x >= left && x < right && y >= top &&
                y < bottom) {
                const uint32_t rgba =
                    0xFF000000U | ((p >> 16) & 0xFFU) | (p & 0xFF00U) | ((p & 0xFFU) << 16);
                std::memcpy(image + (y * width + x) * 4, &rgba, sizeof rgba);
            }
        });
        return;
    }
    for (int64_t y = top; y < bottom; ++y) {
        const int64_t py = h == ph ? y - y0 : (y - y0) * ph / h;
        const LumoraPixel* row = picture.data() + py * pitch;
        uint8_t* out = image + (y * width) * 4;
        if (w == pw && !over) {
            // The picture as it is, opaque: 0x00RRGGBB becomes the bytes R, G, B, 255 (a
            // little-endian word 0xFFBBGGRR) in a loop the compiler widens.
            const LumoraPixel* from = row + (left - x0);
            for (int64_t x = left; x < right; ++x, ++from) {
                const uint32_t p = *from;
                const uint32_t rgba =
                    0xFF000000U | ((p >> 16) & 0xFFU) | (p & 0xFF00U) | ((p & 0xFFU) << 16);
                std::memcpy(out + x * 4, &rgba, sizeof rgba);
            }
            continue;
        }
        for (int64_t x = left; x < right; ++x) {
            const int64_t px = w == pw ? x - x0 : (x - x0) * pw / w;
            const LumoraPixel p = row[px];
            const uint32_t clear = over ? p >> 24 : 0;
            if (clear == 255) {
                continue;
            }
            uint8_t* o = out + x * 4;
            const uint32_t channel[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
            for (int c = 0; c < 3; ++c) {
                o[c] = static_cast<uint8_t>(channel[c] + (o[c] * clear + 127) / 255);
            }
            o[3] = static_cast<uint8_t>(255 - clear + (o[3] * clear + 127) / 255);
        }
    }
}

// Frame k's picture drawn by a show of the pool from its window, and handed to use while the
// show is held; false after the one line that says why not.
template <class Use>
bool DrawWith(Filter& self, mlt_frame frame, const Asked& asked, const TraceWindow& window,
              Use&& use) {
    ShowPool* pool = self.Pool();
    if (pool == nullptr) {
        self.Log("lumora: no Lumora module at " +
                 host::ModuleBesideLibrary(reinterpret_cast<const void*>(&NewFilter),
                                           LUMORA_MLT_INSTALLED_MODULE)
                     .string() +
                 ": the frames are not drawn (is the package lumora installed?)");
        return false;
    }
    try {
        const mlt_position k = mlt_frame_original_position(frame);
        ShowPool::Lease show = pool->Take(k);
        if (!show->Draw(k, asked.shape, window.upper, window.lower, &self.Sound())) {
            self.Log("lumora: the Lumora module has no ToggleMode: it cannot show the "
                     "palette programme");
            return false;
        }
        use(*show);
    } catch (const std::exception& e) {
        self.Log("lumora: " + host::MessageLine(e.what()));
        return false;
    }
    return true;
}

// A picture drawn when its frame's sound came, for its image.
struct Drawn {
    Asked asked;
    std::vector<LumoraPixel> picture;
};
constexpr const char* DrawnKey = "lumora.drawn";

// A trail that keeps the frames before (keep, fade) needs each frame drawn after the one before
// it: the consumer takes the frames' sound in their order, on one thread, while their images
// may be drawn on several at once. So those frames are drawn with their sound.
void KeepPicture(Filter& self, mlt_frame frame, const TraceWindow& window) {
    const std::optional<Asked> asked = AskedOf(self, frame);
    if (!asked || asked->shape.settings.trail == host::Trail::Clear) {
        return;
    }
    DrawWith(self, frame, *asked, window, [&](const ShowCopy& show) {
        auto* drawn = new Drawn{*asked, {show.Picture().begin(), show.Picture().end()}};
        mlt_properties_set_data(
            MLT_FRAME_PROPERTIES(frame), DrawnKey, drawn, sizeof(Drawn),
            [](void* data) { delete static_cast<Drawn*>(data); }, nullptr);
    });
}

// A frame without a picture of its own (a clip of sound alone) gets a clear one of the asked
// size (the profile's when none is asked), rather than the test card MLT would make and the
// filter would then draw over.
int ClearImage(mlt_frame frame, mlt_profile profile, const std::optional<Asked>& asked,
               uint8_t** image, int* width, int* height) {
    *width = *width > 0 ? *width : profile->width;
    *height = *height > 0 ? *height : profile->height;
    const int size = mlt_image_format_size(mlt_image_rgba, *width, *height, nullptr);
    *image = static_cast<uint8_t*>(mlt_pool_alloc(size));
    if (*image == nullptr) {
        return 1;
    }
    // An opaque picture over the whole frame leaves nothing to clear.
    const bool covered = asked && asked->background == Background::Black && asked->rect.x <= 0 &&
                         asked->rect.y <= 0 && asked->rect.x + asked->rect.w >= profile->width &&
                         asked->rect.y + asked->rect.h >= profile->height;
    if (!covered) {
        std::memset(*image, 0, static_cast<size_t>(size));
    }
    mlt_frame_set_image(frame, *image, size, mlt_pool_release);
    mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
    mlt_properties_set_int(properties, "format", mlt_image_rgba);
    mlt_properties_set_int(properties, "width", *width);
    mlt_properties_set_int(properties, "height", *height);
    return 0;
}

int GetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height,
             int /*writable*/) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    Filter& self = Of(filter);
    const std::optional<Asked> asked = AskedOf(self, frame);
    *format = mlt_image_rgba;
    const int error = mlt_properties_get_int(MLT_FRAME_PROPERTIES(frame), OwnImageKey) == 0
                          ? ClearImage(frame, ProfileOf(filter), asked, image, width, height)
                          : mlt_frame_get_image(frame, image, format, width, height, 1);
    if (error != 0 || !asked || *format != mlt_image_rgba || *image == nullptr) {
        return error;
    }
    const TraceWindow* window = WindowOf(filter, frame);
    mlt_profile profile = ProfileOf(filter);
    const auto* drawn = static_cast<const Drawn*>(
        mlt_properties_get_data(MLT_FRAME_PROPERTIES(frame), DrawnKey, nullptr));
    if (drawn != nullptr) {
        Lay(drawn->picture, nullptr, drawn->asked, profile, *image, *width, *height);
    } else if (window == nullptr) {
        // Past its end a clip's frames have no sound (melt asks for one more): only a filter
        // that has never heard any says so.
        if (!self.Heard()) {
            self.Log("lumora: the clip has no sound: its frames are not drawn");
        }
    } else {
        DrawWith(self, frame, *asked, *window, [&](const ShowCopy& show) {
            const std::optional<host::FrameMarks> marks = show.Marks();
            Lay(show.Picture(), marks ? &*marks : nullptr, *asked, profile, *image, *width,
                *height);
        });
    }
    return 0;
}

mlt_frame Process(mlt_filter filter, mlt_frame frame) {
    // A clip of sound alone has no picture of its own: this one draws it.
    mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
    mlt_properties_set_int(properties, OwnImageKey, mlt_frame_is_test_card(frame) ? 0 : 1);
    mlt_properties_set_int(properties, "test_image", 0);
    mlt_frame_push_audio(frame, filter);
    mlt_frame_push_audio(frame, reinterpret_cast<void*>(GetAudio));
    mlt_frame_push_service(frame, filter);
    mlt_frame_push_get_image(frame, GetImage);
    return frame;
}

void Close(mlt_filter filter) {
    delete static_cast<Filter*>(filter->child);
    filter->child = nullptr;
    filter->close = nullptr;
    filter->parent.close = nullptr;
    mlt_service_close(&filter->parent);
}

} // namespace

mlt_filter NewFilter(mlt_profile /*profile*/) {
    mlt_filter filter = mlt_filter_new();
    if (filter == nullptr) {
        return nullptr;
    }
    try {
        filter->child = new Filter(filter);
    } catch (const std::exception&) {
        mlt_filter_close(filter);
        return nullptr;
    }
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    const auto set = [properties](const auto& option) {
        mlt_properties_set(properties, std::string(option.name).c_str(),
                           std::string(host::NameOf(option.values, option.fallback)).c_str());
    };
    set(host::TrailOption);
    set(host::SampleMappingOption);
    set(host::ProgrammeOption);
    set(BackgroundOption);
    mlt_properties_set(properties, std::string(RectName).c_str(), std::string(RectDefault).c_str());
    filter->process = Process;
    filter->close = Close;
    return filter;
}

} // namespace lumora::mlt
