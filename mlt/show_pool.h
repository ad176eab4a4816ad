// The filter's shows (show_copy.h): as many as threads draw at once, each a private copy of the
// Lumora module. A frame takes the free show that draws it next, else the free one nearest
// behind it (show_copy.h: it draws the frames between or restarts), else any free one, else a
// new one, and gives it back when drawn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "show_copy.h"

namespace lumora::mlt {

class ShowPool {
  public:
    explicit ShowPool(std::filesystem::path module) : module_(std::move(module)) {}

    // A show lent to one frame's drawing; back to the pool when it goes.
    class Lease {
      public:
        Lease(ShowPool& pool, std::unique_ptr<ShowCopy> show)
            : pool_(pool), show_(std::move(show)) {}
        ~Lease() { pool_.Give(std::move(show_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ShowCopy& operator*() const { return *show_; }
        ShowCopy* operator->() const { return show_.get(); }

      private:
        ShowPool& pool_;
        std::unique_ptr<ShowCopy> show_;
    };

    // A show for clip frame k; a new one is a private copy of the module (throws HostError, one
    // line, when it cannot be loaded).
    Lease Take(int64_t k);

  private:
    void Give(std::unique_ptr<ShowCopy> show);

    std::filesystem::path module_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<ShowCopy>> free_;
};

} // namespace lumora::mlt
