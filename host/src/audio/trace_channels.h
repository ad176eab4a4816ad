// The two channels the traces show (base/traced_channels.h), taken from decoded frames as float
// samples.
#pragma once

#include <string>
#include <vector>

#include "av/av_handles.h"

namespace lumora::host {

class TraceChannels {
  public:
    // Set up for the frames `decoder` gives. Throws HostError, its line starting with `doing`
    // (which names the file), when the converter cannot be made or fails.
    TraceChannels(const AVCodecContext& decoder, std::string doing);

    // Appends samples [skip, frame.nb_samples) of frame's two traced channels to upper and lower;
    // false, appending nothing, when the frame's format, rate or channels differ from the
    // decoder's (a stream that changes midway).
    bool Append(const AVFrame& frame, int skip, std::vector<float>& upper,
                std::vector<float>& lower);

  private:
    std::string doing_;
    AvResampler converter_;
    AvFrame converted_ = NewAvFrame();
    AVSampleFormat format_;
    int rate_;
    int channels_;
    int upper_ = 0; // channel index of each trace
    int lower_ = 0;
};

} // namespace lumora::host
