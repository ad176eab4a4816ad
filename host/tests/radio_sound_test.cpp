// An internet radio station read live: a private Icecast station (scripts/radio-server.sh) with
// an MP3 mount fed by ffmpeg. The sound arrives at the rate asked for, the "now playing" title
// follows the station's, a station that drops gives silence and is opened again, and an address
// that does not answer fails at once with one line that shows no password.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/radio_sound.h"
#include "base/host_error.h"
#include "fixtures.h"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Rate = 48000; // the station sends 44.1 kHz: resampled
constexpr int Chunk = Rate / 50;
constexpr const char* FirstTitle = "Lumora Test - First Song"; // as the station starts

// The station, started once for the suite and stopped after it.
class RadioStation : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new test::TempFolder("radio");
        const std::string out = Script("start");
        const size_t at = out.find("RADIO_URL=");
        ASSERT_NE(at, std::string::npos) << out;
        url_ = out.substr(at + 10, out.find('\n', at) - at - 10);
    }
    static void TearDownTestSuite() {
        Script("stop");
        delete folder_;
        folder_ = nullptr;
    }

    // Each test starts from the station's first title, whatever the one before it set.
    void SetUp() override { Script("title", FirstTitle); }

    // radio-server.sh ACTION DIR [ARG], its output; a failure fails the test.
    static std::string Script(const std::string& action, const std::string& arg = "") {
        const fs::path dir = folder_->Path() / "station";
        int status = 0;
        std::vector<std::string> words{"bash",
                                       std::string(LUMORA_SOURCE_DIR) + "/scripts/radio-server.sh",
                                       action, dir.string()};
        if (!arg.empty()) {
            words.push_back(arg);
        }
        const std::string out = test::Command(words, {}, folder_->Path(), &status);
        EXPECT_EQ(status, 0) << "radio-server.sh " << action << ": " << out
                             << test::ReadFile(folder_->Path() / "command.err");
        return out;
    }

    // Reads in real time until done() holds or `seconds` pass; false when they pass.
    static bool ReadUntil(RadioSound& radio, double seconds, const std::function<bool()>& done,
                          double* peak = nullptr) {
        std::vector<float> upper(Chunk);
        std::vector<float> lower(Chunk);
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        auto next = Clock::now();
        while (Clock::now() < deadline) {
            radio.Read(upper, lower);
            if (peak != nullptr) {
                for (size_t i = 0; i < upper.size(); ++i) {
                    *peak = std::max({*peak, static_cast<double>(std::fabs(upper[i])),
                                      static_cast<double>(std::fabs(lower[i]))});
                }
            }
            if (done()) {
                return true;
            }
            next += std::chrono::milliseconds(1000 * Chunk / Rate);
            std::this_thread::sleep_until(next);
        }
        return false;
    }

    static test::TempFolder* folder_;
    static std::string url_;
};

test::TempFolder* RadioStation::folder_ = nullptr;
std::string RadioStation::url_;

// What a station said, as its lines came.
struct Events {
    std::mutex mutex;
    std::vector<RadioEvent> seen;
    std::function<void(const RadioEvent&)> Sink() {
        return [this](const RadioEvent& e) {
            const std::lock_guard lock(mutex);
            seen.push_back(e);
        };
    }
    bool Has(RadioEvent::Kind kind) {
        const std::lock_guard lock(mutex);
        return std::any_of(seen.begin(), seen.end(),
                           [kind](const RadioEvent& e) { return e.kind == kind; });
    }
    std::string Lines() {
        const std::lock_guard lock(mutex);
        std::string text;
        for (const RadioEvent& e : seen) {
            text += e.line + "\n";
        }
        return text;
    }
};

