#include "scenarios.h"

#include "expected_show.h"
#include "test_host.h"

#include "frame/frame_buffer.h"
#include "output/png_io.h"

#include <util/bmem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lumora::obs_test {

bool Checks::Check(bool ok, const std::string& what) {
    ++count;
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    }
    return ok;
}

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Where two pictures first differ, or "" when they are the same.
std::string FirstDifference(const Picture& got, const Picture& expected) {
    if (got.width != expected.width || got.height != expected.height) {
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + " not " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            if (got.At(x, y) != expected.At(x, y) && differing++ == 0) {
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                        Hex(got.At(x, y)) + " not " + Hex(expected.At(x, y));
            }
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ, first " + first;
}

// The harness alone: the host's pattern source, read back through the program output and
// through a texture render of the source alone, pixel for pixel; outside the source the texture
// stays transparent.
void PatternScenario(const ScenarioArgs&, Checks& checks) {
    TestHost host(HostOptions{});
    const int width = host.Options().width;
    const int height = host.Options().height;
    obs_source_t* pattern = CreateSource(PatternSourceId, "Pattern", "{}");
    host.AddToScene(pattern);
    host.WaitFrames(3);

    Picture expected{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            expected.pixels.push_back(PatternPixel(x, y, width, height));
        }
    }
    const std::string output = FirstDifference(host.NextOutputFrame(), expected);
    checks.Check(output.empty(), "program output against the pattern: " + output);
    const std::string alone = FirstDifference(host.RenderSource(pattern, width, height), expected);
    checks.Check(alone.empty(), "the pattern source rendered alone: " + alone);

    const Picture wider = host.RenderSource(pattern, width + 40, height + 20);
    bool clear = true;
    for (int y = 0; y < wider.height; ++y) {
        for (int x = 0; x < wider.width; ++x) {
            clear = clear && (x < width && y < height ? wider.At(x, y) == expected.At(x, y)
                                                      : wider.At(x, y) == 0);
        }
    }
    checks.Check(clear, "a texture wider than the source: the pattern, then transparent pixels");
    obs_source_release(pattern);
}

// The Lumora source's settings as JSON: the sound source and the background; the size is the
// canvas's.
std::string LumoraSettings(const TestHost& host, const std::string& audio_source,
                           Background background = Background::Black) {
    return "{\"audio_source\": \"" + audio_source +
           "\", \"width\": " + std::to_string(host.Options().width) +
           ", \"height\": " + std::to_string(host.Options().height) +
           ", \"trail\": \"clear\", \"samples\": \"offset\", \"programme\": \"cycling\", "
           "\"background\": \"" +
           (background == Background::Black ? "black" : "transparent") + "\"}";
}

// A host with the module loaded from the arguments; throws when it does not load.
void LoadLumora(TestHost& host, const ScenarioArgs& args) {
    if (!host.LoadModule(args.module, args.data)) {
        throw std::runtime_error("the module " + args.module + " did not load");
    }
}

obs_source_t* CreateLumora(TestHost& host, const char* name, const std::string& audio_source,
                           Background background = Background::Black) {
    obs_source_t* source =
        CreateSource("lumora", name, LumoraSettings(host, audio_source, background));
    if (source == nullptr) {
        throw std::runtime_error("no source of id lumora could be created");
    }
    return source;
}

// Settings that give the source a new size.
void Resize(obs_source_t* source, int width, int height) {
    obs_data_t* resize = obs_data_create();
    obs_data_set_int(resize, "width", width);
    obs_data_set_int(resize, "height", height);
    obs_source_update(source, resize);
    obs_data_release(resize);
}

// Frames for a show to start.
constexpr int WarmUpFrames = 16;

// What a Lumora source hears: the signal source's sound from its first sample's stamp, exactly;
// what the program's mix holds, within a sample or two (libobs and the source read the clock a
// few microseconds apart, and the mix rounds each source's sound to its own samples); or silence.
struct Heard {
    bool silent = true;
    uint64_t start = 0;
    TestHost* mix = nullptr;

    // The shifts of the record tried, the likeliest first.
    std::vector<int> Shifts() const {
        return mix == nullptr ? std::vector<int>{0} : std::vector<int>{0, -1, 1, -2, 2};
    }
    FrameSamples At(uint64_t time_ns, int shift = 0) const {
        if (mix != nullptr) {
            TestHost::HeardSamples heard = mix->HeardBefore(time_ns, shift);
            return {std::move(heard.upper), std::move(heard.lower)};
        }
        return silent ? SilentFrameSamples() : SignalRecord(SignalEnd(start, time_ns));
    }
};

