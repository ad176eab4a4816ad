// The latency model: which samples a frame shows, from the times of the audio device's callbacks.
//
// Play-time counts the samples (per channel) that crossed between the player and the audio
// device since it opened, in the order they crossed. The device moves them in blocks of its
// buffer's size, one block per callback, and the callback records when it ran and which block
// it moved.
//
// Playback. The device holds one block while it plays the one before: the block handed over at
// callback n starts to be heard when the block of callback n-1 has been heard. So at time t,
// after callback n at time t_n, the sample being heard is
//
//     X(t) = first(n-1) + rate * (t - t_n),  at most first(n) + count(n)
//
// (the start of the block before the newest, advancing at the sample rate, never past what was
// handed over). The frame drawn at time t takes the 512 samples that start at X(t).
//
// Capture. The callback hands over a block just recorded, so the newest sample is the end of the
// newest block. The frame's window ends at X(t) = first(n) + rate * (t - t_n), at most the end of
// block n: one block behind what is recorded, sliding at the sample rate between callbacks.
//
// In both directions X never moves backwards, and before the first callback it is 0. What the
// model leaves out (the sound server's own buffering, the display's) is what --av-offset corrects.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace lumora::host {

enum class AudioDirection { Playback, Capture };

// One callback: its time in seconds on the steady clock and the block of play-time it moved.
struct AudioBlock {
    double time = 0;
    int64_t first = 0;
    int64_t count = 0;
};

// Not thread-safe: the device that owns it records from the audio thread and asks from the
// drawing thread under one lock.
class AudioClock {
  public:
    AudioClock(AudioDirection direction, int sample_rate);

    void Record(const AudioBlock& block);

    // X(t) as above, in play-time, for a frame: never below the last frame's.
    int64_t PositionAt(double t);

    // X(t) without moving the floor that the next frame's position keeps to.
    int64_t Peek(double t) const;

    // When X reaches (or reached) play-time x, by the blocks recorded so far.
    double TimeOf(int64_t x) const;

    // Play-time handed over so far (playback) or recorded so far (capture).
    int64_t Moved() const { return newest_.first + newest_.count; }

    // The position moves: playback has handed over two blocks, capture has one.
    bool Running() const { return blocks_ >= (direction_ == AudioDirection::Playback ? 2 : 1); }

    // Callbacks recorded so far.
    int64_t Blocks() const { return blocks_; }

    // For the record of a play: keeps every block recorded from now on, until taken.
    void KeepLog() { logging_ = true; }
    std::vector<AudioBlock> TakeLog() { return std::exchange(log_, {}); }

  private:
    double Anchor() const;

    AudioDirection direction_;
    double rate_;
    AudioBlock newest_;
    AudioBlock before_;
    int64_t blocks_ = 0;
    int64_t last_ = 0;
    bool logging_ = false;
    std::vector<AudioBlock> log_;
};

} // namespace lumora::host
