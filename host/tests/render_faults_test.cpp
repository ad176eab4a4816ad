// Faults injected into a running `lumora render`: its output folder removed, a full disk, a
// signal at a random moment, its input truncated while it is read. Each must end with one line,
// a non-zero status, nothing under the output's name, no temporary file left (beside the output
// or in TMPDIR), and an existing output given with -y as it was. Every run has no ffmpeg program
// on PATH: the encoding is done in the process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "spawn_program.h"
#include "wav_file.h"

namespace {

namespace fs = std::filesystem;
namespace test = lumora::host::test;
using Clock = std::chrono::steady_clock;

constexpr auto RunLimit = std::chrono::seconds(120);

struct Result {
    int status = -1; // exit status, or 128 + signal; -1 when it hung and was killed
    std::string err;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RenderFaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/lumora-faults-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        fs::create_directory(dir_ / "tmp");
    }
    void TearDown() override {
        if (mounted_) {
            umount2((dir_ / "small").c_str(), MNT_DETACH);
        }
        fs::remove_all(dir_);
    }

    // lumora with args, in the test's folder, without ffmpeg on PATH and with TMPDIR inside it.
    pid_t Start(const std::vector<std::string>& args) {
        std::vector<std::string> all{LUMORA_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        const test::EnvChanges changes{{"PATH", "/nonexistent"},
                                       {"TMPDIR", (dir_ / "tmp").string()}};
        const pid_t pid = test::SpawnProgram(all, test::ChangedEnvironment(changes), dir_,
                                             "/dev/null", dir_ / "stderr.txt");
        EXPECT_NE(pid, -1);
        return pid;
    }

    // Waits for the end, at most RunLimit: a run that outlives it is a hang, killed.
    Result Finish(pid_t pid) {
        const auto deadline = Clock::now() + RunLimit;
        int status = 0;
        Result run;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "lumora hung";
                return run;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.err = ReadAll(dir_ / "stderr.txt");
        return run;
    }

    // Temporary files, beside the outputs or in TMPDIR.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".part-") != std::string::npos ||
                entry.path().parent_path() == dir_ / "tmp") {
                names.push_back(fs::relative(entry.path(), dir_).string());
            }
        }
        return names;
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
    void AwaitHandler(pid_t pid, int signal) {
        const uint64_t bit = uint64_t{1} << (signal - 1);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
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
    void ExpectCleanFailure(const Result& run, int status, const std::string& message) {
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

    fs::path dir_;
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
        const pid_t pid = Start({"render", "-o", std::string("sub/") + output.name, "--size",
                                 "320x240", "--duration", "8", "--preset", "ultrafast"});
        AwaitWriting(folder);
        fs::remove_all(folder);
        ExpectCleanFailure(Finish(pid), 1, "sub");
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
        const Result run =
            Finish(Start({"render", "-o", std::string("small/") + output.name, "--size", "640x480",
                          "--duration", "5", "--crf", "0", "--preset", "ultrafast", "-y"}));
        ExpectCleanFailure(run, 1, "No space left on device");
        EXPECT_EQ(ReadAll(small / output.existing), "precious");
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
            const pid_t pid = Start({"render", "-o", output.name, "--size", "320x240", "--duration",
                                     "60", "--preset", "veryslow", "-y"});
            AwaitHandler(pid, signal);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            kill(pid, signal);
            ExpectCleanFailure(Finish(pid), 130, "interrupted; nothing written");
            EXPECT_EQ(ReadAll(dir_ / output.existing), "precious");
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
        const pid_t pid = Start({"render", "in.wav", "-o", output.name, "--size", "320x240",
                                 "--preset", "veryslow", "-y"});
        AwaitWriting(dir_);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(truncate((dir_ / "in.wav").c_str(), 100000), 0);
        // Whichever notices first: the decoder finding the stream cut short, or the check of
        // the file after the last frame.
        const Result run = Finish(pid);
        ExpectCleanFailure(run, 1, "in.wav");
        EXPECT_TRUE(run.err.find("changed while it was being read") != std::string::npos ||
                    run.err.find("cut short") != std::string::npos)
            << run.err;
        EXPECT_EQ(ReadAll(dir_ / output.existing), "precious");
        EXPECT_FALSE(fs::exists(dir_ / "002.png"));
        fs::remove(dir_ / output.existing);
    }
}

} // namespace
