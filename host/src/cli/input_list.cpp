/*
 * Reads a worker's share K/N and cuts a list of renders down to it. ParseShard brings K into 1 to
 * N, and TakeShard asks InShard about each place in the whole list, so the N shares never overlap
 * and together cover the list.
 */
#include "cli/input_list.h"

#include <charconv>

#include "base/host_error.h"

namespace lumora::host {

namespace {

std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end is compared too: "8/3"
    // or "2x" is refused.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

Shard ParseShard(const std::string& text) {
    const size_t slash = text.find('/');
    const std::optional<int> k =
        slash == std::string::npos ? std::nullopt : Number(std::string_view(text).substr(0, slash));
    const std::optional<int> n = slash == std::string::npos
                                     ? std::nullopt
                                     : Number(std::string_view(text).substr(slash + 1));
    if (!k || !n) {
        throw HostError("--shard " + text + ": give K/N, as in 2/8");
    }
    if (*n < 1 || *k < 0 || *k > *n) {
        throw HostError("--shard " + text + ": K goes from 1 to N (0 is taken as N), N from 1");
    }
    return Shard{*k == 0 ? *n : *k, *n};
}

bool InShard(const Shard& shard, int place) {
    // Both sides are reduced because K may equal N: for 8/8, place 16 gives 0 and so does K.
    return place % shard.n == shard.k % shard.n;
}

RenderBatch TakeShard(std::vector<RenderOptions> renders, const std::optional<Shard>& shard) {
    RenderBatch batch;
    for (size_t i = 0; i < renders.size(); ++i) {
        const int place = static_cast<int>(i) + 1;
        if (!shard || InShard(*shard, place)) {
            batch.renders.push_back(std::move(renders[i]));
            batch.places.push_back(place);
        }
    }
    return batch;
}

} // namespace lumora::host
