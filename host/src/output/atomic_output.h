// An output file that appears under its final name only when complete: it is written under a
// hidden temporary name in the same directory and renamed at Commit. Until then, and whenever
// the render fails or is interrupted, the temporary file is removed. A missing folder for it is
// made, and taken back when nothing was written into it.
// A locked output (the default) is also claimed with an OutputLock while it is written, which
// keeps the temporary file's name, so that the next claimant removes one a killed writer left.
#pragma once

#include <filesystem>
#include <memory>

namespace lumora::host {

class OutputLock;

class AtomicOutput {
  public:
    // Unlocked: for the many files of one output that is claimed as a whole (a PNG sequence).
    enum class Claim { Locked, Unlocked };

    // Throws HostError when final exists and force is false (OutputExists), when another
    // process writes it (OutputBusy), or when its folder cannot be made (or, without
    // make_folder, is missing) or is not writable.
    AtomicOutput(std::filesystem::path final_path, bool force, bool make_folder = true,
                 Claim claim = Claim::Locked);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    const std::filesystem::path& TempPath() const { return temp_; }
    const std::filesystem::path& FinalPath() const { return final_; }
    void Commit();

  private:
    bool MakeFolderAgain(const std::filesystem::path& dir, bool make_folder, int attempt);
    void RemoveMadeDirectories() const;

    std::filesystem::path final_;
    std::unique_ptr<OutputLock> lock_; // released after the temporary file is gone
    std::filesystem::path temp_;
    std::filesystem::path made_; // the topmost folder made for it; empty when none was
    bool committed_ = false;
};

// The overwrite check alone, for outputs that are checked before anything is written.
void CheckOverwrite(const std::filesystem::path& path, bool force);

// A temporary file of our own elsewhere (for example the demo's sound track for the encoder),
// removed when it goes out of scope.
class TempFile {
  public:
    explicit TempFile(const std::string& suffix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace lumora::host
