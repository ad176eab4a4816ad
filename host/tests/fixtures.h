// What the host's test suites share: a private folder, a file's bytes, a shell command or a
// program run in that folder with its output in files, and a command line given as words.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "spawn_program.h"

namespace lumora::host::test {

// The whole file, or "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A bash command run in dir (from dir/step.sh, so that it may hold any quotes), its output and
// errors added to dir/tools.txt; false when it fails.
inline bool Shell(const std::filesystem::path& dir, const std::string& command) {
    std::ofstream(dir / "step.sh") << command << "\n";
    const std::string line = "cd '" + dir.string() + "' && bash step.sh >>tools.txt 2>&1";
    return std::system(line.c_str()) == 0;
}

// The words of a line, split at spaces.
inline std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// What lies below dir (files and folders, at any depth) for which keep(entry) holds, as paths
// relative to dir.
template <class Keep>
std::vector<std::string> EntriesBelow(const std::filesystem::path& dir, Keep keep) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (keep(entry)) {
            names.push_back(std::filesystem::relative(entry.path(), dir).string());
        }
    }
    return names;
}

// A folder of its own under /tmp (/tmp/lumora-NAME-XXXXXX), removed with everything in it.
class TempFolder {
  public:
    explicit TempFolder(const std::string& name) {
        std::string pattern = "/tmp/lumora-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A test in a private folder, dir_, removed after the test (after its TearDown).
class FolderTest : public ::testing::Test {
  protected:
    explicit FolderTest(const std::string& name) : folder_(name), dir_(folder_.Path()) {}

  private:
    TempFolder folder_;

  protected:
    const std::filesystem::path dir_;
};

// How long a run of the program under test may take: one that takes longer is a hang.
inline constexpr double RunLimit = 120;

// How a program ended, and what it wrote.
struct Finished {
    int status = -1; // exit status, 128 + signal when killed, -1 when it hung and was killed
    std::string out;
    std::string err;
};

// A program started in dir with the environment changed as asked (EnvChanges), standard input
// from /dev/null, its output in dir/NAME.out and dir/NAME.err. A program still running when
// the object goes is killed.
class Process {
  public:
    Process(const std::vector<std::string>& args, const EnvChanges& env,
            const std::filesystem::path& dir, const std::string& name)
        : out_(dir / (name + ".out")), err_(dir / (name + ".err")) {
        pid_ = SpawnProgram(args, ChangedEnvironment(env), dir, out_, err_);
        EXPECT_NE(pid_, -1) << "cannot start " << args.at(0);
    }
    ~Process() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit status (128 + signal when killed), or -1 when it is still running after
    // `seconds`: then it is killed, so that no test hangs.
    int Wait(double seconds) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (status_ < 0 && pid_ > 0) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                status_ = 0;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }
    // Waits as Wait does and answers the status with what the program wrote; a program that
    // outlives `seconds` is a failure of the test.
    Finished Finish(double seconds) {
        Finished run;
        run.status = Wait(seconds);
        EXPECT_NE(run.status, -1) << "hung, killed after " << seconds << " s";
        run.out = Out();
        run.err = ReadFile(err_);
        return run;
    }
    bool Running() { return pid_ > 0 && status_ < 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Signal(int signal) { kill(pid_, signal); }
    pid_t Pid() const { return pid_; }
    std::string Out() const { return ReadFile(out_); }
    // Its standard error; while it still runs, also where each of its threads stands, so that
    // a program that stops making progress says where.
    std::string Err() const {
        std::string text = ReadFile(err_);
        if (pid_ > 0 && status_ < 0 && !Exited()) {
            text += "\n(still running; its threads:)\n" + Backtraces();
        }
        return text;
    }

  private:
    // Exited, without reaping it (the exit status stays for Wait).
    bool Exited() const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }

    // gdb's backtraces of every thread (at most 20,000 characters).
    std::string Backtraces() const {
        const std::string command =
            "gdb -p " + std::to_string(pid_) + " -batch -nx -ex 'thread apply all bt' 2>&1";
        FILE* gdb = popen(command.c_str(), "r");
        if (gdb == nullptr) {
            return "(gdb did not start)";
        }
        std::string text;
        char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, gdb)) > 0;) {
            text.append(chunk, n);
        }
        pclose(gdb);
        return text.substr(0, 20000);
    }

    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// Starts program with args after its name, as a Process named after the program.
inline std::unique_ptr<Process> StartProgram(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const EnvChanges& env,
                                             const std::filesystem::path& dir) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    return std::make_unique<Process>(words, env, dir,
                                     std::filesystem::path(program).filename().string());
}

// Runs a command to its end (at most 30 s) and answers its standard output.
inline std::string Command(const std::vector<std::string>& args, const EnvChanges& env,
                           const std::filesystem::path& dir, int* status = nullptr) {
    Process p(args, env, dir, "command");
    const int s = p.Wait(30);
    if (status != nullptr) {
        *status = s;
    }
    return p.Out();
}

// Calls main(argc, argv) with the words as its command line after the program's name.
template <class Main> auto WithArgv(std::vector<std::string> words, Main main) {
    words.insert(words.begin(), "lumora");
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    return main(static_cast<int>(words.size()), argv.data());
}

} // namespace lumora::host::test
