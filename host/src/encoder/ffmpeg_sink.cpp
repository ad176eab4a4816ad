/*
 * Runs ffmpeg as a child process and feeds it raw frames through a pipe. The constructor builds
 * the command line and starts the child with the pipe as its standard input and an in-memory file
 * as its standard error. Write pushes frames, and Finish closes the pipe and checks the exit
 * status. When either goes wrong, Fail waits for the child and throws with the first line it
 * printed. The destructor stops a child that was never finished.
 */
#include "encoder/ffmpeg_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/host_error.h"
#include "base/interrupt.h"

extern char** environ;

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// Fixed notation with six decimals, so 12.5 becomes 12.500000 and a tiny value never turns into an
// exponent.
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", s);
    return text;
}

} // namespace

fs::path FindFfmpeg() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH, as in a::b, means the current directory. Directories are ruled
        // out separately because they pass the X_OK test when they can be entered.
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / "ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) {
            return candidate;
        }
    }
    throw HostError("ffmpeg not found on PATH: install it (Debian package ffmpeg, or "
                    "scripts/install-deps.sh host), or write PNG frames with -o frames/%05d.png");
}

// The order of the arguments carries meaning: ffmpeg applies options to the next file named, so
// the input options stand before their -i and the encoding options before the output. -nostdin
// keeps ffmpeg from reading the frames as keyboard commands, and -y lets it write over an output
// that already exists.
std::vector<std::string> FfmpegArguments(const EncoderSettings& s) {
    std::vector<std::string> a = {"-nostdin",  "-hide_banner", "-nostats",
                                  "-loglevel", "error",        "-y"};
    // The frames: raw words on standard input.
    a.insert(a.end(), {"-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size",
                       std::to_string(s.width) + "x" + std::to_string(s.height), "-framerate",
                       s.fps.Text(), "-i", "pipe:0"});
    const bool sound = !s.audio.empty() && s.format != OutputFormat::Gif;
    if (sound) {
        // Placed before the audio's -i, -ss seeks in that input and -t limits how much of it is
        // read.
        if (s.audio_start > 0) {
            a.insert(a.end(), {"-ss", Seconds(s.audio_start)});
        }
        a.insert(a.end(), {"-t", Seconds(s.duration), "-i", s.audio.string(), "-map", "0:v:0",
                           "-map", "1:a:0"});
    }
    const auto crf = [&](int fallback) { return std::to_string(s.crf.value_or(fallback)); };
    switch (s.format) {
    case OutputFormat::Mp4:
    case OutputFormat::Mkv:
        a.insert(a.end(), {"-c:v", "libx264", "-preset", s.preset, "-crf", crf(DefaultH264Crf),
                           "-pix_fmt", "yuv420p"});
        if (sound) {
            if (s.format == OutputFormat::Mp4) {
                a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k"});
            } else {
                a.insert(a.end(), {"-c:a", "flac"});
            }
        }
        // The container is named outright for every video format, so ffmpeg need not guess it from
        // the output's name. For MP4, faststart moves the index to the front so that playback can
        // begin before the whole file has loaded.
        if (s.format == OutputFormat::Mp4) {
            a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4"});
        } else {
            a.insert(a.end(), {"-f", "matroska"});
        }
        break;
    case OutputFormat::Webm:
        // For VP9, a bit rate of 0 makes crf a constant quality; otherwise it would act together
        // with a rate limit.
        a.insert(a.end(), {"-c:v", "libvpx-vp9", "-crf", crf(DefaultVp9Crf), "-b:v", "0", "-row-mt",
                           "1", "-deadline", "good", "-cpu-used", "4", "-pix_fmt", "yuv420p"});
        if (sound) {
            a.insert(a.end(), {"-c:a", "libopus", "-b:a", "160k"});
        }
        a.insert(a.end(), {"-f", "webm"});
        break;
    case OutputFormat::Gif:
        a.insert(a.end(), {"-filter_complex",
                           "[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];"
                           "[b][p]paletteuse=dither=none",
                           "-loop", "0", "-f", "gif"});
        break;
    case OutputFormat::PngSequence:
    case OutputFormat::Null:
        break;
    }
    a.push_back(s.output.string());
    return a;
}

