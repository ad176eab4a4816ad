#include "stream/radio_input.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/radio_sound.h"
#include "av/icy_title.h"
#include "base/report.h"

namespace lumora::host {

namespace {

InputNotice::Kind NoticeKind(RadioEvent::Kind kind) {
    switch (kind) {
    case RadioEvent::Kind::Dropped:
        return InputNotice::Kind::Lost;
    case RadioEvent::Kind::Retrying:
        return InputNotice::Kind::Retrying;
    case RadioEvent::Kind::Reconnected:
        break;
    }
    return InputNotice::Kind::Back;
}

// A station's sound, which never ends, and what it says is playing: the artist and title of its
// StreamTitle ("Artist - Title"), or the station's name while it names no song. What happens to
// the connection is told as the context's notices.
class RadioInput final : public StreamInput {
  public:
    RadioInput(const std::string& url, const InputContext& context)
        : sound_(
              url, context.sample_rate,
              [notice = context.notice](const RadioEvent& event) {
                  if (!notice) {
                      PrintProblem(event.line);
                      return;
                  }
                  notice({NoticeKind(event.kind), event.line});
              },
              context.ca_file) {}

    size_t Read(std::span<float> stereo) override {
        const size_t wanted = stereo.size() / 2;
        upper_.resize(wanted);
        lower_.resize(wanted);
        read_from_ = read_;
        sound_.Read(upper_, lower_);
        read_ += static_cast<int64_t>(wanted);
        for (size_t i = 0; i < wanted; ++i) {
            stereo[2 * i] = upper_[i];
            stereo[2 * i + 1] = lower_[i];
        }
        return wanted;
    }

    std::optional<InputTags> Tags() override {
        const std::optional<std::string> stream_title = sound_.StreamTitle();
        InputTags now;
        if (stream_title.has_value() && !stream_title->empty()) {
            const NowPlaying playing = SplitStreamTitle(*stream_title);
            now = {playing.title, playing.artist};
        } else {
            now = {sound_.StationName(), {}};
        }
        if (told_ && now.title == told_->title && now.artist == told_->artist) {
            return std::nullopt;
        }
        told_ = now;
        return now;
    }

    std::optional<DriftState> Drift() const override { return sound_.Tally().drift; }

    size_t TagsFrom() const override {
        return static_cast<size_t>(std::max<int64_t>(0, sound_.StreamTitleFrom() - read_from_));
    }

  private:
    RadioSound sound_;
    std::vector<float> upper_;
    std::vector<float> lower_;
    std::optional<InputTags> told_; // the tags last answered
    int64_t read_ = 0;              // samples per channel read so far
    int64_t read_from_ = 0;         // where the last Read started
};

} // namespace

std::unique_ptr<StreamInput> OpenRadioInput(const std::string& url, const InputContext& context) {
    return std::make_unique<RadioInput>(url, context);
}

} // namespace lumora::host
