// Faults injected into a running `lumora render`: its output folder removed, a full disk, a
// signal at a random moment, its input truncated while it is read. Each must end with one line,
// a non-zero status, nothing under the output's name, no temporary file left (beside the output
// or in TMPDIR), and an existing output given with -y as it was. Every run has no ffmpeg program
// on PATH: the encoding is done in the process.
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "wav_file.h"

namespace {

namespace fs = std::filesystem;
namespace test = lumora::host::test;
using Clock = std::chrono::steady_clock;

using test::Finished;
using test::ReadFile;
using test::RunLimit;

class RenderFaultsTest : public test::FolderTest {
  protected:
    RenderFaultsTest() : FolderTest("faults") {}
    void SetUp() override { fs::create_directory(dir_ / "tmp"); }
    void TearDown() override {
        if (mounted_) {
            umount2((dir_ / "small").c_str(), MNT_DETACH);
        }
    }

    // lumora with args, in the test's folder, without ffmpeg on PATH and with TMPDIR inside it.
    std::unique_ptr<test::Process> Start(const std::vector<std::string>& args) {
        const test::EnvChanges changes{{"PATH", "/nonexistent"},
                                       {"TMPDIR", (dir_ / "tmp").string()}};
        return test::StartProgram(LUMORA_PROGRAM, args, changes, dir_);
    }

    // A render's temporary file beside an output, ".NAME.part-PID-N", or an output's lock file,
    // ".NAME.lock".
    static bool IsTemporary(const std::string& name) {
        return name.find(".part-") != std::string::npos ||
               (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0);
    }

    // Temporary files, beside the outputs or in TMPDIR.
    std::vector<std::string> Leftovers() const {
        return test::EntriesBelow(dir_, [this](const fs::directory_entry& entry) {
            return IsTemporary(entry.path().filename().string()) ||
                   entry.path().parent_path() == dir_ / "tmp";
        });
    }

    bool HasTemporaryIn(const fs::path& folder) const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.path().filename().string().find(".part-") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Waits until the process has its handler for the signal in place (SigCgt in its status).
    void AwaitHandler(const test::Process& lumora, int signal) {
        const uint64_t bit = uint64_t{1} << (signal - 1);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(lumora.Pid()) + "/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("SigCgt:", 0) == 0 &&
                    (std::stoull(line.substr(7), nullptr, 16) & bit) != 0) {
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "lumora never caught the signal";
    }

    // Waits until the render writes (a temporary file exists in folder).
    void AwaitWriting(const fs::path& folder) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!HasTemporaryIn(folder) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(HasTemporaryIn(folder)) << "the render never started writing";
    }

    // One line, a non-zero status, no temporary file left.
    void ExpectCleanFailure(const Finished& run, int status, const std::string& message) {
        EXPECT_EQ(run.status, status) << run.err;
        EXPECT_EQ(run.err.rfind("lumora: ", 0), 0U) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }

    void WriteWav(const fs::path& path, int seconds) {
        std::vector<float> second(44100 * 2);
        for (size_t i = 0; i < second.size(); ++i) {
            second[i] = static_cast<float>(static_cast<int>((i * 37) % 20000) - 10000) / 32767.0F;
        }
        std::vector<float> samples;
        for (int s = 0; s < seconds; ++s) {
            samples.insert(samples.end(), second.begin(), second.end());
        }
        test::WriteWavFile(path, 44100, 2, test::WavSamples::S16, samples);
    }

    bool mounted_ = false;
};

// A video is one file; a PNG sequence one per frame.
struct OutputCase {
    const char* name;     // the output, in folder
    const char* existing; // a file of that output already there (given -y), or none
};
constexpr OutputCase Outputs[] = {{"out.mp4", "out.mp4"}, {"%03d.png", "001.png"}};

