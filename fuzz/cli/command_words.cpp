// The host's command line: the fuzzer's bytes become words (split at each NUL byte), and each word
// goes through every option parser (size, rate, time, times, length, trail, samples, output name,
// a stream's bit rate and output) while the whole list goes through the command line as
// `lumora WORD...`. Each ends in a value
// within the option's range or in one HostError; the command line ends in options that a command
// can run or in one line of complaint. Anything else (another exception, a crash, an
// out-of-range value) stops the run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "base/host_error.h"
#include "cli/command_line.h"
#include "cli/option_values.h"
#include "cli/stream_options.h"
#include "encoder/video_format.h"
#include "frame/frame_buffer.h"
#include "frame/value_names.h"
#include "output/output_format.h"

namespace lumora::host {

namespace {

// Feeds one fuzzer input to the command-line code twice over. LLVMFuzzerTestOneInput cuts the
// bytes into at most MaxWords words and ignores the rest; EveryParser tries each word alone, then
// WholeCommandLine parses them together and hands the resulting options to CheckRender, CheckPlay
// or CheckStream. A broken rule goes through Require to Fail, which aborts, so the fuzzer records
// the input as a crash. Parser absorbs a HostError from a single option, but nothing around
// ParseCommandLine does: there a bad word has to come back as a UsageMistake, and an exception
// ends the run.
constexpr size_t MaxWords = 48;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// The caller builds the message before the call, so its cost is paid even when the condition
// holds.
void Require(bool holds, const std::string& what) {
    if (!holds) {
        Fail(what);
    }
}

// Zero passes; callers that need a positive time add their own test. NaN and the infinities fail.
bool IsTime(double t) {
    return std::isfinite(t) && t >= 0 && t <= static_cast<double>(MaxTime);
}

// Both parts are tested before Value() is called, so a zero or negative part never reaches it.
bool IsRate(const FrameRate& rate) {
    return rate.num >= 1 && rate.den >= 1 && rate.Value() >= MinFrameRate &&
           rate.Value() <= MaxFrameRate;
}

bool IsOneLine(const std::string& message) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 there and
    // count as a control character. Tabs and line breaks are refused, and so is an empty message.
    return !message.empty() && std::none_of(message.begin(), message.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

// Runs one option parser: it answers a value, which check must accept, or throws HostError with
// a message.
template <class Parse, class Check> void Parser(const char* name, Parse parse, Check check) {
    // The check runs inside the try, yet a failed one cannot be mistaken for a refusal, because
    // Fail aborts instead of throwing. Exceptions other than HostError pass through and stop the
    // run.
    try {
        check(parse());
    } catch (const HostError& e) {
        Require(e.what()[0] != '\0', std::string(name) + ": an empty message");
    }
}

// A word refused by one parser still goes to the next, since Parser swallows the refusal. The
// lambdas may capture by reference because Parser runs them before it returns.
void EveryParser(const std::string& word) {
    Parser(
        "ParseSize",
        [&] {
            // ParseSize answers through its reference arguments, so the two numbers are packed
            // into a pair to give check a single value.
            int32_t width = 0;
            int32_t height = 0;
            ParseSize(word, width, height);
            return std::pair{width, height};
        },
        [&](std::pair<int32_t, int32_t> size) {
            Require(IsPictureSize(size.first, size.second),
                    "ParseSize " + word + ": size out of range");
        });
    Parser(
        "ParseFrameRate", [&] { return ParseFrameRate(word); },
        [&](FrameRate rate) { Require(IsRate(rate), "ParseFrameRate " + word + ": bad rate"); });
    Parser(
        "ParseTime", [&] { return ParseTime(word); },
        [&](double t) { Require(IsTime(t), "ParseTime " + word + ": bad time"); });
    Parser(
        "ParseTimes", [&] { return ParseTimes(word); },
        [&](const std::vector<double>& times) {
            // all_of holds for an empty list, hence the separate test for emptiness.
            Require(!times.empty() && std::all_of(times.begin(), times.end(), IsTime),
                    "ParseTimes " + word + ": bad times");
        });
    Parser(
        "ParseLength", [&] { return ParseLength("--duration", word); },
        [&](double t) { Require(IsTime(t) && t > 0, "ParseLength " + word + ": bad length"); });
    // Nothing is checked about the chosen value; this call and the next look only for stray
    // exceptions, empty messages and crashes.
    Parser(
        "ParseChoice trail", [&] { return ParseChoice(TrailOption, word); }, [](Trail) {});
    Parser(
        "ParseChoice samples", [&] { return ParseChoice(SampleMappingOption, word); },
        [](SampleMapping) {});
    Parser(
        "ParseBitrate", [&] { return ParseBitrate(word); },
        [&](int64_t bits) {
            Require(bits >= LeastStreamBitrate && bits <= MostStreamBitrate,
                    "ParseBitrate " + word + ": out of range");
        });
    Parser(
        "StreamTargetOf", [&] { return StreamTargetOf(word); },
        [&](StreamTarget target) {
            Require(IsConnection(target) == (word.find("://") != std::string::npos),
                    "StreamTargetOf " + word + ": a connection told from a file wrongly");
        });
    Parser(
        "FormatFromPath", [&] { return FormatFromPath(word); },
        [&](OutputFormat format) {
            if (format == OutputFormat::PngSequence) {
                Require(HasFramePattern(word), "FormatFromPath " + word + ": no frame number");
            }
        });
    Parser(
        "HasFramePattern", [&] { return HasFramePattern(word); },
        [&](bool pattern) {
            if (pattern) {
                // The numbers have one, five and nineteen digits, the last being the largest
                // signed 64-bit value, so a path must be formed at very different widths.
                for (long long number : {1LL, 99999LL, 0x7FFFFFFFFFFFFFFFLL}) {
                    Require(!FramePath(word, number).empty(), "FramePath " + word + ": empty");
                }
            }
        });
}

void CheckRender(const RenderOptions& r) {
    Require(IsPictureSize(r.width, r.height), "render: size out of range");
    // The size check above and the scale bounds come before the products, so only bounded values
    // are multiplied.
    Require(r.scale >= 1 && r.scale <= MaxScale && r.width * r.scale <= MaxOutputSide &&
                r.height * r.scale <= MaxOutputSide,
            "render: scale out of range");
    Require(IsRate(r.fps), "render: bad rate");
    Require(IsTime(r.start), "render: bad start");
    Require(!r.duration || (IsTime(*r.duration) && *r.duration > 0), "render: bad duration");
    Require(!r.toggle_every || (IsTime(*r.toggle_every) && *r.toggle_every > 0),
            "render: bad toggle period");
    Require(std::all_of(r.toggle_at.begin(), r.toggle_at.end(), IsTime), "render: bad toggle");
    Require(!r.crf || (*r.crf >= 0 && *r.crf <= MaxCrf), "render: crf out of range");
    Require(r.format == OutputFormat::Null || !r.output.empty(), "render: no output");
    if (r.format == OutputFormat::PngSequence) {
        Require(HasFramePattern(r.output), "render: a PNG sequence without a frame number");
    }
    // Evenness is asked of the scaled picture: a width of 641 passes at scale 2 (1282) and fails
    // at scale 1.
    if (IsVideo(r.format)) {
        Require((r.width * r.scale) % 2 == 0 && (r.height * r.scale) % 2 == 0,
                "render: an odd size for the video encoder");
    }
}

void CheckPlay(const PlayOptions& p) {
    // The next line reads the height after testing only the width, so it relies on both being set
    // or neither.
    Require(p.width.has_value() == p.height.has_value(), "play: half a size");
    Require(!p.width || IsPictureSize(*p.width, *p.height), "play: size out of range");
    Require(!p.fps || IsRate(*p.fps), "play: bad rate");
    Require(IsTime(p.start), "play: bad start");
    Require(!p.duration || (IsTime(*p.duration) && *p.duration > 0), "play: bad duration");
    // Unlike a time, the offset may be negative.
    Require(std::isfinite(p.av_offset_ms), "play: an offset that is not a number");
}

void CheckStream(const StreamOptions& stream) {
    const StreamSettings& s = stream.session;
    Require(!s.playlist.inputs.empty() || !s.playlist.inputs_from.empty(),
            "stream: nothing to stream");
    // The target is worked out again from the output text and must agree with the one stored in
    // the session.
    Require(!stream.output.empty() && StreamTargetOf(stream.output) == s.output.target,
            "stream: wrong target");
    Require(IsPictureSize(s.width, s.height), "stream: size out of range");
    Require(s.scale >= 1 && s.scale <= MaxScale && s.width * s.scale <= MaxOutputSide &&
                s.height * s.scale <= MaxOutputSide,
            "stream: scale out of range");
    Require((s.width * s.scale) % 2 == 0 && (s.height * s.scale) % 2 == 0,
            "stream: an odd size for the video encoder");
    Require(IsRate(s.fps), "stream: bad rate");
    Require(!s.duration || (IsTime(*s.duration) && *s.duration > 0), "stream: bad duration");
    Require(s.bitrate >= LeastStreamBitrate && s.bitrate <= MostStreamBitrate,
            "stream: bit rate out of range: " + std::to_string(s.bitrate));
    Require(s.output.keyframe_interval >= 0.1 && s.output.keyframe_interval <= MostKeyframeInterval,
            "stream: key frame interval out of range");
    Require(std::find(std::begin(StreamSampleRates), std::end(StreamSampleRates), s.sample_rate) !=
                std::end(StreamSampleRates),
            "stream: sample rate not one of the list");
    Require(!s.output.reconnect_for ||
                (IsTime(*s.output.reconnect_for) && *s.output.reconnect_for > 0),
            "stream: bad --reconnect-for");
    Require(!s.look.Transparent(), "stream: a transparent background");
    // Parsing has to replace "-" by the list it read, so the marker must be gone by now.
    Require(s.playlist.inputs_from != "-", "stream: standard input's list left unread");
}

void WholeCommandLine(const std::vector<std::string>& words) {
    // All strings are in place before any pointer is taken; growing the vector afterwards could
    // move them and leave argv dangling.
    std::vector<std::string> storage{"lumora"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : storage) {
        argv.push_back(word.data());
    }
    // As in main, argv ends in a null pointer that the count leaves out.
    argv.push_back(nullptr);
    const CommandLine command = ParseCommandLine(static_cast<int>(storage.size()), argv.data());
    if (const auto* mistake = std::get_if<UsageMistake>(&command)) {
        Require(IsOneLine(mistake->message),
                "a complaint that is not one line: " + mistake->message);
    } else if (const auto* text = std::get_if<ShowText>(&command)) {
        Require(!text->text.empty(), "an empty help text");
    } else if (const auto* render = std::get_if<RenderOptions>(&command)) {
        CheckRender(*render);
    } else if (const auto* play = std::get_if<PlayOptions>(&command)) {
        CheckPlay(*play);
    } else if (const auto* stream = std::get_if<StreamOptions>(&command)) {
        CheckStream(*stream);
    }
}

} // namespace

} // namespace lumora::host

// A list read from standard input ('-', --inputs-from -) is read from nothing: an empty list.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "r", stdin) == nullptr) {
        lumora::host::Fail("cannot read standard input from /dev/null");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    const auto* text = reinterpret_cast<const char*>(data);
    size_t from = 0;
    // The test is <= so that empty text counts as a word: no bytes give one empty word, and the
    // four bytes a, NUL, b, NUL give "a", "b" and "", with from at 0, 2 and 4.
    while (from <= size && words.size() < lumora::host::MaxWords) {
        const auto* end =
            from < size ? static_cast<const char*>(std::memchr(text + from, '\0', size - from))
                        : nullptr;
        const size_t to = end != nullptr ? static_cast<size_t>(end - text) : size;
        words.emplace_back(text + from, to - from);
        // Without a further NUL, to equals size, so from becomes size + 1 and the loop ends.
        from = to + 1;
    }
    for (const std::string& word : words) {
        lumora::host::EveryParser(word);
    }
    lumora::host::WholeCommandLine(words);
    return 0;
}
