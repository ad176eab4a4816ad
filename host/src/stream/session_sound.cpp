/*
 * Joins the sound of successive inputs into one interleaved buffer whose front is sample first_ of
 * the session. Fill drives it: it opens the next input when none is held, reads a block, queues
 * marks for changed tags and appends the block. Read and Interleaved copy out of the buffer
 * without consuming it; only Forget shortens it, so Fill must come before them and Forget after.
 * Marks wait in a queue of their own until TakeMark.
 */
#include "stream/session_sound.h"

#include <algorithm>
#include <utility>

#include "base/host_error.h"
#include "base/interrupt.h"

namespace lumora::host {

namespace {

// Samples per channel asked of an input at a time, so Fill can end past its goal: from an empty
// buffer at 0, Fill(5000) reads two full blocks and answers 8192.
constexpr size_t BlockSamples = 4096;

} // namespace

SessionSound::SessionSound(Playlist& playlist, const InputContext& context, StreamReport& report,
                           int64_t start, InputOpener open)
    : playlist_(playlist), context_(context), report_(report), open_(std::move(open)),
      first_(start), block_(2 * BlockSamples) {}

int64_t SessionSound::Fill(int64_t until) {
    for (;;) {
        const int64_t end = first_ + static_cast<int64_t>(kept_.size() / 2);
        if (end >= until || ended_) {
            return end;
        }
        if (!input_ && !OpenNext()) {
            ended_ = true;
            continue;
        }
        size_t got = 0;
        try {
            got = input_->Read(block_);
            // Must run before Keep, since a mark's place is counted from the end of kept_ as it
            // was before this block.
            NoteTags(got);
        } catch (const Interrupted&) {
            throw;
        } catch (const InputBroken& e) {
            // Caught ahead of HostError, its base class, or the samples written before the break
            // would be lost.
            Keep(e.written);
            report_.Skipped(input_name_, e.what());
            input_.reset();
            continue;
        } catch (const HostError& e) {
            report_.Skipped(input_name_, e.what());
            input_.reset();
            continue;
        }
        Keep(got);
        if (got < BlockSamples) {
            input_.reset();
        }
    }
}

void SessionSound::Keep(size_t got) {
    kept_.insert(kept_.end(), block_.begin(), block_.begin() + static_cast<ptrdiff_t>(2 * got));
    if (got > 0) {
        failed_in_a_row_ = 0;
    }
}

bool SessionSound::OpenNext() {
    for (;;) {
        ThrowIfInterrupted();
        const std::optional<std::string> name = playlist_.Next();
        if (std::optional<std::string> trouble = playlist_.TakeTrouble()) {
            report_.Skipped(playlist_.ListFile(), *trouble);
        }
        if (!name) {
            return false;
        }
        // Each opening counts as a failure until Keep gets sound, so inputs that open but give
        // nothing count too. With passes of 3, four silent openings are let through and the fifth
        // name throws; an unlooped list runs out first.
        if (failed_in_a_row_ > playlist_.PassSize()) {
            throw HostError("no input of the list could be played");
        }
        ++failed_in_a_row_;
        InputContext context = context_;
        // The name is captured by copy because the notice can be called, perhaps on another
        // thread, long after this function has returned.
        context.notice = [&report = report_, input = *name](const InputNotice& notice) {
            report.InputChanged(input, notice);
        };
        try {
            input_ = open_(*name, context);
        } catch (const Interrupted&) {
            throw;
        } catch (const HostError& e) {
            report_.Skipped(*name, e.what());
            continue;
        }
        input_name_ = *name;
        SongMark mark;
        mark.at = first_ + static_cast<int64_t>(kept_.size() / 2);
        mark.input = *name;
        mark.cover = input_->CoverFile();
        if (std::optional<InputTags> tags = input_->Tags()) {
            mark.tags = *tags;
        }
        marks_.push_back(mark);
        return true;
    }
}

void SessionSound::NoteTags(size_t got) {
    if (std::optional<InputTags> tags = input_->Tags()) {
        SongMark mark;
        // With the buffer ending at 10000 and tags from sample 1500 of the block, the mark falls
        // at 11500; min keeps it within the block.
        mark.at = first_ + static_cast<int64_t>(kept_.size() / 2) +
                  static_cast<int64_t>(std::min(input_->TagsFrom(), got));
        mark.input = input_name_;
        mark.tags = *tags;
        mark.cover = input_->CoverFile();
        mark.new_song = false;
        marks_.push_back(mark);
    }
}

void SessionSound::Read(int64_t first, std::span<float> left, std::span<float> right) const {
    const int64_t end = first_ + static_cast<int64_t>(kept_.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) {
        const int64_t at = first + static_cast<int64_t>(i);
        if (at < first_ || at >= end) {
            left[i] = 0;
            right[i] = 0;
        } else {
            const auto k = static_cast<size_t>(2 * (at - first_));
            left[i] = kept_[k];
            right[i] = kept_[k + 1];
        }
    }
}

void SessionSound::Interleaved(int64_t from, int64_t to, std::vector<float>& stereo) const {
    stereo.resize(static_cast<size_t>(2 * (to - from)));
    const int64_t end = first_ + static_cast<int64_t>(kept_.size() / 2);
    for (int64_t at = from; at < to; ++at) {
        const auto i = static_cast<size_t>(2 * (at - from));
        if (at < first_ || at >= end) {
            stereo[i] = 0;
            stereo[i + 1] = 0;
        } else {
            const auto k = static_cast<size_t>(2 * (at - first_));
            stereo[i] = kept_[k];
            stereo[i + 1] = kept_[k + 1];
        }
    }
}

void SessionSound::Forget(int64_t before) {
    // The clamp stops first_ at the end of what is kept, so the next block still follows on
    // without a gap. With first_ 1000 and 500 samples kept, Forget(1200) erases 400 floats.
    const int64_t drop =
        std::clamp<int64_t>(before - first_, 0, static_cast<int64_t>(kept_.size() / 2));
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<ptrdiff_t>(2 * drop));
    first_ += drop;
}

std::optional<SongMark> SessionSound::TakeMark(int64_t upto) {
    // Marks are queued in clock order, so looking at the front is enough; each call takes one at
    // most.
    if (marks_.empty() || marks_.front().at > upto) {
        return std::nullopt;
    }
    SongMark mark = std::move(marks_.front());
    marks_.pop_front();
    return mark;
}

} // namespace lumora::host