Heard Mixed(TestHost& host) {
    return {false, 0, &host};
}

// The signal source's settings for the timeline the arguments ask for.
std::string SignalSettings(const ScenarioArgs& args) {
    return args.timeline == "media" ? R"({"timeline": "media"})" : "{}";
}

// The signal from where libobs put its first sample (it waits for that).
Heard SignalOf(obs_source_t* signal) {
    return {false, SignalStartOf(signal)};
}

constexpr Heard Silence{};

// Waits until the program output shows a frame whose record is all the signal's: rendered two
// frames after its start.
void WaitForSignal(TestHost& host, obs_source_t* signal) {
    host.WaitUntil(SignalOf(signal).start + (2 + OutputDelayFrames) * FrameInterval());
}

// Waits until the video clock has moved on from the frame it stands at (at most 5 s).
void WaitForLaterFrame() {
    const uint64_t now = obs_get_video_frame_time();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (obs_get_video_frame_time() == now) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the video clock stood still for 5 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A picture read back until one has something drawn (a programme's blank frames draw nothing):
// at most five tries, each of a later frame. A source rendered alone draws the frame of the
// video clock's time, so a try within the same frame would read the same blank frame again.
Picture ReadDrawn(const std::function<Picture()>& read, Background background) {
    Picture picture;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) {
            WaitForLaterFrame();
        }
        picture = read();
        if (ExpectedShow::DrawnPixels(picture, background) > 0) {
            break;
        }
    }
    return picture;
}

// The frame number of the cycling programme that picture is, drawing what heard gives for the
// picture's frame time (0 when none).
int MatchAt(ExpectedShow& expected, const Picture& picture, const Heard& heard,
            Background background = Background::Black) {
    for (const int shift : heard.Shifts()) {
        if (const int frame =
                expected.MatchCycling(picture, heard.At(picture.time_ns, shift), background);
            frame > 0) {
            return frame;
        }
    }
    return 0;
}

// Whether what read gives is the cycling programme drawing what heard gives: the frame number
// matched, or 0.
int CyclingFrame(ExpectedShow& expected, const std::function<Picture()>& read, const Heard& heard,
                 Background background = Background::Black) {
    const Picture picture = ReadDrawn(read, background);
    const int frame = MatchAt(expected, picture, heard, background);
    if (frame == 0) {
        std::fprintf(stderr,
                     "no frame of the cycling programme with the record of its time: %d pixels "
                     "drawn, %s\n",
                     ExpectedShow::DrawnPixels(picture, background), expected.Closest().c_str());
    }
    return frame;
}

// A source read back alone, at the canvas's size.
std::function<Picture()> Alone(TestHost& host, obs_source_t* source) {
    return [&host, source] {
        return host.RenderSource(source, host.Options().width, host.Options().height);
    };
}
std::function<Picture()> Output(TestHost& host) {
    return [&host] { return host.NextOutputFrame(); };
}

// The signal's traces, read back through the program output and alone, equal what the Lumora
// module draws for the 512 samples per trace that end at each frame's time, also after a new
// size mid-show; a source with no sound source, and one whose sound source is muted, draw flat
// traces.
void FramesScenario(const ScenarioArgs& args, Checks& checks) {
    TestHost host(HostOptions{});
    LoadLumora(host, args);
    ExpectedShow expected(args.lumora, host.Options().width, host.Options().height);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    obs_source_t* muted_signal = CreateSource(SignalSourceId, "Muted signal", SignalSettings(args));
    obs_source_set_muted(muted_signal, true);
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal");
    obs_source_t* quiet = CreateLumora(host, "Lumora without sound", "");
    obs_source_t* muted = CreateLumora(host, "Lumora on a muted source", "Muted signal");
    host.AddToScene(lumora);
    host.WaitFrames(WarmUpFrames);
    WaitForSignal(host, signal);

    const Heard signal_samples = SignalOf(signal);
    for (int round = 0; round < 3; ++round) {
        const int output = CyclingFrame(expected, Output(host), signal_samples);
        checks.Check(output > 0, "program output: no frame of the cycling programme with the "
                                 "signal's record");
        const int alone = CyclingFrame(expected, Alone(host, lumora), signal_samples);
        checks.Check(alone > 0, "the source alone: no frame of the cycling programme with the "
                                "signal's record");
        std::printf("round %d: program output is frame %d, the source alone frame %d\n", round,
                    output, alone);
        host.WaitFrames(7);
    }
    // A new size while the show runs: the next frames are the module's at that size.
    Resize(lumora, 200, 100);
    host.WaitFrames(3);
    ExpectedShow resized(args.lumora, 200, 100);
    checks.Check(CyclingFrame(
                     resized, [&] { return host.RenderSource(lumora, 200, 100); }, signal_samples) >
                     0,
                 "resized to 200x100: not the module's frame at that size");
    checks.Check(obs_source_get_width(lumora) == 200 && obs_source_get_height(lumora) == 100,
                 "resized to 200x100: the source answers another size");
    checks.Check(CyclingFrame(expected, Alone(host, quiet), Silence) > 0,
                 "no sound source: not flat traces");
    checks.Check(CyclingFrame(expected, Alone(host, muted), Silence) > 0,
                 "a muted sound source: not flat traces");
    for (obs_source_t* source : {lumora, quiet, muted, signal, muted_signal}) {
        obs_source_release(source);
    }
}

