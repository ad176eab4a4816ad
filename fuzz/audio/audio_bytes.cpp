// Any bytes as a sound file: they are written into an anonymous in-memory file, opened by its
// path through the host's own audio source (FFmpeg's libraries, the read-ahead thread), and read
// frame by frame as a render reads them, 512 samples per channel at 30 frames a second, each
// window turned into a frame's sample record. Each input ends in samples for every frame or in
// one HostError with a one-line message; anything else (another exception, a crash, a hang, a
// sanitizer's report) stops the run.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "audio/audio_file.h"
#include "av/av_error.h"
#include "base/host_error.h"
#include "frame/sample_mapping.h"
#include "lumora/plugin.h"

namespace lumora::host {

namespace {

constexpr int64_t FramesPerSecond = 30;
constexpr int64_t MaxFrames = 64; // then the last frame, so an input takes milliseconds

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

bool IsOneLine(const std::string& message) {
    return !message.empty() && std::none_of(message.begin(), message.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

// The in-memory file that every input is written into, opened by its /proc path.
class MemoryFile {
  public:
    MemoryFile() : fd_(memfd_create("lumora-fuzz-audio", 0)) {
        if (fd_ < 0) {
            Fail("memfd_create failed");
        }
    }

    void Hold(const uint8_t* data, size_t size) const {
        if (ftruncate(fd_, 0) != 0) {
            Fail("ftruncate failed");
        }
        for (size_t done = 0; done < size;) {
            const ssize_t wrote = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (wrote <= 0) {
                Fail("pwrite failed");
            }
            done += static_cast<size_t>(wrote);
        }
    }

    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

// Reads the frame whose window starts at sample `first` into a record, as the renderer does.
void ReadFrame(AudioSource& audio, int64_t first, SampleMapping mapping) {
    std::array<float, RecordSamples> upper{};
    std::array<float, RecordSamples> lower{};
    audio.Read(first, upper, lower);
    HostSampleRecord record{};
    FillSampleRecord(record, upper, lower, mapping);
}

void ReadEveryFrame(const std::string& path, SampleMapping mapping) {
    const auto audio = OpenAudioFile(path);
    const int64_t rate = audio->SampleRate();
    const int64_t length = audio->Length();
    if (rate <= 0 || length <= 0) {
        Fail("opened with a rate of " + std::to_string(rate) + " and a length of " +
             std::to_string(length));
    }
    const auto frame_sample = [&](int64_t k) { return k * rate / FramesPerSecond; };
    int64_t k = 0;
    for (; k < MaxFrames && frame_sample(k) < length; ++k) {
        ReadFrame(*audio, frame_sample(k), mapping);
    }
    if (frame_sample(k) < length) {
        ReadFrame(*audio, std::max(length - RecordSamples, int64_t{0}), mapping);
    }
}

} // namespace

} // namespace lumora::host

// libavutil's cap on one allocation. A container's header can claim a chunk of gigabytes in a
// file of a few bytes; the demuxer then fails to allocate it and reports an error. The program's
// own cap is set up first, so that this smaller one, under the fuzzer's memory limit, holds.
extern "C" void av_max_alloc(size_t max);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumora::host::QuietAvLog();
    av_max_alloc(size_t{64} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumora::host;
    static const MemoryFile file;
    file.Hold(data, size);
    const SampleMapping mapping = size % 2 == 0 ? SampleMapping::Offset : SampleMapping::Signed;
    try {
        ReadEveryFrame(file.Path(), mapping);
    } catch (const HostError& e) {
        if (!IsOneLine(e.what())) {
            Fail(std::string("not one line: ") + e.what());
        }
    } catch (const std::exception& e) {
        Fail(std::string("not a HostError: ") + e.what());
    }
    return 0;
}
