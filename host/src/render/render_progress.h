// Where a render reports how far it is: the frames written so far, then once that it finished.
// Called on the thread that writes the frames.
#pragma once

#include <cstdint>

namespace lumora::host {

class RenderProgress {
  public:
    virtual ~RenderProgress() = default;
    virtual void Update(int64_t done) = 0;
    virtual void Finish() = 0;
};

} // namespace lumora::host
