// The inputs of a catalogue run: a list of sound files read from a file or standard input
// (base/input_list_file.h), and the share of that list one worker takes (--shard K/N), so that N
// workers of a batch engine given the same list render every input once between them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/input_list_file.h"
#include "cli/render_options.h"

namespace lumora::host {

// "K/N": worker K of N. K counts from 1 to N; 0 is taken as N, for engines whose task numbers
// start at 0. Throws HostError for anything else.
struct Shard {
    int k = 1;
    int n = 1;
};
Shard ParseShard(const std::string& text);

// Whether the input at place (counted from 1 in the whole list) belongs to the shard: its place
// is K modulo N.
bool InShard(const Shard& shard, int place);

// The renders of the whole list (each output name already filled in from its place in the whole
// list) cut down to the shard's share; each keeps its place.
RenderBatch TakeShard(std::vector<RenderOptions> renders, const std::optional<Shard>& shard);

} // namespace lumora::host