// Each of the station's formats plays; its title follows the station's; an address that does not
// answer fails at once, in one line, its password and query masked.
TEST_F(RadioStation, EveryFormatPlaysAndTheTitleFollows) {
    Events events;
    RadioSound radio(url_, Rate, events.Sink());
    EXPECT_EQ(radio.SampleRate(), Rate);
    EXPECT_EQ(radio.StationName(), "Lumora test radio");
    double peak = 0;
    EXPECT_TRUE(ReadUntil(
        radio, 10, [&] { return peak > 0.1 && radio.StreamTitle() == FirstTitle; }, &peak))
        << "peak " << peak << ", title " << radio.StreamTitle().value_or("(none)");

    // A title with a quote and a semicolon in it, set while it plays.
    const std::string second = "Second Artist - Don't; Stop";
    Script("title", second);
    EXPECT_TRUE(ReadUntil(radio, 15, [&] { return radio.StreamTitle() == second; }))
        << "title " << radio.StreamTitle().value_or("(none)");
    EXPECT_EQ(radio.Tally().reconnects, 0) << events.Lines();

    const std::string base = url_.substr(0, url_.rfind('.'));
    for (const char* format : {".mp3", ".aac", ".ogg"}) {
        SCOPED_TRACE(format);
        RadioSound each(base + format, Rate, [](const RadioEvent&) {});
        double loudest = 0;
        EXPECT_TRUE(ReadUntil(
            each, 10, [&] { return loudest > 0.1; }, &loudest))
            << "peak " << loudest;
    }

    const std::string port = url_.substr(0, url_.rfind('/'));
    struct Case {
        std::string url;
        std::string shown;
    };
    const Case cases[] = {
        // No such mount on the station.
        {port + "/nothing.mp3", "cannot open radio " + port + "/nothing.mp3: "},
        // A password and a token in the address are never shown.
        {"http://user:secret@" + port.substr(7) + "/nothing.mp3?token=key",
         "cannot open radio http://user:****@" + port.substr(7) + "/nothing.mp3?token=****: "},
        // Nobody listening on the port (port 1 on loopback).
        {"http://127.0.0.1:1/radio.mp3", "cannot open radio http://127.0.0.1:1/radio.mp3: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            RadioSound failed(c.url, Rate, [](const RadioEvent&) {});
            ADD_FAILURE() << "opened";
        } catch (const HostError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(c.shown, 0), 0U) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
            EXPECT_EQ(what.find("secret"), std::string::npos) << what;
            EXPECT_EQ(what.find("=key"), std::string::npos) << what;
        }
    }
}

// A new title shows with the sound that came after it, not when it arrives: all the sound held
// when the station was given it (a server's burst at connect keeps seconds of it ahead of a
// reader that keeps real time) plays first, and the title's first sample falls in the read that
// shows it.
TEST_F(RadioStation, ATitleShowsWithTheSoundAfterIt) {
    Events events;
    RadioSound radio(url_, Rate, events.Sink());
    std::vector<float> upper(Chunk);
    std::vector<float> lower(Chunk);
    int64_t read = 0; // samples read, from the first read on
    auto next = Clock::now();
    // Reads in real time until done() holds after a read or `seconds` pass.
    const auto read_until = [&](double seconds, const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            radio.Read(upper, lower);
            read += Chunk;
            if (done()) {
                return true;
            }
            next += std::chrono::milliseconds(1000 * Chunk / Rate);
            std::this_thread::sleep_until(next);
        }
        return false;
    };
    read_until(1, [] { return false; });
    // Seconds more held ahead than a title takes to arrive (a metadata interval or so): the
    // reader waits while the station sends on, then keeps real time again.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    next = Clock::now();

    const std::string later = "Later Artist - Third Song";
    Script("title", later);
    const int64_t held = radio.Tally().held;
    const int64_t set_at = read;
    ASSERT_GT(held, 3 * Rate) << "too little sound held ahead to tell the title's time";
    ASSERT_TRUE(read_until(15, [&] { return radio.StreamTitle() == later; })) << events.Lines();
    EXPECT_EQ(radio.Tally().silent, 0) << events.Lines();
    EXPECT_GE(read - set_at, held) << "the title showed " << (held - (read - set_at)) * 1000 / Rate
                                   << " ms before the sound held when it was set had played";
    EXPECT_GE(radio.StreamTitleFrom(), read - Chunk);
    EXPECT_LT(radio.StreamTitleFrom(), read);
}