TEST_F(RenderFaultsTest, OutputFolderRemovedDuringTheRender) {
    for (const OutputCase& output : Outputs) {
        SCOPED_TRACE(output.name);
        const fs::path folder = dir_ / "sub";
        fs::create_directory(folder);
        const auto lumora = Start({"render", "-o", std::string("sub/") + output.name, "--size",
                                   "320x240", "--duration", "8", "--preset", "ultrafast"});
        AwaitWriting(folder);
        fs::remove_all(folder);
        ExpectCleanFailure(lumora->Finish(RunLimit), 1, "sub");
        EXPECT_FALSE(fs::exists(folder));
    }
}

// A 256 KiB tmpfs fills within the first frames; the existing output stays as it was.
TEST_F(RenderFaultsTest, FullDiskKeepsTheExistingOutput) {
    const fs::path small = dir_ / "small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs for a full disk (" << std::strerror(errno)
                     << "); needs root or CAP_SYS_ADMIN";
    }
    mounted_ = true;
    for (const OutputCase& output : Outputs) {
        SCOPED_TRACE(output.name);
        std::ofstream(small / output.existing) << "precious";
        const Finished run =
            Start({"render", "-o", std::string("small/") + output.name, "--size", "640x480",
                   "--duration", "5", "--crf", "0", "--preset", "ultrafast", "-y"})
                ->Finish(RunLimit);
        ExpectCleanFailure(run, 1, "No space left on device");
        EXPECT_EQ(ReadFile(small / output.existing), "precious");
        EXPECT_EQ(std::distance(fs::directory_iterator(small), fs::directory_iterator()), 1);
        fs::remove(small / output.existing);
    }
}

// Each signal twice, at a random moment after the handlers are in place (the seed is printed).
TEST_F(RenderFaultsTest, SignalsAtRandomMomentsLeaveNothing) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGHUP}) {
        for (const OutputCase& output : Outputs) {
            const int delay_ms = static_cast<int>(random() % 1500);
            SCOPED_TRACE(std::string(strsignal(signal)) + " after " + std::to_string(delay_ms) +
                         " ms, " + output.name);
            std::ofstream(dir_ / output.existing) << "precious";
            const auto lumora = Start({"render", "-o", output.name, "--size", "320x240",
                                       "--duration", "60", "--preset", "veryslow", "-y"});
            AwaitHandler(*lumora, signal);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            lumora->Signal(signal);
            ExpectCleanFailure(lumora->Finish(RunLimit), 130, "interrupted; nothing written");
            EXPECT_EQ(ReadFile(dir_ / output.existing), "precious");
            EXPECT_FALSE(fs::exists(dir_ / "002.png"));
            fs::remove(dir_ / output.existing);
        }
    }
}

// The sound file cut short while the render reads it: the render fails rather than ending in
// silence with a short sound track.
TEST_F(RenderFaultsTest, InputTruncatedWhileReadFailsTheRender) {
    for (const OutputCase& output : Outputs) {
        SCOPED_TRACE(output.name);
        WriteWav(dir_ / "in.wav", 10);
        std::ofstream(dir_ / output.existing) << "precious";
        const auto lumora = Start({"render", "in.wav", "-o", output.name, "--size", "320x240",
                                   "--preset", "veryslow", "-y"});
        AwaitWriting(dir_);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(truncate((dir_ / "in.wav").c_str(), 100000), 0);
        // Whichever notices first: the decoder finding the stream cut short, or the check of
        // the file after the last frame.
        const Finished run = lumora->Finish(RunLimit);
        ExpectCleanFailure(run, 1, "in.wav");
        EXPECT_TRUE(run.err.find("changed while it was being read") != std::string::npos ||
                    run.err.find("cut short") != std::string::npos)
            << run.err;
        EXPECT_EQ(ReadFile(dir_ / output.existing), "precious");
        EXPECT_FALSE(fs::exists(dir_ / "002.png"));
        fs::remove(dir_ / output.existing);
    }
}

} // namespace
