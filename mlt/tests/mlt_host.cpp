// The filter driven through MLT's own interface, as an editor drives it.
//
//   lumora_mlt_host shuffle PROFILE SONG FRAMES.rgb RIGHT.txt SEED
// A clip's frames asked for in a shuffled order, as an editor's monitor and its render threads
// ask: each frame got and its sound taken on one thread (as a consumer does), its image drawn on
// one of four threads at once. Writes every frame's picture as raw RGB in the clip's order, and
// the frames whose sound MLT placed right (the same samples as the frame got in order: MLT's
// avformat producer hands some frames shifted sound after a short seek).
//
//   lumora_mlt_host properties
// The properties a new filter has, NAME=VALUE a line (those every MLT filter has, mlt_*, _*, in
// and out, left out).
#include <framework/mlt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Threads = 4;

struct Clip {
    mlt_profile profile = nullptr;
    mlt_producer producer = nullptr;
};

Clip OpenClip(mlt_profile profile, const char* song, bool with_filter) {
    Clip clip{profile, mlt_factory_producer(profile, nullptr, song)};
    if (clip.producer != nullptr && with_filter) {
        mlt_filter filter = mlt_factory_filter(profile, "lumora", nullptr);
        if (filter == nullptr || mlt_producer_attach(clip.producer, filter) != 0) {
            return {};
        }
        mlt_filter_close(filter);
    }
    return clip;
}

// Frame k with its sound taken as a consumer takes it (32-bit float, the song's rate, the
// frame's count of samples).
mlt_frame FrameAt(const Clip& clip, int k, int rate, std::vector<float>* sound) {
    mlt_producer_seek(clip.producer, k);
    mlt_frame frame = nullptr;
    mlt_service_get_frame(MLT_PRODUCER_SERVICE(clip.producer), &frame, 0);
    if (frame == nullptr) {
        return nullptr;
    }
    mlt_audio_format format = mlt_audio_float;
    int frequency = rate;
    int channels = 2;
    int samples = mlt_audio_calculate_frame_samples(
        static_cast<float>(mlt_profile_fps(clip.profile)), rate, k);
    void* buffer = nullptr;
    mlt_frame_get_audio(frame, &buffer, &format, &frequency, &channels, &samples);
    const auto* pcm = static_cast<const float*>(buffer);
    sound->assign(pcm, pcm + (pcm != nullptr ? samples * channels : 0));
    return frame;
}

int Properties() {
    mlt_profile profile = mlt_profile_init(nullptr);
    mlt_filter filter = mlt_factory_filter(profile, "lumora", nullptr);
    if (filter == nullptr) {
        std::cerr << "lumora_mlt_host: no filter lumora\n";
        return 1;
    }
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    for (int i = 0; i < mlt_properties_count(properties); ++i) {
        const std::string name = mlt_properties_get_name(properties, i);
        const bool own =
            name.rfind("mlt_", 0) == 0 || name.rfind('_', 0) == 0 || name == "in" || name == "out";
        if (!own) {
            std::cout << name << "=" << mlt_properties_get_value(properties, i) << "\n";
        }
    }
    mlt_filter_close(filter);
    mlt_profile_close(profile);
    return 0;
}

int Shuffle(char** argv) {
    mlt_profile profile = mlt_profile_load_file(argv[1]);
    const Clip in_order = OpenClip(profile, argv[2], false);
    const Clip shuffled = OpenClip(profile, argv[2], true);
    if (profile == nullptr || in_order.producer == nullptr || shuffled.producer == nullptr) {
        std::cerr << "lumora_mlt_host: cannot open " << argv[2] << " with the filter lumora\n";
        return 1;
    }
    const int frames = mlt_producer_get_length(shuffled.producer);
    const int rate = mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(shuffled.producer),
                                            "meta.media.0.codec.sample_rate");
    const int width = profile->width;
    const int height = profile->height;

    std::vector<std::vector<float>> expected(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        mlt_frame frame = FrameAt(in_order, k, rate, &expected[static_cast<size_t>(k)]);
        mlt_frame_close(frame);
    }

    std::vector<int> order(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        order[static_cast<size_t>(k)] = k;
    }
    std::shuffle(order.begin(), order.end(),
                 std::mt19937(static_cast<unsigned>(std::atoi(argv[5]))));

    std::vector<uint8_t> pictures(static_cast<size_t>(frames) * width * height * 3);
    std::vector<bool> right(static_cast<size_t>(frames));
    bool failed = false;
    for (size_t at = 0; at < order.size(); at += Threads) {
        std::vector<std::future<bool>> drawing;
        for (size_t t = at; t < std::min(order.size(), at + Threads); ++t) {
            const int k = order[t];
            std::vector<float> sound;
            mlt_frame frame = FrameAt(shuffled, k, rate, &sound);
            right[static_cast<size_t>(k)] =
                frame != nullptr && sound == expected[static_cast<size_t>(k)];
            drawing.push_back(std::async(std::launch::async, [&, frame, k] {
                mlt_image_format format = mlt_image_rgba;
                uint8_t* image = nullptr;
                int w = width;
                int h = height;
                const bool drawn = frame != nullptr &&
                                   mlt_frame_get_image(frame, &image, &format, &w, &h, 0) == 0 &&
                                   format == mlt_image_rgba && w == width && h == height;
                if (drawn) {
                    uint8_t* out = pictures.data() + static_cast<size_t>(k) * width * height * 3;
                    for (int i = 0; i < width * height; ++i) {
                        std::memcpy(out + i * 3, image + i * 4, 3);
                    }
                }
                mlt_frame_close(frame);
                return drawn;
            }));
        }
        for (auto& d : drawing) {
            failed = !d.get() || failed;
        }
    }
    std::ofstream(argv[3], std::ios::binary)
        .write(reinterpret_cast<const char*>(pictures.data()),
               static_cast<std::streamsize>(pictures.size()));
    std::ofstream list(argv[4]);
    for (int k = 0; k < frames; ++k) {
        if (right[static_cast<size_t>(k)]) {
            list << k << "\n";
        }
    }
    mlt_producer_close(shuffled.producer);
    mlt_producer_close(in_order.producer);
    mlt_profile_close(profile);
    if (failed) {
        std::cerr << "lumora_mlt_host: a frame has no image\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "shuffle" && argc == 7) || (mode == "properties" && argc == 2))) {
        std::cerr << "usage: lumora_mlt_host shuffle PROFILE SONG FRAMES.rgb RIGHT.txt SEED\n"
                     "       lumora_mlt_host properties\n";
        return 2;
    }
    if (mlt_factory_init(nullptr) == nullptr) {
        std::cerr << "lumora_mlt_host: MLT does not start\n";
        return 1;
    }
    const int status = mode == "shuffle" ? Shuffle(argv + 1) : Properties();
    mlt_factory_close();
    return status;
}
