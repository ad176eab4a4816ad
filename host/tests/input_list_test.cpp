// The list a catalogue worker reads and the share of it each of N workers takes: between them
// they must render every input of the list once, whatever N, and name each output from its
// place in the whole list.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "base/host_error.h"
#include "cli/command_line.h"
#include "cli/input_list.h"
#include "fixtures.h"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;

CommandLine Parse(std::vector<std::string> words) {
    return test::WithArgv(std::move(words), ParseCommandLine);
}

// A list file in a folder of its own.
class ListFile {
  public:
    explicit ListFile(const std::string& text) : path_(folder_.Path() / "list.txt") {
        std::ofstream(path_, std::ios::binary) << text;
    }
    std::string Path() const { return path_.string(); }

  private:
    test::TempFolder folder_{"list"};
    fs::path path_;
};

TEST(InputListTest, SkipsBlankLinesAndCommentsAndKeepsNamesAsWritten) {
    std::istringstream list("# the label's catalogue\n"
                            "a.flac\n"
                            "\n"
                            "   \t\n"
                            "dir/with space.mp3\r\n"
                            "#skipped.ogg\n"
                            " lead.wav\n"
                            "last.opus");
    EXPECT_EQ(ReadInputList(list, "list"),
              (std::vector<std::string>{"a.flac", "dir/with space.mp3", " lead.wav", "last.opus"}));
    std::istringstream none("# nothing yet\n\n");
    EXPECT_TRUE(ReadInputList(none, "list").empty());
    std::istringstream unused;
    EXPECT_THROW(ReadInputList("/nonexistent/list.txt", unused), HostError);
    EXPECT_THROW(ReadInputList(fs::temp_directory_path().string(), unused), HostError);
}

TEST(InputListTest, ReadsShardsAndRefusesTheRest) {
    struct Case {
        const char* text;
        int k, n;
    };
    for (const Case c : {Case{"1/1", 1, 1}, Case{"3/4", 3, 4}, Case{"4/4", 4, 4}, Case{"0/4", 4, 4},
                         Case{"0/1", 1, 1}, Case{"12/100", 12, 100}}) {
        const Shard shard = ParseShard(c.text);
        EXPECT_EQ(shard.k, c.k) << c.text;
        EXPECT_EQ(shard.n, c.n) << c.text;
    }
    for (const char* bad :
         {"", "1", "/4", "1/", "0/0", "5/4", "-1/4", "1/-4", "a/b", "1/4x", " 1/4", "1/4/2"}) {
        EXPECT_THROW(ParseShard(bad), HostError) << bad;
    }
}

// For lists shorter and longer than the number of workers, N workers together take every input
// once; 0/N is N/N; each output keeps the place in the whole list.
TEST(InputListTest, ShardsOfAListCoverItOnceForEveryNumberOfWorkers) {
    for (const int length : {1, 3, 10}) {
        std::string text = "# catalogue\n";
        for (int i = 1; i <= length; ++i) {
            text += "songs/s" + std::to_string(i) + ".flac\n";
        }
        const ListFile list(text);
        for (int n = 1; n <= 5; ++n) {
            std::map<std::string, int> taken; // input -> times
            for (int k = 0; k <= n; ++k) {
                const CommandLine parsed = Parse({"render", "--inputs-from", list.Path(), "--shard",
                                                  std::to_string(k) + "/" + std::to_string(n), "-o",
                                                  "out/{index}-{name}.mp4", "--progress", "json"});
                ASSERT_TRUE(std::holds_alternative<RenderBatch>(parsed)) << k << "/" << n;
                const RenderBatch& batch = std::get<RenderBatch>(parsed);
                EXPECT_EQ(batch.progress, ProgressStyle::Json);
                ASSERT_EQ(batch.places.size(), batch.renders.size());
                for (size_t i = 0; i < batch.renders.size(); ++i) {
                    const int place = batch.places[i];
                    EXPECT_EQ(place % n, k % n) << k << "/" << n;
                    const std::string name = "s" + std::to_string(place);
                    EXPECT_EQ(batch.renders[i].audio, "songs/" + name + ".flac");
                    EXPECT_EQ(batch.renders[i].output,
                              "out/" + std::to_string(place) + "-" + name + ".mp4");
                    if (k > 0) { // 0/N repeats N/N
                        ++taken[batch.renders[i].audio];
                    }
                }
            }
            EXPECT_EQ(taken.size(), static_cast<size_t>(length)) << "N=" << n;
            for (const auto& [input, times] : taken) {
                EXPECT_EQ(times, 1) << input << " N=" << n;
            }
        }
    }
}

