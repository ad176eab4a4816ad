/*
 * Lends shows out: Take moves one out of free_, so no two leases share it, and the lease's
 * destructor returns it through Give.
 */
#include "show_pool.h"

namespace lumora::mlt {

ShowPool::Lease ShowPool::Take(int64_t k) {
    {
        const std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            // The show that draws frame k next, else the nearest behind it, else any.
            size_t best = 0;
            // For k = 20 and shows next at 25, 12 and 18, best moves from 25 to 12 to 18.
            for (size_t i = 0; i < free_.size(); ++i) {
                const int64_t next = free_[i]->Next();
                const int64_t best_next = free_[best]->Next();
                if (next <= k && (best_next > k || next > best_next)) {
                    best = i;
                }
            }
            std::unique_ptr<ShowCopy> show = std::move(free_[best]);
            free_.erase(free_.begin() + static_cast<ptrdiff_t>(best));
            return {*this, std::move(show)};
        }
    }
    // Made with the lock released, so loading a module holds up no other thread.
    return {*this, std::make_unique<ShowCopy>(host::OpenPrivateModule(module_))};
}

void ShowPool::Give(std::unique_ptr<ShowCopy> show) {
    const std::lock_guard lock(mutex_);
    free_.push_back(std::move(show));
}

} // namespace lumora::mlt
