// The module through its boundary: the fuzzer's bytes become a host's calls, in any order and any
// number of times, through the descriptor that QueryModule answers. Every DrawFrame gets exactly
// the memory it may touch (lent_memory.h), and after every call the show must agree with what the
// calls made it (show_model.h) and the calling thread's floating-point mode must be the one the
// call leaves.
//
// Input: a sequence of one-byte operations, each followed by its own bytes.
//   op % 16 = 0 QueryModule; 1 ResetShow; 2, 3, 4, 7 DrawFrame; 5 DrawFrame of a picture's size,
//   6 the same repeated (Repeats); 8 ToggleMode; 9..12 IdleHookA..D; 13 samples (below); 14 a new
//   floating-point mode of the host; 15 DrawFrame repeated (Repeats).
// A frame: Width, Pitch, Height (input_bytes.h), then one byte choosing what is lent:
//   bits 0-1 the buffer (1: none), bits 2-3 the record (1: none), bit 4 the one-pixel shift.
// A picture's frame always draws: one byte each for Width (1..766) and Height (5..260), and one
//   whose bits 0-1 add 0..3 to Width for Pitch and whose bit 4 is the one-pixel shift.
// Samples, by op / 16: 0 both arrays anew (NewSamples); otherwise an edit of one array, the lower
//   where op / 16 is odd: below 8 one entry (its position, then its value), from 8 on a run (its
//   first position, its length less one, then the value; it stops at entry 255).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "floating_point_mode.h"
#include "input_bytes.h"
#include "lent_memory.h"
#include "lumora/plugin.h"
#include "random_source.h"
#include "show_model.h"
#include "show_state.h"

namespace lumora::fuzz {

namespace {

// Modes a host may run under. A host's thread starts each input in the show's own mode, as it is
// once any ResetShow has run on it; the others: x87 at 64 and 53 and 24 bits, rounding toward
// zero, exceptions unmasked; SSE flush to zero, rounding toward zero, exceptions unmasked.
constexpr uint16_t HostX87Modes[] = {0x133F, 0x037F, 0x027F, 0x007F, 0x0F7F, 0x1332};
constexpr uint32_t HostSseModes[] = {0x1F80, 0x9FC0, 0x7F80, 0x1900};
// What makes a mode: the x87's exception masks, precision and rounding (its other bits are
// reserved; bit 6 reads as 1 whatever was written), and everything of the SSE register but its
// status flags.
constexpr uint16_t X87ModeBits = 0x0F3F;
constexpr uint32_t SseStatusFlags = 0x3F;

// What one input may do, so that none takes long: frames (enough to go once round the cycling
// loop and on into its next one), and columns drawn (the frames past that draw none).
constexpr int64_t FrameBudget = 1024;
constexpr int64_t ColumnBudget = 1 << 15;

bool SameMode(FloatingPointMode a, FloatingPointMode b) {
    return (a.X87Control & X87ModeBits) == (b.X87Control & X87ModeBits) &&
           (a.SseControl & ~SseStatusFlags) == (b.SseControl & ~SseStatusFlags);
}

void ClearX87Exceptions() {
    __asm__ volatile("fnclex");
}

// A frame within the drawing limits writes pixels; any other frame touches neither the buffer nor
// the record: no column (Width <= 0), a missing buffer or record, Height x Pitch past 2^31 - 1,
// or rows too few for the marks' reach (Height >= 3, and Height >= 5 where Pitch = Width, since
// the last column then wraps into the next two rows).
bool WithinLimits(int32_t width, int32_t height, int32_t pitch, bool pixels, bool record) {
    if (width <= 0 || !pixels || !record) {
        return false;
    }
    if (int64_t{height} * pitch > Int32Max) {
        return false;
    }
    return (pitch > width && height >= 3) || (pitch == width && height >= 5);
}

// Mostly a few frames; one pick in 32 leaps 100 to 800 frames ahead, as far as any segment of
// either programme lies. Inputs stay short on average and still reach every segment.
int64_t Repeats(uint8_t pick) {
    return pick < 0xF8 ? 1 + pick % 8 : 100 * (pick - 0xF7);
}

struct Lent {
    LumoraPixel* Pixels;
    const HostSampleRecord* Record;
};

// What lives as long as the fuzzer: the descriptor, the lent memory, the mode the fuzzer's own
// thread runs in between inputs, and whether an input has seeded or drawn from the random source
// since it was last put back to its unseeded state.
struct Session {
    const PluginDescriptor* Descriptor = QueryModule();
    LentPixels Pixels;
    LentRecord Record;
    FloatingPointMode Mode = ReadFloatingPointMode();
    bool RandomSourceUsed = true;
};

class Host {
  public:
    explicit Host(Session& session)
        : session_(session), descriptor_(session.Descriptor), pixels_(session.Pixels),
          record_(session.Record), mode_(ShowFloatingPointMode) {}