// The command line's inputs come first; a list, a shard or JSON progress make a batch even of
// one input, so a worker skips outputs that exist; alone, one input stays a single render.
TEST(InputListTest, ListsJoinTheCommandLinesInputsAndMakeABatch) {
    const ListFile list("b.flac\n# c.flac\nd.flac\n");
    const CommandLine both =
        Parse({"render", "a.flac", "--inputs-from", list.Path(), "-o", "{index}{name}.mp4"});
    ASSERT_TRUE(std::holds_alternative<RenderBatch>(both));
    const RenderBatch& batch = std::get<RenderBatch>(both);
    ASSERT_EQ(batch.renders.size(), 3U);
    EXPECT_EQ(batch.renders[0].output, "1a.mp4");
    EXPECT_EQ(batch.renders[1].output, "2b.mp4");
    EXPECT_EQ(batch.renders[2].output, "3d.mp4");
    EXPECT_EQ(batch.places, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(batch.progress, ProgressStyle::Human);

    const ListFile one("only.flac\n");
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"render", "--inputs-from", one.Path(), "-o", "x.mp4"},
             {"render", "only.flac", "--shard", "1/1", "-o", "x.mp4"},
             {"render", "only.flac", "--progress", "json", "-o", "x.mp4"}}) {
        EXPECT_TRUE(std::holds_alternative<RenderBatch>(Parse(words))) << words[1];
    }
    EXPECT_TRUE(
        std::holds_alternative<RenderOptions>(Parse({"render", "only.flac", "-o", "x.mp4"})));
    // A shard of a list shorter than the number of workers is empty, and that is no mistake.
    const CommandLine empty =
        Parse({"render", "--inputs-from", one.Path(), "--shard", "2/3", "-o", "x.mp4"});
    ASSERT_TRUE(std::holds_alternative<RenderBatch>(empty));
    EXPECT_TRUE(std::get<RenderBatch>(empty).renders.empty());
}

TEST(InputListTest, RefusesWhatNoWorkerCouldRender) {
    const ListFile empty("# nothing here yet\n\n");
    const ListFile twice("a/song.flac\nb/song.flac\n");
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{"--inputs-from", empty.Path(), "-o", "{name}.mp4"}, "the list holds no inputs"},
             {{"--inputs-from", "/nonexistent/list", "-o", "{name}.mp4"}, "cannot open the list"},
             {{"--inputs-from", twice.Path(), "-o", "{name}.mp4"}, "would both write song.mp4"},
             {{"a.flac", "--shard", "5/4", "-o", "{name}.mp4"}, "K goes from 1 to N"},
             {{"a.flac", "--shard", "all", "-o", "{name}.mp4"}, "give K/N"},
             {{"a.flac", "--progress", "xml", "-o", "{name}.mp4"}, "give human or json"}}) {
        std::vector<std::string> words = c.words;
        words.insert(words.begin(), "render");
        const CommandLine parsed = Parse(words);
        ASSERT_TRUE(std::holds_alternative<UsageMistake>(parsed)) << c.message;
        const std::string& message = std::get<UsageMistake>(parsed).message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

} // namespace
} // namespace lumora::host
