// What the host does to its buffer before each DrawFrame; the plug-in never clears it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "frame/frame_marks.h"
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

// The trail of one run of frames, kept by whatever draws them (render, play, the GStreamer
// element); every buffer of the run goes through it. With Trail::Clear a buffer goes back to
// empty by rewriting only what its frame drew: the marks that the frame's record places
// (frame/frame_marks.h) when the drawing says which record it was; else, handed on, the pixels
// a scan finds not empty (frame/drawn_pixels.h), and in place the whole buffer. Unless it is
// told not to be sparse: then whole buffers are cleared.
//
// Used in place, one buffer is prepared before each DrawFrame and told what was drawn after it.
// Handed on, buffers go round between the drawing and the outputs: the drawing prepares each
// from the frame before, and a Clear buffer comes back empty after its outputs have seen it
// (FindChanges, then Return, on the outputs' side; Prepare on the drawing side: the two sides
// touch separate state).
class FrameTrail {
  public:
    // empty: what the buffers hold where nothing is drawn (black, or EmptyPixel).
    explicit FrameTrail(Trail trail, LumoraPixel empty = 0, bool sparse = true);

    Trail Kind() const { return trail_; }
    // Another trail from the next frame on (in place only).
    void Set(Trail trail);

    // In place: the one buffer, holding the frame before, made ready for the next DrawFrame.
    void Prepare(std::span<LumoraPixel> buffer);
    // In place: the buffer has just been drawn by one DrawFrame with these marks (nullptr: by
    // anything else).
    void Drawn(const FrameMarks* marks);
    // In place: the buffer is empty all over (new, or cleared by its owner).
    void Restart();
    // In place, with Trail::Clear: the marks of the frame the buffer holds on empty, or nullptr
    // when they are not known.
    const FrameMarks* Marks() const { return state_ == State::Marks ? &marks_ : nullptr; }

    // Handed on: next made ready from the frame before's buffer (empty for the first frame).
    void Prepare(std::span<const LumoraPixel> previous, std::span<LumoraPixel> next) const;

    // Handed on, the outputs' side, before they see the frame (drawn by one DrawFrame with marks,
    // or by anything else when it is nullptr): true when Before() and Now() list where the
    // picture can differ from the frame before's (never for the first frame, nor unless sparse
    // with Trail::Clear). Places as base/pixel_place.h makes them.
    // width: the picture's, whose rows are BufferPitch(width) pixels.
    bool FindChanges(std::span<const LumoraPixel> drawn, int32_t width, const FrameMarks* marks);
    std::span<const uint32_t> Before() const { return before_; }
    std::span<const uint32_t> Now() const { return now_; }
    // After the outputs have seen the frame: a Clear buffer goes back empty. Called for every
    // frame, with the marks FindChanges was given, whether that was called or not.
    void Return(std::span<LumoraPixel> drawn, const FrameMarks* marks);

  private:
    // What the one buffer holds, in place: empty all over, one frame drawn on empty whose marks
    // are known, or anything.
    enum class State { Empty, Marks, Unknown };

    Trail trail_;
    LumoraPixel empty_;
    bool sparse_;
    State state_ = State::Empty;
    FrameMarks marks_;
    bool first_ = true;
    std::vector<uint32_t> before_;
    std::vector<uint32_t> now_;
    size_t scanned_pitch_ = 0; // now_ was found by a scan of rows of this many pixels
};

// The option's words: clear, keep, fade.
std::optional<Trail> TrailFromName(std::string_view name);
std::string_view TrailName(Trail trail);

} // namespace lumora::host
