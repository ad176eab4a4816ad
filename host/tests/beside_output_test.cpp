// The hidden files beside an output: the temporary name one process makes is the one the next
// claimant recognises, and the lock removes what its last holder recorded only when that is a
// temporary file of the same output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "output/beside_output.h"
#include "output/output_lock.h"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;

TEST(BesideOutputTest, TempNamesAreRecognisedAsTheirOutputsOnly) {
    for (const fs::path output : {"song.mp4", "out/song.mp4", "/tmp/a b/song"}) {
        SCOPED_TRACE(output);
        const fs::path temp = TempPath(output, 3);
        EXPECT_EQ(temp.parent_path(), output.parent_path());
        EXPECT_EQ(temp.filename().string(),
                  "." + output.filename().string() + ".part-" + std::to_string(getpid()) + "-3");
        EXPECT_TRUE(IsTempOf(output, temp.filename().native()));
        EXPECT_EQ(LockPath(output).parent_path(), output.parent_path());
    }
    struct Case {
        const char* name;
        bool own;
    };
    const Case cases[] = {
        {".song.mp4.part-12-0", true},
        {".song.mp4.part-1-100", true},
        {".song.mp4.lock", false},
        {"song.mp4", false},
        {".song.mp4.part-", false},
        {".song.mp4.part-12", false},
        {".song.mp4.part-12-", false},
        {".song.mp4.part--3", false},
        {".song.mp4.part-12-3x", false},
        {".song.mp4.part-12-3/../../keep", false},
        {".song.mp4.part-12-0.part-1-1", false}, // the temporary file of "song.mp4.part-12-0"
        {".other.mp4.part-12-0", false},
        {".song.mp4x.part-12-0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTempOf("out/song.mp4", c.name), c.own) << c.name;
    }
}

// A lock file left by a killed writer names its temporary file; the next holder removes that
// file and nothing else the lock file might name.
TEST(BesideOutputTest, TheNextHolderRemovesOnlyTheLastHoldersTemporaryFile) {
    const fs::path folder =
        fs::temp_directory_path() / ("lumora-beside-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path output = folder / "song.mp4";
    struct Case {
        std::string recorded;
        bool removed;
    };
    const Case cases[] = {
        {TempPath(output, 0).filename().string(), true},
        {".song.mp4.part-999999-7", true},
        {".song.mp4.part-7-x", false}, // no writer makes it: left alone
        {"song.mp4.keep", false},
        {".other.mp4.part-1-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        const fs::path file = folder / c.recorded;
        std::ofstream(file) << "left";
        {
            // Recorded as a killed holder leaves it: the lock file holds the name.
            std::ofstream(LockPath(output)) << c.recorded;
        }
        {
            OutputLock lock(output);
            lock.RemovePrevious();
        }
        EXPECT_EQ(!fs::exists(file), c.removed);
        EXPECT_FALSE(fs::exists(LockPath(output)));
        fs::remove(file);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace lumora::host
