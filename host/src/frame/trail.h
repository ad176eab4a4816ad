// What the host does to its buffer before each DrawFrame; the plug-in never clears it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lumora/plugin.h"

namespace lumora::host {

enum class Trail {
    Clear, // black before every frame: each picture shows only that frame's traces
    Keep,  // nothing: traces pile up and frames that draw nothing hold the last picture
    Fade,  // every pixel darkened to 3/4: the traces leave short fading trails
};

// What a pixel holds where nothing is drawn: black, or, for a picture laid over a background,
// EmptyPixel. The plug-in writes 0x00RRGGBB, so it can never write EmptyPixel; its top byte is
// then read as how clear a pixel is (0 opaque, 255 empty), and fade makes marks clearer at the
// rate it makes them darker, until a faded mark is EmptyPixel again. (A composed picture's
// OpaqueAlpha, compose/picture_file.h, has the same bits: there the top byte is alpha.)
inline constexpr LumoraPixel EmptyPixel = 0xFF000000U;

// Prepares the buffer for the next DrawFrame as the trail asks.
void ApplyTrail(Trail trail, std::span<LumoraPixel> buffer, LumoraPixel empty = 0);
// The same from the buffer of the frame before into another one of the same size (or the same
// one): the drawing can then hand the previous buffer on without copying it first.
void ApplyTrail(Trail trail, std::span<const LumoraPixel> previous, std::span<LumoraPixel> next,
                LumoraPixel empty = 0);

// The trail of one run of frames, kept by whatever draws them; every buffer of the run goes
// through it. Used in place, one buffer is prepared before each DrawFrame. Handed on, buffers go
// round between the drawing and the outputs: the drawing prepares each from the frame before,
// and a Clear buffer comes back black after its outputs have seen it (Changes, then Return, on
// the outputs' side; Prepare on the drawing side: the two sides touch separate state).
class FrameTrail {
  public:
    // find_changes: with Trail::Clear, find what each handed-on frame drew, so that outputs can
    // be told only what changed and just that erased; otherwise whole buffers are cleared.
    // empty: what the buffers hold where nothing is drawn (black, or EmptyPixel).
    explicit FrameTrail(Trail trail, bool find_changes = false, LumoraPixel empty = 0);

    Trail Kind() const { return trail_; }
    // Another trail from the next frame on (in place only).
    void Set(Trail trail) { trail_ = trail; }

    // In place: the one buffer, holding the frame before, made ready for the next DrawFrame.
    void Prepare(std::span<LumoraPixel> buffer) const { ApplyTrail(trail_, buffer, empty_); }
    // Handed on: next made ready from the frame before's buffer (empty for the first frame).
    void Prepare(std::span<const LumoraPixel> previous, std::span<LumoraPixel> next) const;

    // Handed on, the outputs' side, before they see the frame: true when Before() and Now() say
    // where the picture can differ from the frame before's (never for the first frame).
    bool FindChanges(std::span<const LumoraPixel> drawn);
    std::span<const uint32_t> Before() const { return before_; }
    std::span<const uint32_t> Now() const { return now_; }
    // After the outputs have seen the frame: a Clear buffer goes back black (empty).
    void Return(std::span<LumoraPixel> drawn);

  private:
    Trail trail_;
    bool sparse_;
    LumoraPixel empty_;
    bool first_ = true;
    std::vector<uint32_t> before_;
    std::vector<uint32_t> now_;
};

// The option's words: clear, keep, fade.
std::optional<Trail> TrailFromName(std::string_view name);
std::string_view TrailName(Trail trail);

} // namespace lumora::host
