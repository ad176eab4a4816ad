#include "show_pool.h"

namespace lumora::mlt {

ShowPool::Lease ShowPool::Take(int64_t k) {
    {
        const std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            // The show that draws frame k next; else the one that has drawn the latest frame.
            size_t best = 0;
            for (size_t i = 0; i < free_.size(); ++i) {
                if (free_[i]->Next() == k) {
                    best = i;
                    break;
                }
                if (free_[i]->Next() > free_[best]->Next()) {
                    best = i;
                }
            }
            std::unique_ptr<ShowCopy> show = std::move(free_[best]);
            free_.erase(free_.begin() + static_cast<ptrdiff_t>(best));
            return {*this, std::move(show)};
        }
    }
    return {*this, std::make_unique<ShowCopy>(host::OpenPrivateModule(module_))};
}

void ShowPool::Give(std::unique_ptr<ShowCopy> show) {
    const std::lock_guard lock(mutex_);
    free_.push_back(std::move(show));
}

} // namespace lumora::mlt
