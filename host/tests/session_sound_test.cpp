// The sound of a stream across a song that breaks: what the song played before the break is
// kept to its last sample, and the next song follows from there.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "av/audio_reader.h"
#include "av/av_handles.h"
#include "base/host_error.h"
#include "cli/stream_options.h"
#include "fixtures.h"
#include "stream/playlist.h"
#include "stream/session_sound.h"
#include "stream/stream_report.h"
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

    StreamOptions options;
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

} // namespace
} // namespace lumora::host