TEST_F(RadioStation, DroppedStationGivesSilenceAndComesBack) {
    Events events;
    RadioSound radio(url_, Rate, events.Sink());
    double peak = 0;
    ASSERT_TRUE(ReadUntil(
        radio, 10, [&] { return peak > 0.1; }, &peak));

    Script("drop");
    ASSERT_TRUE(ReadUntil(radio, 15, [&] { return events.Has(RadioEvent::Kind::Dropped); }));
    // What was buffered plays out, then silence: the reader is never kept waiting.
    std::vector<float> upper(Rate * 8);
    std::vector<float> lower(Rate * 8);
    radio.Read(upper, lower);
    EXPECT_TRUE(std::all_of(upper.end() - Rate, upper.end(), [](float s) { return s == 0; }));
    EXPECT_GT(radio.Tally().silent, 0);

    Script("feed");
    ASSERT_TRUE(ReadUntil(radio, 30, [&] { return events.Has(RadioEvent::Kind::Reconnected); }))
        << events.Lines();
    peak = 0;
    EXPECT_TRUE(ReadUntil(
        radio, 10, [&] { return peak > 0.1; }, &peak))
        << events.Lines();
    EXPECT_EQ(radio.Tally().reconnects, 1);
    const std::string lines = events.Lines();
    EXPECT_NE(lines.find("radio " + url_ + ": "), std::string::npos) << lines;
    EXPECT_NE(lines.find("playing again"), std::string::npos) << lines;
}

// `lumora stream` of the station: its sound drawn and encoded live, the title following the
// station's "now playing" (the station's name before its first title arrives).
TEST_F(RadioStation, StationDrawnAndStreamed) {
    const fs::path out = folder_->Path() / "radio.ts";
    test::Process show({LUMORA_PROGRAM, "stream", url_, "-o", out.string(), "--duration", "4",
                        "--size", "320x240", "--fps", "30", "--title", "auto", "--artist", "auto",
                        "--progress", "json", "-y"},
                       {}, folder_->Path(), "stream");
    const test::Finished run = show.Finish(60);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(R"("event":"song")"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(R"("artist":"Lumora Test","event":"title")"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(R"("title":"First Song")"), std::string::npos) << run.err;
    const std::string streams =
        test::Command({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,duration",
                       "-of", "csv=p=0", out.string()},
                      {}, folder_->Path());
    // Four seconds of sound; of pictures too, but for the first frames, which may be dropped
    // while the station is being opened.
    const struct {
        const char* codec;
        double least;
    } lengths[] = {{"aac,", 3.96}, {"h264,", 3.5}};
    for (const auto& length : lengths) {
        const size_t at = streams.find(length.codec);
        ASSERT_NE(at, std::string::npos) << streams;
        const double seconds = std::stod(streams.substr(at + std::string(length.codec).size()));
        EXPECT_GE(seconds, length.least) << streams;
        EXPECT_LE(seconds, 4.04) << streams;
    }
    // The sound is the station's tone, not silence.
    const std::string volume =
        test::Command({"ffmpeg", "-nostdin", "-v", "info", "-i", out.string(), "-af",
                       "volumedetect", "-f", "null", "-"},
                      {}, folder_->Path());
    const std::string log = test::ReadFile(folder_->Path() / "command.err");
    const size_t at = log.find("max_volume: ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_GT(std::stod(log.substr(at + 12)), -20.0) << log.substr(at, 40);
}

// With --progress json the station's drop and return are events like the others: no line about
// the station is plain text (the program's last word, on how it ended, is).
TEST_F(RadioStation, StationDropToldInJson) {
    const fs::path err = folder_->Path() / "dropped.err";
    test::Process show({LUMORA_PROGRAM, "stream", url_, "-o",
                        (folder_->Path() / "dropped.ts").string(), "--duration", "60", "--size",
                        "160x120", "--fps", "30", "--preset", "ultrafast", "--progress", "json",
                        "-y"},
                       {}, folder_->Path(), "dropped");
    // Polls what it wrote until `text` shows, at most `seconds`.
    const auto said = [&](const std::string& text, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline && show.Running()) {
            if (test::ReadFile(err).find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    ASSERT_TRUE(said(R"("event":"song")", 20)) << test::ReadFile(err);
    Script("drop");
    const bool lost = said(R"("event":"input_lost")", 15);
    Script("feed");
    ASSERT_TRUE(lost) << test::ReadFile(err);
    ASSERT_TRUE(said(R"("event":"input_back")", 30)) << test::ReadFile(err);
    show.Signal(SIGINT);
    const test::Finished run = show.Finish(20);
    EXPECT_EQ(run.status, 130) << run.err;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("{")) {
            EXPECT_EQ(line.find(url_), std::string::npos) << line;
        }
    }
    EXPECT_NE(run.err.find(R"("input":")" + url_ + R"(")"), std::string::npos) << run.err;
}

} // namespace
} // namespace lumora::host
