// Faults injected into a running `lumora render`: its output folder removed, a full disk, a
// signal at a random moment, its input truncated while it is read; and inputs whose headers claim
// parts of gigabytes, which must fail (or play) within a bounded memory. Each must end with one
// line, a non-zero status, nothing under the output's name, no temporary file left (beside the
// output or in TMPDIR), and an existing output given with -y as it was. Every run has no ffmpeg
// program on PATH: the encoding is done in the process.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
        // The render may write a new frame's file while the folder is being emptied: removed
        // again until it is gone.
        std::error_code error;
        for (int attempt = 0; attempt < 100 && fs::exists(folder); ++attempt) {
            fs::remove_all(folder, error);
        }
        ASSERT_FALSE(fs::exists(folder)) << error.message();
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

// A header's size field, patched: `bytes` big-endian or little-endian bytes of value written
// `skip` bytes after the first occurrence of marker.
void Patch(std::string& file, const std::string& marker, size_t skip, int bytes, uint64_t value,
           bool big_endian) {
    const size_t at = file.find(marker);
    ASSERT_NE(at, std::string::npos) << marker;
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (big_endian ? bytes - 1 - i : i);
        file[at + skip + static_cast<size_t>(i)] = static_cast<char>((value >> shift) & 0xFF);
    }
}

// Files that ffmpeg writes, with one size in their header patched to claim gigabytes: each fails
// (or plays) with one line, and the program's peak resident memory stays within 300 MB (a 9 KB WAV
// whose LIST chunk claimed 4 GB once took 2.1 GB).
TEST_F(RenderFaultsTest, ClaimedSizesTakeNoMemory) {
    const std::string ff = "ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 ";
    const std::string cover = "-f lavfi -i color=c=red:s=32x32:d=1 -frames:v 1 -map 0:a -map 1:v "
                              "-c:v png -disposition:v attached_pic ";
    struct Case {
        const char* name;
        std::string ffmpeg; // makes the file
        std::function<void(std::string&)> patch;
        bool cover = false; // its picture drawn as the background
        // The file is the background of the demo signal's render, not the sound.
        bool background = false;
    };
    const std::vector<Case> cases = {
        // The LIST chunk and its title claim gigabytes; the file is cut to 9 KB.
        {"list.wav", ff + "-metadata title=Song -c:a pcm_s16le list.wav",
         [](std::string& f) {
             Patch(f, "LIST", 4, 4, 0xFFFFFFF0, false);
             Patch(f, "INAM", 4, 4, 0x7FFFFFF0, false);
             f.resize(9000);
         }},
        // MP4: the number of sample sizes, and of chunk offsets.
        {"stsz.m4a", ff + "-c:a aac stsz.m4a",
         [](std::string& f) { Patch(f, "stsz", 12, 4, 0x3FFFFFF0, true); }},
        {"stco.m4a", ff + "-c:a aac stco.m4a",
         [](std::string& f) { Patch(f, "stco", 8, 4, 0x3FFFFFF0, true); }},
        // Matroska: the codec's private data, its size widened to an 8-byte size of 255 MB.
        {"private.mka", ff + "-c:a libvorbis private.mka",
         [](std::string& f) {
             const size_t at = f.find("\x63\xA2");
             ASSERT_NE(at, std::string::npos);
             f.replace(at + 2, 2, std::string("\x01\x00\x00\x00\x0F\xF0\x00\x00", 8));
         }},
        // FLAC: the picture block's data length.
        {"picture.flac", ff + cover + "-c:a flac picture.flac",
         [](std::string& f) { Patch(f, "image/png", 9 + 4 + 16, 4, 0x7FFFFFF0, true); }},
        // ID3v2.3: the tag's size and its APIC frame's.
        {"apic.mp3", ff + cover + "-c:a libmp3lame -id3v2_version 3 apic.mp3",
         [](std::string& f) {
             Patch(f, "ID3", 6, 4, 0x7F7F7F7F, true);
             Patch(f, "APIC", 4, 4, 0x7FFFFFF0, true);
         },
         true},
        // A background picture of 9000x9000 black pixels in 79 KB: more than a picture may have.
        {"black.png",
         "ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=9000x9000:d=1 -frames:v 1 "
         "-pix_fmt gray -compression_level 9 black.png",
         [](std::string&) {}, false, true},
    };
    // Sanitized, the allocator holds what was freed in a quarantine of 256 MB, and that counts
    // as resident: with a small one the limit measures what the program itself holds.
    test::EnvChanges env;
    if (const char* options = getenv("ASAN_OPTIONS"); options != nullptr) {
        env["ASAN_OPTIONS"] = std::string(options) + ":quarantine_size_mb=16";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::Shell(dir_, c.ffmpeg)) << ReadFile(dir_ / "tools.txt");
        std::string file = ReadFile(dir_ / c.name);
        c.patch(file);
        std::ofstream(dir_ / c.name, std::ios::binary) << file;
        std::vector<std::string> args{LUMORA_PROGRAM, "render", "-f", "null", "--size", "64x48"};
        if (c.background) {
            args.insert(args.end(), {"--background", c.name});
        } else {
            args.insert(args.begin() + 2, c.name);
        }
        if (c.cover) {
            args.insert(args.end(), {"--background", "cover"});
        }
        const pid_t pid = test::SpawnProgram(args, test::ChangedEnvironment(env), dir_,
                                             dir_ / "run.out", dir_ / "run.err");
        ASSERT_NE(pid, -1);
        int status = 0;
        rusage usage{};
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        pid_t done = 0;
        while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (done == 0) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            ADD_FAILURE() << "hung";
        }
        const std::string err = ReadFile(dir_ / "run.err");
        EXPECT_TRUE(WIFEXITED(status)) << err;
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (WEXITSTATUS(status) != 0) {
            EXPECT_EQ(WEXITSTATUS(status), 1) << err;
            EXPECT_NE(err.find(c.name), std::string::npos) << err;
        }
        EXPECT_LT(usage.ru_maxrss, 300 * 1024) << usage.ru_maxrss / 1024 << " MB; " << err;
    }
}

} // namespace
