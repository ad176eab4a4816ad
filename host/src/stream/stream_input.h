// Where a stream's sound comes from, one input after another: a sound file, what the computer
// plays (--capture), an internet radio station. The session pulls each input's sound as stereo
// samples at the session's own rate and asks it, as it plays, for its title and artist; it never
// knows what kind of input it holds.
//
// A new kind of input plugs in here without touching the session:
//   1. a class derived from StreamInput (its own files in this folder), whose Read blocks until
//      it has the samples asked for or has ended, and whose Tags answers the title and artist
//      whenever they have changed;
//   2. an opener, `std::unique_ptr<StreamInput> OpenXInput(const std::string& name,
//      const InputContext& context)`, that throws HostError with one line when it cannot open;
//   3. its scheme added to the table in stream_input.cpp (the part of the name before "://").
// Names without a scheme are sound files; the command line hands every name over as written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "audio/drift_resampler.h"
#include "base/host_error.h"
#include "stream/stream_settings.h"

namespace lumora::host {

// What an input plays now; either may be empty.
struct InputTags {
    std::string title;
    std::string artist;
};

// A Read that broke after it wrote `written` samples per channel into stereo.
class InputBroken : public HostError {
  public:
    InputBroken(const std::string& what, size_t written) : HostError(what), written(written) {}
    size_t written;
};

class StreamInput {
  public:
    virtual ~StreamInput() = default;

    // Fills stereo with interleaved samples (left, right, left, ...) at the session's rate, from
    // where the last Read stopped; answers the samples per channel written. Fewer than asked
    // (0 included) means the input has ended after them. A live input that has nothing yet
    // blocks until it has, or gives silence while it waits (a radio station reconnecting).
    // Throws HostError when the input breaks (a damaged file, a device that went away); an
    // InputBroken when it had written samples of this call first, which are kept.
    virtual size_t Read(std::span<float> stereo) = 0;

    // The title and artist when they have changed since the last call (the first call answers
    // the input's first ones), else none. Called between Reads, from the same thread.
    virtual std::optional<InputTags> Tags() = 0;
    // Where in the last Read's samples the tags Tags has just answered took effect, in samples per
    // channel from its start: a station's title changes with the sound it came with, wherever that
    // falls in a Read. 0 for an input whose tags change only between Reads.
    virtual size_t TagsFrom() const { return 0; }

    // The file whose cover art --background cover shows; empty for an input without one.
    virtual std::string CoverFile() const { return {}; }

    // A live input whose clock is not the show's (a station, a capture device): the sound it
    // holds ahead of the show and the drift resampler's nudge, for the figures; none for a file.
    virtual std::optional<DriftState> Drift() const { return std::nullopt; }
};

// What befalls a live input's connection while it plays (a radio station that drops and comes
// back): one line, naming the input with any password masked.
struct InputNotice {
    enum class Kind {
        Lost,     // it stopped: silence while it is opened again
        Retrying, // an attempt to open it again failed
        Back      // it plays again
    };
    Kind kind;
    std::string line;
};

// What every input is opened for.
struct InputContext {
    int sample_rate = DefaultStreamSampleRate; // the session's rate: every input is resampled to it
    // Told each InputNotice, on whatever thread the input reads on; empty: the line goes to
    // stderr as a problem.
    std::function<void(const InputNotice&)> notice;
    // Certificates an https:// input's server must chain to; empty: the system's authorities.
    std::string ca_file;
};

// The input a name stands for: a sound file, CaptureInputName (stream/stream_settings.h) and the
// device it names, or a URL whose scheme the table in stream_input.cpp knows. Throws HostError
// with one line (naming the input, with any password in a URL masked) when it cannot be opened.
std::unique_ptr<StreamInput> OpenStreamInput(const std::string& name, const InputContext& context);

// What opens the input a name stands for: OpenStreamInput, but for inputs made in a test.
using InputOpener =
    std::function<std::unique_ptr<StreamInput>(const std::string& name, const InputContext&)>;

// The scheme of a name ("http" for "http://host/"); empty for a plain path.
std::string SchemeOf(const std::string& name);

} // namespace lumora::host