// Sound stamped as a Media Source stamps it: on the song's timeline from 0, with a sync offset of
// 200 ms, held by a pause, seeked ahead and back and started again (a loop), each jump followed by
// a decoder's refill that makes libobs start the sound later than it placed it. Each frame of the
// source alone draws the samples that the program's mix holds just before the frame's time (what
// viewers hear), a while after each of those, and during the pause.
void MediaScenario(const ScenarioArgs& args, Checks& checks) {
    TestHost host(HostOptions{});
    LoadLumora(host, args);
    ExpectedShow expected(args.lumora, host.Options().width, host.Options().height);
    obs_source_t* media = CreateSource(SignalSourceId, "Media", R"({"timeline": "media"})");
    obs_source_set_sync_offset(media, 200'000'000);
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Media");
    host.AddToScene(media);
    host.AddToScene(lumora);
    host.WaitFrames(WarmUpFrames);
    const Heard heard = Mixed(host);
    // Frames a while after each change, read alone: three that draw what the mix holds, each of
    // three tries (a frame whose record in the mix straddles a change of libobs's own audio
    // buffering can match no frame of the source; the next one does).
    const auto check = [&](const std::string& when) {
        for (int i = 0; i < 3; ++i) {
            bool drawn = false;
            for (int attempt = 0; attempt < 3 && !drawn; ++attempt) {
                drawn = CyclingFrame(expected, Alone(host, lumora), heard) > 0;
                host.WaitFrames(4);
            }
            checks.Check(drawn, when + ": three frames in a row are not the module's for the "
                                       "sound mixed before them");
        }
    };
    host.WaitFrames(25);
    check("playing from 0");
    struct Change {
        const char* when;
        std::function<void()> make;
        bool pause;
    };
    const Change changes[] = {
        {"after a pause of 0.5 s", [&] { SignalPause(media, 500'000'000); }, true},
        {"after a seek 5 s ahead", [&] { SignalSeek(media, 5'000'000'000); }, false},
        {"after a seek 3 s back", [&] { SignalSeek(media, -3'000'000'000); }, false},
        {"after a loop to the start", [&] { SignalRestart(media); }, false},
    };
    for (const auto& [when, make, pause] : changes) {
        make();
        if (pause) {
            // 0.3 s into the pause the mix holds silence: the sound libobs let go unheard
            // when it stopped is not drawn either.
            host.WaitFrames(15 - OutputDelayFrames);
            checks.Check(CyclingFrame(expected, Alone(host, lumora), heard) > 0,
                         "during the pause: not the flat traces of the silence mixed");
        }
        host.WaitFrames(50);
        check(when);
    }
    obs_source_release(lumora);
    obs_source_release(media);
}

// A sync offset of 200 ms on a sound stamped with OBS's clock: each frame draws the record that
// the frame 200 ms earlier would draw without it, exactly.
void SyncOffsetScenario(const ScenarioArgs& args, Checks& checks) {
    TestHost host(HostOptions{});
    LoadLumora(host, args);
    ExpectedShow expected(args.lumora, host.Options().width, host.Options().height);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    // Before its first block (sent 100 ms ahead of its start, 200 ms away).
    obs_source_set_sync_offset(signal, 200'000'000);
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal");
    host.AddToScene(lumora);
    host.WaitFrames(WarmUpFrames);
    Heard later = SignalOf(signal);
    later.start += 200'000'000;
    host.WaitUntil(later.start + (2 + OutputDelayFrames) * FrameInterval());
    for (int i = 0; i < 3; ++i) {
        checks.Check(CyclingFrame(expected, Alone(host, lumora), later) > 0,
                     "with a sync offset of 200 ms: not the record of 200 ms before the frame");
        host.WaitFrames(4);
    }
    obs_source_release(lumora);
    obs_source_release(signal);
}

// The hotkey that a source registered (0 when none).
obs_hotkey_id SourceHotkey(obs_source_t* source) {
    struct Search {
        obs_weak_source_t* source;
        obs_hotkey_id found = 0;
    } search{obs_source_get_weak_source(source)};
    obs_enum_hotkeys(
        [](void* data, obs_hotkey_id id, obs_hotkey_t* key) {
            auto* search = static_cast<Search*>(data);
            if (obs_hotkey_get_registerer_type(key) == OBS_HOTKEY_REGISTERER_SOURCE &&
                obs_hotkey_get_registerer(key) == search->source) {
                search->found = id;
                return false;
            }
            return true;
        },
        &search);
    obs_weak_source_release(search.source);
    return search.found;
}

// The source's one button (the programme's toggle).
bool ClickButton(obs_source_t* source) {
    obs_properties_t* properties = obs_source_properties(source);
    bool clicked = false;
    for (obs_property_t* property = obs_properties_first(properties); property != nullptr;
         obs_property_next(&property)) {
        if (obs_property_get_type(property) == OBS_PROPERTY_BUTTON) {
            obs_property_button_clicked(property, source);
            clicked = true;
            break;
        }
    }
    obs_properties_destroy(properties);
    return clicked;
}

void PressHotkey(obs_hotkey_id id) {
    obs_hotkey_trigger_routed_callback(id, true);
    obs_hotkey_trigger_routed_callback(id, false);
}

// The toggle, by its button and by its hotkey, switches to the palette programme (no frame of
// the cycling programme any more) and back.
void ToggleScenario(const ScenarioArgs& args, Checks& checks) {
    TestHost host(HostOptions{});
    LoadLumora(host, args);
    ExpectedShow expected(args.lumora, host.Options().width, host.Options().height);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal");
    host.AddToScene(lumora);
    host.WaitFrames(WarmUpFrames);
    WaitForSignal(host, signal);
    const Heard samples = SignalOf(signal);
    const obs_hotkey_id hotkey = SourceHotkey(lumora);
    checks.Check(hotkey != 0, "the source registered no hotkey");

    const std::pair<const char*, std::function<void()>> toggles[] = {
        {"button", [&] { checks.Check(ClickButton(lumora), "the source has no button"); }},
        {"hotkey", [&] { PressHotkey(hotkey); }},
    };
    for (const auto& [name, toggle] : toggles) {
        checks.Check(CyclingFrame(expected, Output(host), samples) > 0,
                     std::string("before the ") + name + ": not the cycling programme");
        toggle();
        host.WaitFrames(2);
        for (int i = 0; i < 3; ++i) {
            const Picture picture = ReadDrawn(Output(host), Background::Black);
            checks.Check(ExpectedShow::DrawnPixels(picture, Background::Black) > 0 &&
                             MatchAt(expected, picture, samples) == 0,
                         std::string("after the ") + name + ": not the palette programme");
            host.WaitFrames(5);
        }
        toggle();
        host.WaitFrames(2);
        checks.Check(CyclingFrame(expected, Output(host), samples) > 0,
                     std::string("after the second ") + name + ": not the cycling programme");
    }
    obs_source_release(lumora);
    obs_source_release(signal);
}

// The transparent background: what the source leaves undrawn has alpha 0, the rest is the
// module's picture, and over another source the scene shows that source where nothing is drawn.
// With --png, the program output is written there (the picture of docs/obs.md).
void TransparentScenario(const ScenarioArgs& args, Checks& checks) {
    HostOptions options;
    options.width = 640;
    options.height = 360;
    TestHost host(options);
    LoadLumora(host, args);
    ExpectedShow expected(args.lumora, options.width, options.height);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    obs_source_t* pattern =
        CreateSource(PatternSourceId, "Pattern", "{\"width\": 640, \"height\": 360}");
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal", Background::Transparent);
    host.AddToScene(pattern);
    host.AddToScene(lumora);
    host.WaitFrames(WarmUpFrames);
    WaitForSignal(host, signal);

    const Heard samples = SignalOf(signal);
    checks.Check(CyclingFrame(expected, Alone(host, lumora), samples, Background::Transparent) > 0,
                 "the source alone: undrawn pixels not transparent, or not the module's frame");
    const Picture output = ReadDrawn(Output(host), Background::Black);
    int pattern_pixels = 0;
    for (int y = 0; y < output.height; ++y) {
        for (int x = 0; x < output.width; ++x) {
            pattern_pixels += output.At(x, y) == PatternPixel(x, y, output.width, output.height);
        }
    }
    const int total = output.width * output.height;
    checks.Check(pattern_pixels > total * 9 / 10 && pattern_pixels < total,
                 "the scene: " + std::to_string(pattern_pixels) + " of " + std::to_string(total) +
                     " pixels show the source underneath (expected most, not all)");
    if (!args.png.empty()) {
        std::vector<LumoraPixel> pixels(output.pixels.begin(), output.pixels.end());
        for (LumoraPixel& pixel : pixels) {
            pixel &= 0x00FFFFFFu;
        }
        host::WritePng(args.png, output.width, output.height, pixels);
        std::printf("wrote %s\n", args.png.c_str());
    }
    for (obs_source_t* source : {lumora, pattern, signal}) {
        obs_source_release(source);
    }
}

// Two sources at once each keep a show of their own: toggling one leaves the other in the
// cycling programme. The second is bound to the sound 9 frames after it started: on a media
// timeline libobs timed that sound long before, so both are checked against what the program's
// mix holds.
void TwoSourcesScenario(const ScenarioArgs& args, Checks& checks) {
    TestHost host(HostOptions{});
    LoadLumora(host, args);
    ExpectedShow expected(args.lumora, host.Options().width, host.Options().height);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    obs_source_t* first = CreateLumora(host, "Lumora 1", "Signal");
    host.AddToScene(signal);
    host.AddToScene(first);
    host.WaitFrames(9);
    obs_source_t* second = CreateLumora(host, "Lumora 2", "Signal");
    host.AddToScene(second);
    host.WaitFrames(WarmUpFrames);
    WaitForSignal(host, signal);
    const Heard samples = args.timeline == "media" ? Mixed(host) : SignalOf(signal);

    checks.Check(CyclingFrame(expected, Alone(host, first), samples) > 0,
                 "the first source: not the cycling programme");
    checks.Check(CyclingFrame(expected, Alone(host, second), samples) > 0,
                 "the second source: not the cycling programme");
    checks.Check(ClickButton(first), "the first source has no button");
    host.WaitFrames(3);
    for (int i = 0; i < 3; ++i) {
        checks.Check(MatchAt(expected, ReadDrawn(Alone(host, first), Background::Black), samples) ==
                         0,
                     "the first source, toggled: still the cycling programme");
        checks.Check(CyclingFrame(expected, Alone(host, second), samples) > 0,
                     "the second source: toggled with the first");
        host.WaitFrames(4);
    }
    for (obs_source_t* source : {first, second, signal}) {
        obs_source_release(source);
    }
}

// The chosen sound source renamed (the source follows it), removed (flat traces) and created
// again under its name (the traces come back), all while the show runs.
void RebindScenario(const ScenarioArgs& args, Checks& checks) {
    TestHost host(HostOptions{});
    LoadLumora(host, args);
    ExpectedShow expected(args.lumora, host.Options().width, host.Options().height);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal");
    host.AddToScene(lumora);
    host.WaitFrames(WarmUpFrames);
    WaitForSignal(host, signal);
    Heard samples = SignalOf(signal);

    checks.Check(CyclingFrame(expected, Output(host), samples) > 0, "at first: not the signal");
    obs_source_set_name(signal, "Signal renamed");
    host.WaitFrames(3);
    checks.Check(CyclingFrame(expected, Output(host), samples) > 0,
                 "the sound source renamed: the signal is no longer drawn");
    obs_source_remove(signal);
    obs_source_release(signal);
    host.WaitFrames(3);
    checks.Check(CyclingFrame(expected, Output(host), Silence) > 0,
                 "the sound source removed: not flat traces");
    signal = CreateSource(SignalSourceId, "Signal renamed", SignalSettings(args));
    host.WaitFrames(WarmUpFrames);
    WaitForSignal(host, signal);
    samples = SignalOf(signal);
    checks.Check(CyclingFrame(expected, Output(host), samples) > 0,
                 "the sound source created again: the signal is not drawn");
    obs_source_release(lumora);
    obs_source_release(signal);
}

// OBS shut down while the source draws the signal, after new sizes mid-show (each drawn, and each
// size's textures made anew): no crash, and nothing of libobs's memory left allocated afterwards.
void ShutdownScenario(const ScenarioArgs& args, Checks& checks) {
    {
        TestHost host(HostOptions{});
        LoadLumora(host, args);
        obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
        obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal");
        host.AddToScene(signal);
        host.AddToScene(lumora);
        host.WaitFrames(WarmUpFrames);
        WaitForSignal(host, signal);
        const Heard heard = SignalOf(signal);
        for (const auto& [width, height] : {std::pair{200, 100}, {320, 180}, {97, 101}}) {
            Resize(lumora, width, height);
            host.WaitFrames(2);
            ExpectedShow resized(args.lumora, width, height);
            checks.Check(
                CyclingFrame(
                    resized, [&] { return host.RenderSource(lumora, width, height); }, heard) > 0,
                "resized to " + std::to_string(width) + "x" + std::to_string(height) +
                    ": not the module's frame at that size");
        }
        // The scene keeps both: OBS shuts down with them live.
        obs_source_release(signal);
        obs_source_release(lumora);
        checks.Check(ExpectedShow::DrawnPixels(ReadDrawn(Output(host), Background::Black),
                                               Background::Black) > 0,
                     "the source drew nothing before the shutdown");
    }
    checks.Check(bnum_allocs() == 0,
                 std::to_string(bnum_allocs()) + " allocations of libobs left after obs_shutdown");
}

// The settings as properties with OBS's usual controls, named from the locale file; the sound
// list offers the sources that carry sound (not a video-only one) and none; a new source is
// 1280x720.
void PropertiesScenario(const ScenarioArgs& args, Checks& checks) {
    TestHost host(HostOptions{});
    LoadLumora(host, args);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    obs_source_t* pattern = CreateSource(PatternSourceId, "Pattern", "{}");
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal");
    const char* display = obs_source_get_display_name("lumora");
    checks.Check(display != nullptr && std::string(display) == "Lumora",
                 std::string("display name ") + (display ? display : "(none)"));

    obs_properties_t* properties = obs_source_properties(lumora);
    const std::pair<const char*, obs_property_type> expected[] = {
        {"audio_source", OBS_PROPERTY_LIST}, {"width", OBS_PROPERTY_INT},
        {"height", OBS_PROPERTY_INT},        {"trail", OBS_PROPERTY_LIST},
        {"samples", OBS_PROPERTY_LIST},      {"programme", OBS_PROPERTY_LIST},
        {"background", OBS_PROPERTY_LIST},
    };
    for (const auto& [name, type] : expected) {
        obs_property_t* property = obs_properties_get(properties, name);
        if (!checks.Check(property != nullptr, std::string("no property ") + name)) {
            continue;
        }
        checks.Check(obs_property_get_type(property) == type,
                     std::string("property ") + name + ": another kind of control");
        const char* label = obs_property_description(property);
        checks.Check(label != nullptr && *label != '\0' && std::string(label) != name,
                     std::string("property ") + name + ": no translated name");
    }
    int buttons = 0;
    for (obs_property_t* property = obs_properties_first(properties); property != nullptr;
         obs_property_next(&property)) {
        if (obs_property_get_type(property) == OBS_PROPERTY_BUTTON) {
            ++buttons;
            checks.Check(std::string(obs_property_description(property)) == "Toggle programme",
                         std::string("the button reads ") + obs_property_description(property));
        }
    }
    checks.Check(buttons == 1, std::to_string(buttons) + " buttons, not the one toggle");

    if (obs_property_t* list = obs_properties_get(properties, "audio_source")) {
        std::vector<std::string> names;
        for (size_t i = 0; i < obs_property_list_item_count(list); ++i) {
            names.emplace_back(obs_property_list_item_string(list, i));
        }
        const auto has = [&](const std::string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        checks.Check(has("Signal"), "the sound list lacks the sound source");
        checks.Check(has(""), "the sound list offers no \"none\"");
        checks.Check(!has("Pattern"), "the sound list offers a source without sound");
        checks.Check(!has("Lumora"), "the sound list offers the source itself");
    }
    obs_properties_destroy(properties);

    obs_data_t* defaults = obs_get_source_defaults("lumora");
    checks.Check(obs_data_get_int(defaults, "width") == 1280 &&
                     obs_data_get_int(defaults, "height") == 720,
                 "a new source is not 1280x720");
    obs_data_release(defaults);
    for (obs_source_t* source : {lumora, pattern, signal}) {
        obs_source_release(source);
    }
}

// The Lumora module missing beside the OBS module (or not a module): the source is created and
// drawn without a crash, draws nothing, and OBS's log has one line about it, not one per frame.
void MissingModuleScenario(const ScenarioArgs& args, Checks& checks) {
    TestHost host(HostOptions{});
    LoadLumora(host, args);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    const size_t before = host.Log().size();
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal");
    host.AddToScene(lumora);
    host.WaitFrames(WarmUpFrames);
    WaitForSignal(host, signal);
    const Picture alone = host.RenderSource(lumora, host.Options().width, host.Options().height);
    checks.Check(std::all_of(alone.pixels.begin(), alone.pixels.end(),
                             [](uint32_t pixel) { return pixel == 0; }),
                 "the source without its module drew something");
    ClickButton(lumora);
    host.WaitFrames(5);
    const std::vector<std::string> problems = host.ProblemsSince(before);
    for (const std::string& line : problems) {
        std::printf("logged: %s\n", line.c_str());
    }
    checks.Check(problems.size() == 1,
                 std::to_string(problems.size()) + " warnings logged, not one line");
    obs_source_release(lumora);
    obs_source_release(signal);
}

// The installed module as OBS Studio finds it: libobs's own search of its plug-in folders
// (obs_find_modules2, the search obs_load_all_modules2 makes) finds lumora-obs in the folder given
// as --module with its data from --data, the source is translated and draws the signal as the
// Lumora module given as --lumora does.
void InstalledScenario(const ScenarioArgs& args, Checks& checks) {
    TestHost host(HostOptions{});
    // libobs searches the system's folders by itself; another prefix's are added as OBS Studio
    // adds a portable install's.
    const std::filesystem::path module = std::filesystem::path(args.module).lexically_normal();
    const std::filesystem::path data = std::filesystem::path(args.data).lexically_normal();
    if (module.parent_path() != "/usr/lib/x86_64-linux-gnu/obs-plugins") {
        obs_add_module_path(module.parent_path().c_str(),
                            (data.parent_path() / "%module%").c_str());
    }
    // Only lumora-obs is loaded of what the search finds: OBS Studio's own modules, where it is
    // installed, make widgets of its window (frontend-tools), which a headless host has not.
    struct Search {
        TestHost* host;
        int found = 0;
        int failed = 0;
    } search{&host};
    obs_find_modules2(
        [](void* param, const obs_module_info2* info) {
            auto* search = static_cast<Search*>(param);
            if (std::string(info->name) == "lumora-obs") {
                ++search->found;
                search->failed += search->host->LoadModule(info->bin_path, info->data_path) ? 0 : 1;
            }
        },
        &search);
    obs_post_load_modules();
    checks.Check(search.found > 0, "libobs's search found no lumora-obs");
    checks.Check(search.failed == 0, std::to_string(search.failed) + " modules failed to load");
    struct Found {
        std::string binary;
        std::string data;
    } found;
    obs_enum_modules(
        [](void* param, obs_module_t* module) {
            if (std::string(obs_get_module_file_name(module)) == "lumora-obs.so") {
                auto* found = static_cast<Found*>(param);
                found->binary = obs_get_module_binary_path(module);
                found->data = obs_get_module_data_path(module);
            }
        },
        &found);
    std::printf("lumora-obs: %s, data %s\n", found.binary.c_str(), found.data.c_str());
    checks.Check(std::filesystem::path(found.binary).lexically_normal() == module,
                 "lumora-obs.so found at " + found.binary + ", not " + module.string());
    checks.Check(std::filesystem::path(found.data).lexically_normal() == data,
                 "its data found at " + found.data + ", not " + data.string());
    const char* display = obs_source_get_display_name("lumora");
    checks.Check(display != nullptr && std::string(display) == "Lumora",
                 "no translated source lumora");
    if (display == nullptr) {
        return;
    }
    ExpectedShow expected(args.lumora, host.Options().width, host.Options().height);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal");
    host.AddToScene(lumora);
    host.WaitFrames(WarmUpFrames);
    WaitForSignal(host, signal);
    checks.Check(CyclingFrame(expected, Output(host), SignalOf(signal)) > 0,
                 "the installed source does not draw the signal as the installed module does");
    obs_source_release(lumora);
    obs_source_release(signal);
}

// The graphics thread's CPU time so far, in nanoseconds (from the scheduler's own count).
uint64_t GraphicsThreadCpuNs() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("libobs: graphic", 0) == 0) {
            std::ifstream schedstat(task.path() / "schedstat");
            uint64_t on_cpu = 0;
            schedstat >> on_cpu;
            return on_cpu;
        }
    }
    throw std::runtime_error("no libobs graphics thread in /proc/self/task");
}

struct FrameCost {
    double average_frame_ms = 0; // obs_get_average_frame_time_ns, averaged over the seconds
    double graphics_cpu_ms = 0;  // the graphics thread's CPU time per frame
    uint32_t frames = 0;
    uint32_t lagged = 0;
};

// Seconds of OBS running as it is: OBS's own average frame time (a figure per second) and the
// graphics thread's CPU time per frame.
FrameCost MeasureFrames(int seconds) {
    FrameCost cost;
    const uint32_t frames_before = obs_get_total_frames();
    const uint32_t lagged_before = obs_get_lagged_frames();
    const uint64_t cpu_before = GraphicsThreadCpuNs();
    for (int second = 0; second < seconds; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cost.average_frame_ms += static_cast<double>(obs_get_average_frame_time_ns()) / 1e6;
    }
    cost.average_frame_ms /= seconds;
    cost.frames = obs_get_total_frames() - frames_before;
    cost.lagged = obs_get_lagged_frames() - lagged_before;
    cost.graphics_cpu_ms =
        static_cast<double>(GraphicsThreadCpuNs() - cpu_before) / 1e6 / std::max(1u, cost.frames);
    return cost;
}

void PrintCost(const char* what, const FrameCost& cost) {
    std::printf("%-34s OBS average frame time %6.3f ms, graphics thread CPU %6.3f ms/frame "
                "(%u frames, %u lagged)\n",
                what, cost.average_frame_ms, cost.graphics_cpu_ms, cost.frames, cost.lagged);
}

// make bench-obs: at 1920x1080 and 60 fps, OBS's own average frame time and the graphics
// thread's CPU time per frame, first with an empty scene, then with a Lumora source drawing the
// signal (each trail), and the module's DrawFrame alone for the same size.
void BenchScenario(const ScenarioArgs& args, Checks& checks) {
    HostOptions options;
    options.width = 1920;
    options.height = 1080;
    options.fps_num = 60;
    options.echo_log = false;
    options.read_output = false;
    TestHost host(options);
    LoadLumora(host, args);
    obs_source_t* signal = CreateSource(SignalSourceId, "Signal", SignalSettings(args));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    constexpr int Seconds = 5;
    const FrameCost idle = MeasureFrames(Seconds);
    PrintCost("empty scene", idle);
    obs_source_t* lumora = CreateLumora(host, "Lumora", "Signal");
    obs_sceneitem_t* item = host.AddToScene(lumora);
    for (const char* trail : {"clear", "fade", "keep"}) {
        obs_data_t* change = obs_data_create();
        obs_data_set_string(change, "trail", trail);
        obs_source_update(lumora, change);
        obs_data_release(change);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const FrameCost with = MeasureFrames(Seconds);
        PrintCost((std::string("with Lumora, trail ") + trail).c_str(), with);
        std::printf("%-34s %6.3f ms/frame more on the graphics thread\n",
                    "  the source's share:", with.graphics_cpu_ms - idle.graphics_cpu_ms);
        checks.Check(with.frames > 0, "no frames with the source");
    }
    obs_sceneitem_remove(item);
    obs_source_release(lumora);
    obs_source_release(signal);

    // DrawFrame alone at the same size, on this thread.
    host::PluginModule module(args.lumora, host::PluginModule::Copy::Private);
    host::FrameStep step(module.Descriptor(), host::SampleMapping::Offset);
    step.Start();
    const FrameSamples samples = SignalRecord(100 * SignalPeriod);
    std::vector<LumoraPixel> buffer(static_cast<size_t>(host::BufferPitch(1920)) * 1080);
    constexpr int Frames = 900;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < Frames; ++frame) {
        step.Draw(samples.upper, samples.lower, buffer.data(), 1920, 1080);
    }
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    std::printf("%-34s %6.3f ms/frame (%d frames of the cycling programme)\n",
                "DrawFrame alone, 1920x1080:", spent.count() / Frames, Frames);
}

constexpr Scenario AllScenarios[] = {
    {"pattern", PatternScenario},
    {"frames", FramesScenario},
    {"media", MediaScenario},
    {"sync-offset", SyncOffsetScenario},
    {"toggle", ToggleScenario},
    {"transparent", TransparentScenario},
    {"two-sources", TwoSourcesScenario},
    {"rebind", RebindScenario},
    {"shutdown", ShutdownScenario},
    {"properties", PropertiesScenario},
    {"missing-module", MissingModuleScenario},
    {"installed", InstalledScenario},
    {"bench", BenchScenario},
};

} // namespace

std::span<const Scenario> Scenarios() {
    return AllScenarios;
}

const Scenario* FindScenario(const std::string& name) {
    for (const Scenario& scenario : AllScenarios) {
        if (name == scenario.name) {
            return &scenario;
        }
    }
    return nullptr;
}

} // namespace lumora::obs_test
