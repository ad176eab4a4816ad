#include "audio/drift_resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

#include "av/av_error.h"

namespace lumora::host {

namespace {

// The span over which each nudge is spread, in the reader's seconds: long, so that a nudge of a
// fraction of a ppm is a whole number of samples.
constexpr int CompensationSeconds = 100;

} // namespace

DriftResampler::DriftResampler(int from, int to, double target, const std::string& doing)
    : from_(from), to_(to), target_(target * to), average_(target_), doing_(doing) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    CheckAv(swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_FLTP, to, &stereo,
                                AV_SAMPLE_FMT_FLTP, from, 0, nullptr),
            doing);
    try {
        // Resampled even at the same rate: the ratio is nudged.
        CheckAv(av_opt_set_int(resampler_, "flags", SWR_FLAG_RESAMPLE, 0), doing);
        CheckAv(swr_init(resampler_), doing);
    } catch (...) {
        swr_free(&resampler_);
        throw;
    }
}

DriftResampler::~DriftResampler() {
    swr_free(&resampler_);
}

void DriftResampler::Convert(const std::vector<float>& in_upper, const std::vector<float>& in_lower,
                             int64_t held, std::vector<float>& upper, std::vector<float>& lower) {
    const int in = static_cast<int>(in_upper.size());
    const double weight = std::min(1.0, in / (DriftAverageSeconds * from_));
    average_ += weight * (static_cast<double>(held) - average_);
    // Too full: fewer samples out (negative), too empty: more; the whole nudge at either end.
    ppm_ = std::clamp(-DriftMostPpm * (average_ - target_) / target_, -DriftMostPpm, DriftMostPpm);
    const int distance = CompensationSeconds * to_;
    const auto delta = static_cast<int>(std::lround(ppm_ * 1e-6 * distance));
    CheckAv(swr_set_compensation(resampler_, delta, distance), doing_);
    const int room = swr_get_out_samples(resampler_, in);
    upper.resize(static_cast<size_t>(std::max(room, 0)));
    lower.resize(upper.size());
    uint8_t* out[] = {reinterpret_cast<uint8_t*>(upper.data()),
                      reinterpret_cast<uint8_t*>(lower.data())};
    const uint8_t* from[] = {reinterpret_cast<const uint8_t*>(in_upper.data()),
                             reinterpret_cast<const uint8_t*>(in_lower.data())};
    const int got = CheckAv(swr_convert(resampler_, out, room, from, in), doing_);
    upper.resize(static_cast<size_t>(got));
    lower.resize(static_cast<size_t>(got));
}

} // namespace lumora::host