    // As a freshly loaded module: the show zero-filled and the random source never seeded. A frame
    // with no columns through the gradient also drops the columns it keeps from earlier inputs.
    // The samples start at 0.
    void Load() {
        std::memset(&TheShow, 0, sizeof TheShow);
        descriptor_->DrawFrame(nullptr, 0, 0, 0, nullptr);
        std::memset(&TheShow, 0, sizeof TheShow);
        if (session_.RandomSourceUsed) {
            SeedRandomSource(std::mt19937_64::default_seed);
            session_.RandomSourceUsed = false;
        }
        for (int trace = 0; trace < 2; ++trace) {
            std::memset(record_.Samples(trace), 0, 256);
        }
        UseMode(mode_);
    }

    void Call(InputBytes& in) {
        const uint8_t raw = in.Byte();
        const uint8_t op = raw % 16;
        switch (op) {
        case 0:
            QueryModuleAgain();
            break;
        case 1:
            ResetShow();
            break;
        case 8:
            ToggleMode();
            break;
        case 9:
        case 10:
        case 11:
        case 12:
            IdleHook(op - 9);
            break;
        case 5:
            DrawPictureFrames(in, 1);
            break;
        case 6:
            DrawPictureFrames(in, Repeats(in.Byte()));
            break;
        case 13:
            if (raw < 16) {
                NewSamples(in);
            } else {
                EditSamples(in, raw >> 4);
            }
            break;
        case 14:
            UseMode({HostX87Modes[in.Byte() % 6], HostSseModes[in.Byte() % 4]});
            break;
        case 15:
            DrawFrames(in, Repeats(in.Byte()));
            break;
        default:
            DrawFrames(in, 1);
            break;
        }
    }

  private:
    void UseMode(FloatingPointMode mode) {
        mode_ = mode;
        ClearX87Exceptions();
        WriteFloatingPointMode(mode);
    }

    void CheckMode(const char* call) const {
        if (!SameMode(ReadFloatingPointMode(), mode_)) {
            Fail(call, "the calling thread's floating-point mode was not given back");
        }
    }

    void QueryModuleAgain() {
        before_ = TheShow;
        const PluginDescriptor* again = QueryModule();
        if (again != descriptor_ || again->LeadWord != 1 || again->FlagWord != 7 ||
            std::strcmp(again->DisplayName, "Lumora visual plugin by KQ-TX") != 0) {
            Fail("QueryModule", "another descriptor");
        }
        CheckUnchanged("QueryModule");
    }

    void ResetShow() {
        descriptor_->ResetShow();
        ModelResetShow(model_);
        session_.RandomSourceUsed = true;
        mode_ = ShowFloatingPointMode;
        CheckMode("ResetShow");
        CheckShow(model_, TheShow, "ResetShow");
    }

    void ToggleMode() {
        const bool answer = descriptor_->ToggleMode();
        ModelToggleMode(model_);
        if (!answer) {
            Fail("ToggleMode", "answered false");
        }
        CheckMode("ToggleMode");
        CheckShow(model_, TheShow, "ToggleMode");
    }

    void IdleHook(int which) {
        static constexpr const char* Names[] = {"IdleHookA", "IdleHookB", "IdleHookC", "IdleHookD"};
        const LumoraIdleHookFn hooks[] = {descriptor_->IdleHookA, descriptor_->IdleHookB,
                                          descriptor_->IdleHookC, descriptor_->IdleHookD};
        before_ = TheShow;
        if (!hooks[which]()) {
            Fail(Names[which], "answered false");
        }
        CheckUnchanged(Names[which]);
    }

    // Compared as bytes: a NaN channel would fail an equality of values.
    void CheckUnchanged(const char* call) {
        if (std::memcmp(&before_, &TheShow, sizeof TheShow) != 0) {
            Fail(call, "changed the show");
        }
        CheckMode(call);
        before_ = TheShow;
    }

    // Each array: all 0, all 255, a ramp, or 16 bytes of the input repeated.
    void NewSamples(InputBytes& in) {
        for (int trace = 0; trace < 2; ++trace) {
            uint8_t* samples = record_.Samples(trace);
            const uint8_t pick = in.Byte();
            uint8_t pattern[16];
            for (uint8_t& byte : pattern) {
                byte = pick % 4 == 3 ? in.Byte() : 0;
            }
            for (int i = 0; i < 256; ++i) {
                switch (pick % 4) {
                case 0:
                    samples[i] = 0;
                    break;
                case 1:
                    samples[i] = 255;
                    break;
                case 2:
                    samples[i] = static_cast<uint8_t>(i * (pick >> 2));
                    break;
                default:
                    samples[i] = pattern[i % 16];
                    break;
                }
            }
        }
    }

    // Entries written where the input says, so that a sample at one column can be chosen: one
    // entry, or a run of one value.
    void EditSamples(InputBytes& in, int edit) {
        uint8_t* samples = record_.Samples(edit & 1);
        const int position = in.Byte();
        const int last = edit < 8 ? position : std::min(255, position + in.Byte());
        const uint8_t value = in.Byte();
        for (int i = position; i <= last; ++i) {
            samples[i] = value;
        }
    }

