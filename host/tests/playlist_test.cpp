// The order a stream plays its list in: every input once a pass, shuffled anew at each pass when
// asked, and the list file read again at the start of each pass.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "stream/playlist.h"
#include "stream/stream_settings.h"

namespace lumora::host {
namespace {

// The next `count` inputs; a failure when the list ends first.
std::vector<std::string> Take(Playlist& playlist, size_t count) {
    std::vector<std::string> taken;
    for (size_t i = 0; i < count; ++i) {
        const std::optional<std::string> next = playlist.Next();
        if (!next) {
            ADD_FAILURE() << "the list ended after " << i << " of " << count;
            break;
        }
        taken.push_back(*next);
    }
    return taken;
}

// Ten songs over eight passes: a list in its own order has 1 chance in 10! a pass of coming out
// so from a shuffle, so a pass in list order, or the same order at every pass, is a fault.
TEST(PlaylistTest, ShuffleGivesEverySongOnceAPassInAnOrderOfItsOwn) {
    PlaylistSettings options;
    for (int i = 0; i < 10; ++i) {
        options.inputs.push_back("song" + std::to_string(i) + ".flac");
    }
    options.loop = true;
    options.shuffle = true;
    Playlist playlist(options);
    std::vector<std::vector<std::string>> passes;
    for (int pass = 0; pass < 8; ++pass) {
        passes.push_back(Take(playlist, options.inputs.size()));
        EXPECT_EQ(playlist.PassSize(), options.inputs.size());
        std::vector<std::string> sorted = passes.back();
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, options.inputs) << "pass " << pass << " is not each song once";
        EXPECT_NE(passes.back(), options.inputs) << "pass " << pass << " is in list order";
    }
    EXPECT_TRUE(std::any_of(passes.begin() + 1, passes.end(),
                            [&](const std::vector<std::string>& p) { return p != passes[0]; }))
        << "every pass in the same order";
}

// The list file edited while the first pass plays: the second pass plays the edited list, after
// the inputs of the command line.
TEST(PlaylistTest, TheListFileIsReadAgainAtEachPass) {
    test::TempFolder folder("playlist");
    const std::filesystem::path list = folder.Path() / "list.txt";
    std::ofstream(list) << "a.flac\nb.flac\n";
    PlaylistSettings options;
    options.inputs = {"first.flac"};
    options.inputs_from = list.string();
    options.loop = true;
    Playlist playlist(options);
    EXPECT_EQ(Take(playlist, 2), (std::vector<std::string>{"first.flac", "a.flac"}));
    std::ofstream(list) << "# edited\nc.flac\nd.flac\ne.flac\n";
    EXPECT_EQ(Take(playlist, 1), (std::vector<std::string>{"b.flac"}));
    EXPECT_EQ(Take(playlist, 4),
              (std::vector<std::string>{"first.flac", "c.flac", "d.flac", "e.flac"}));
    EXPECT_EQ(playlist.PassSize(), 4U);
}

} // namespace
} // namespace lumora::host
