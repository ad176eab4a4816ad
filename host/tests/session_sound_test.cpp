// The sound of a stream across a song that breaks: what the song played before the break is
// kept to its last sample, and the next song follows from there; where each title starts.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "av/audio_reader.h"
#include "av/av_handles.h"
#include "base/host_error.h"
#include "fixtures.h"
#include "stream/playlist.h"
#include "stream/session_sound.h"
#include "stream/stream_report.h"
#include "stream/stream_settings.h"
#include "wav_file.h"

namespace lumora::host {
namespace {

constexpr int Rate = 48000;

// A WAV whose header claims almost 4 GiB and whose last packet is cut short, as a file copied
// while it was being written: the reader refuses that packet.
void WriteDamagedWav(const std::filesystem::path& path, int64_t frames) {
    test::WriteByteWav(path, Rate, frames);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const char claimed[4] = {'\xF0', '\xFF', '\xFF', '\xFF'};
    for (const std::streamoff at : {std::streamoff{4}, std::streamoff{40}}) {
        file.seekp(at);
        file.write(claimed, sizeof claimed);
    }
}

// The samples per channel the reader gives before it refuses the file.
int64_t SamplesBeforeTheBreak(const std::filesystem::path& path) {
    AvAudioReader reader(path);
    AvFrame frame = NewAvFrame();
    int64_t samples = 0;
    int64_t first = 0;
    try {
        while (reader.Next(*frame, first)) {
            samples += frame->nb_samples;
            av_frame_unref(frame.get());
        }
    } catch (const HostError&) {
        return samples;
    }
    ADD_FAILURE() << path << " is not refused";
    return samples;
}

TEST(SessionSoundTest, ASongThatBreaksKeepsWhatItPlayedAndTheNextFollows) {
    test::TempFolder folder("session");
    const std::filesystem::path damaged = folder.Path() / "damaged.wav";
    const std::filesystem::path next = folder.Path() / "next.wav";
    // Not a whole number of the reader's blocks, so that the break falls inside one.
    WriteDamagedWav(damaged, Rate + 4321);
    test::WriteByteWav(next, Rate, Rate / 2);
    const int64_t played = SamplesBeforeTheBreak(damaged);
    ASSERT_GT(played, Rate / 2);

    PlaylistSettings options;
    options.inputs = {damaged.string(), next.string()};
    Playlist playlist(options);
    StreamReport report(StreamProgress::Json, {});
    SessionSound sound(playlist, InputContext{.sample_rate = Rate, .notice = {}, .ca_file = {}},
                       report);
    testing::internal::CaptureStderr();
    const int64_t end = sound.Fill(10 * Rate);
    const std::string told = testing::internal::GetCapturedStderr();

    EXPECT_EQ(end, played + Rate / 2);
    EXPECT_NE(told.find("\"event\":\"skipped\""), std::string::npos) << told;
    EXPECT_NE(told.find("damaged.wav"), std::string::npos) << told;
    const std::optional<SongMark> first = sound.TakeMark(0);
    ASSERT_TRUE(first);
    const std::optional<SongMark> second = sound.TakeMark(end);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->at, played);
    EXPECT_EQ(second->input, next.string());
}

// An input whose title changes at given samples, wherever they fall in the session's reads, as a
// station's does with the sound it sent the title beside.
class TitledInput final : public StreamInput {
  public:
    struct Change {
        int64_t at;
        std::string title;
    };
    TitledInput(int64_t length, std::vector<Change> changes)
        : length_(length), changes_(std::move(changes)) {}

    size_t Read(std::span<float> stereo) override {
        const auto n = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(stereo.size() / 2), length_ - read_));
        std::fill(stereo.begin(), stereo.end(), 0.25F);
        from_ = read_;
        read_ += static_cast<int64_t>(n);
        return n;
    }
    std::optional<InputTags> Tags() override {
        // The last change at or before the last sample read (the first one's as it opens).
        const Change* now = nullptr;
        for (const Change& change : changes_) {
            if (change.at < std::max<int64_t>(read_, 1)) {
                now = &change;
            }
        }
        if (now == nullptr || now == told_) {
            return std::nullopt;
        }
        told_ = now;
        return InputTags{now->title, ""};
    }
    size_t TagsFrom() const override {
        return told_ != nullptr ? static_cast<size_t>(std::max<int64_t>(0, told_->at - from_)) : 0;
    }

  private:
    int64_t length_;
    std::vector<Change> changes_;
    int64_t read_ = 0;
    int64_t from_ = 0;
    const Change* told_ = nullptr;
};

// A title that changes inside one of the session's reads, or on its first or last sample, is
// marked at its own sample, after a song that is not a whole number of reads.
TEST(SessionSoundTest, ATitleIsMarkedAtTheSampleItChangesAt) {
    PlaylistSettings options;
    options.inputs = {"first", "station"};
    Playlist playlist(options);
    StreamReport report(StreamProgress::Json, {});
    const int64_t first_length = 3001;
    SessionSound sound(
        playlist, InputContext{.sample_rate = Rate, .notice = {}, .ca_file = {}}, report, 0,
        [&](const std::string& name, const InputContext&) -> std::unique_ptr<StreamInput> {
            if (name == "first") {
                return std::make_unique<TitledInput>(
                    first_length, std::vector<TitledInput::Change>{{0, "First"}});
            }
            return std::make_unique<TitledInput>(
                20000, std::vector<TitledInput::Change>{
                           {0, "Station"}, {5000, "Second"}, {8192, "Third"}, {16383, "Fourth"}});
        });
    EXPECT_EQ(sound.Fill(30000), first_length + 20000);
    const struct {
        int64_t at;
        const char* title;
        bool new_song;
    } marks[] = {
        {0, "First", true},
        {first_length, "Station", true},
        {first_length + 5000, "Second", false},
        // On the first sample of one of the station's reads, and on the last of another.
        {first_length + 8192, "Third", false},
        {first_length + 16383, "Fourth", false},
    };
    for (const auto& mark : marks) {
        SCOPED_TRACE(mark.title);
        if (const std::optional<SongMark> early = sound.TakeMark(mark.at - 1)) {
            ADD_FAILURE() << early->tags.title << " marked at " << early->at << ", before "
                          << mark.at;
            continue;
        }
        const std::optional<SongMark> taken = sound.TakeMark(mark.at);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->at, mark.at);
        EXPECT_EQ(taken->tags.title, mark.title);
        EXPECT_EQ(taken->new_song, mark.new_song);
    }
}

} // namespace
} // namespace lumora::host