FfmpegSink::FfmpegSink(const fs::path& program, const EncoderSettings& settings) {
    // Messages go to a memory file and not a second pipe: nobody reads them during the render, and
    // a full pipe would block ffmpeg. Close-on-exec also keeps the pipe's write end out of the
    // child, which would otherwise never see the end of its input.
    messages_ = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
    int fds[2];
    if (messages_ < 0 || pipe2(fds, O_CLOEXEC) != 0) {
        throw HostError(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    }
    pipe_ = fds[1];
    fcntl(pipe_, F_SETPIPE_SZ, 1 << 20); // fewer, larger hand-overs; fine if refused

    std::vector<std::string> args = FfmpegArguments(settings);
    args.insert(args.begin(), program.string());
    std::vector<char*> argv;
    // argv only points into args, so args must stay unchanged until the spawn. The closing null
    // marks the end of the list.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, messages_, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group keeps a terminal's Ctrl-C for us: we stop it and clean up.
    posix_spawnattr_setpgroup(&attr, 0);
    // Signals ignored by this process would stay ignored in the child, so these three are put back
    // to their defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    const int status = posix_spawn(&child_, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must drop its copy of the read end: with it open, a write after ffmpeg's death
    // would block on a full pipe instead of failing.
    close(fds[0]);
    // posix_spawn returns its error number directly, so the message uses status and not errno.
    if (status != 0) {
        child_ = -1;
        throw HostError("cannot start " + program.string() + ": " + std::strerror(status));
    }
}

FfmpegSink::~FfmpegSink() {
    if (pipe_ >= 0) {
        close(pipe_);
    }
    // child_ is still positive only when the child has not been waited for, as when a render is
    // abandoned. It is told to stop and then reaped, so no zombie remains.
    if (child_ > 0) {
        kill(child_, SIGTERM);
        Wait();
    }
    if (messages_ >= 0) {
        close(messages_);
    }
}

int FfmpegSink::Wait() {
    int status = 0;
    while (waitpid(child_, &status, 0) < 0) {
        if (errno != EINTR) {
            // A status of -1 does not read as a normal exit, so Finish treats a failed wait as a
            // failed encode.
            status = -1;
            break;
        }
    }
    child_ = -1;
    return status;
}

std::string FfmpegSink::Messages() const {
    std::string text;
    char chunk[4096];
    ssize_t n = 0;
    off_t at = 0;
    // pread keeps its own position. The child's standard error shares this file's offset, which
    // stands at the end of what was written, so a plain read would find nothing.
    while ((n = pread(messages_, chunk, sizeof chunk, at)) > 0) {
        text.append(chunk, static_cast<size_t>(n));
        at += n;
    }
    // The first line names the cause; the rest follow from it.
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            return line;
        }
    }
    return "";
}

// The child must have ended before its messages are read, or the line that names the cause might
// not be there yet. Closing the pipe first lets it reach the end of its input and exit. Both steps
// are skipped when Finish has already done them.
void FfmpegSink::Fail(const std::string& what) {
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (child_ > 0) {
        Wait();
    }
    const std::string messages = Messages();
    throw HostError("ffmpeg " + what + (messages.empty() ? "" : ": " + messages));
}

void FfmpegSink::Write(int64_t, std::span<const LumoraPixel> pixels) {
    const auto* bytes = reinterpret_cast<const char*>(pixels.data());
    size_t left = pixels.size_bytes();
    while (left > 0) {
        // A signal can cut a write short, so the loop goes on from the bytes already taken. When
        // nothing was taken, it first checks whether the render is to stop. Any other error means
        // that ffmpeg no longer reads.
        const ssize_t n = write(pipe_, bytes, left);
        if (n < 0) {
            if (errno == EINTR) {
                ThrowIfInterrupted();
                continue;
            }
            Fail("stopped taking frames");
        }
        bytes += n;
        left -= static_cast<size_t>(n);
    }
}

void FfmpegSink::Finish() {
    // Closing the pipe is what tells ffmpeg that the frames are over; waiting before that would
    // leave both processes waiting for each other.
    close(pipe_);
    pipe_ = -1;
    const int status = Wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail("failed");
    }
}

} // namespace lumora::host