    // Frames as wide as a picture's and always within the limits, so that the columns past the
    // first 61, and their samples, are drawn often.
    void DrawPictureFrames(InputBytes& in, int64_t count) {
        const int32_t width = 1 + 3 * int32_t{in.Byte()};
        const int32_t height = 5 + int32_t{in.Byte()};
        const uint8_t pick = in.Byte();
        const int32_t pitch = width + pick % 4;
        count = std::min(count, FrameBudget - frames_);
        frames_ += count;
        const int64_t drawn = std::min(count, (ColumnBudget - columns_) / width);
        if (drawn > 0) {
            const Lent lent{pixels_.Lend(width, height, pitch, (pick & 0x10) != 0),
                            record_.Readable()};
            columns_ += drawn * width;
            DrawFrames(lent, width, height, pitch, drawn);
            pixels_.TakeBack();
            count -= drawn;
        }
        DrawFrames(Lent{nullptr, nullptr}, 0, 0, 0, count);
    }

    // Frames are made while the input's frame budget lasts. Those within the limits draw while its
    // column budget lasts, if their pixels fit the lent block; the others are still made, as
    // frames without columns.
    void DrawFrames(InputBytes& in, int64_t count) {
        count = std::min(count, FrameBudget - frames_);
        frames_ += count;
        const int32_t width = Width(in);
        const int32_t pitch = Pitch(in, width);
        const int32_t height = Height(in, pitch);
        const uint8_t lend = in.Byte();
        const bool pixels = (lend & 3) != 1;
        const bool record = (lend >> 2 & 3) != 1;
        if (!WithinLimits(width, height, pitch, pixels, record)) {
            const Lent untouchable{pixels ? pixels_.Untouchable() : nullptr,
                                   record ? record_.Unreadable() : nullptr};
            DrawFrames(untouchable, width, height, pitch, count);
            return;
        }
        const int64_t drawn = std::min(count, (ColumnBudget - columns_) / width);
        const Lent lent{drawn > 0 ? pixels_.Lend(width, height, pitch, (lend & 0x10) != 0)
                                  : nullptr,
                        record_.Readable()};
        if (lent.Pixels != nullptr) {
            columns_ += drawn * width;
            DrawFrames(lent, width, height, pitch, drawn);
            pixels_.TakeBack();
            count -= drawn;
        }
        DrawFrames(Lent{nullptr, nullptr}, 0, 0, 0, count);
    }

    void DrawFrames(const Lent& lent, int32_t width, int32_t height, int32_t pitch, int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            DrawFrame(lent, width, height, pitch);
        }
    }

    void DrawFrame(const Lent& lent, int32_t width, int32_t height, int32_t pitch) {
        const bool answer = descriptor_->DrawFrame(lent.Pixels, width, height, pitch, lent.Record);
        ModelDrawFrame(model_);
        session_.RandomSourceUsed |= model_.Palette == PaletteOrigin::Drawn;
        if (!answer) {
            Fail("DrawFrame", "answered false");
        }
        CheckMode("DrawFrame");
        CheckShow(model_, TheShow, "DrawFrame");
    }

    Session& session_;
    const PluginDescriptor* descriptor_;
    LentPixels& pixels_;
    LentRecord& record_;
    FloatingPointMode mode_;
    ShowModel model_{};
    ShowState before_{};
    int64_t frames_ = 0;  // made by this input
    int64_t columns_ = 0; // drawn by this input
};

Session* TheSession = nullptr;

} // namespace

} // namespace lumora::fuzz

// libFuzzer's own mutations, for the custom mutator to fall back on.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// One mutation in eight writes samples where the input's frames read them: a new edit of one
// array put first, or, where the input starts with an edit, that edit moved or given another
// value. A sample that the drawing compares with one value is then one such mutation away from
// any input that draws its column, where byte mutations would have to build the edit first.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned seed) {
    std::minstd_rand random(seed);
    if (random() % 8 != 0) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    const auto byte = [&random] { return static_cast<uint8_t>(random()); };
    const bool edit_first = size >= 4 && data[0] % 16 == 13 && data[0] >= 16;
    if (edit_first && random() % 2 == 0) {
        const size_t length = data[0] >= 0x80 ? 4 : 3;
        data[random() % 2 == 0 ? 1 : length - 1] = byte();
        return size;
    }
    // Edits of one entry (0x1D..0x7D) or of a run (0x8D..0xFD), of either array.
    uint8_t edit[4] = {static_cast<uint8_t>((1 + random() % 15) << 4 | 13), byte(), byte(), byte()};
    const size_t length = edit[0] >= 0x80 ? 4 : 3;
    if (size + length > max_size) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    std::memmove(data + length, data, size);
    std::memcpy(data, edit, length);
    return size + length;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumora::fuzz::TheSession = new lumora::fuzz::Session;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumora::fuzz;
    Host host(*TheSession);
    host.Load();
    InputBytes in(data, size);
    while (!in.AtEnd()) {
        host.Call(in);
    }
    ClearX87Exceptions();
    lumora::WriteFloatingPointMode(TheSession->Mode);
    return 0;
}
