// Sound files as a music library holds them, made in the test by ffmpeg and sox from signals with
// sharp attacks (a square wave's edges, clicks, noise bursts) and tones: Vorbis with block
// switching, chained Ogg, Opus, MP3 with its encoder's header and tags, AAC, FLAC with a picture,
// WAV with extra chunks, AIFF, Matroska and WebM. Each decodes through the host to ffmpeg's own
// decode of it, sample record for sample record and picture for picture, and the program renders
// them all; damaged files are refused where the damage lies. Also: a batch writes into an output
// folder that it makes.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_file.h"
#include "av/ogg_pages.h"
#include "drawn_frames.h"
#include "fixtures.h"
#include "module/module_loader.h"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;

using test::Finished;
using test::ReadFile;
using test::RunLimit;
using test::Shell;

constexpr int Fps = 12; // every frame of a few seconds, a twelfth of a second apart

// The signals, 16-bit stereo WAVs: the square wave of a real report that Ogg Vorbis files were
// refused with (its edges make the encoder switch block sizes), and a tone with clicks and noise
// bursts in one channel against a low square wave in the other, at 44.1 and 48 kHz.
const char* const Signals =
    "sox -n -r 44100 -c 2 -b 16 square.wav synth 2 square 2 vol 0.5 && "
    "ffmpeg -nostdin -v error -y -f lavfi -i "
    "\"aevalsrc='0.4*sin(2*PI*330*t)+0.5*lt(mod(t,0.37),0.004)+0.3*lt(mod(t,0.61),0.05)*"
    "(random(0)-0.5)|0.5*sgn(sin(2*PI*3*t))+0.2*sin(2*PI*1187*t)':s=44100:d=2\" "
    "-c:a pcm_s16le mix.wav && "
    "ffmpeg -nostdin -v error -y -i mix.wav -ar 48000 -c:a pcm_s16le mix48.wav && "
    "ffmpeg -nostdin -v error -y -f lavfi -i color=c=orange:s=64x64:d=1 -frames:v 1 cover.png";

const std::string FF = "ffmpeg -nostdin -v error -y ";
const std::string Cover = "-i cover.png -map 0:a -map 1:v -c:v png -disposition:v attached_pic ";

// What ffmpeg says of good files as it opens them, not of their sound: a length estimated from
// the bit rate (raw ADTS, MP3 without a header of its encoder's), a channel layout it assumes
// (AIFF), a cover picture's stream without a time scale (M4A).
bool IsOnlyANote(const std::string& line) {
    for (const char* note :
         {"Estimating duration from bitrate", "Guessed Channel Layout", "timescale not set"}) {
        if (line.find(note) != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct RealFile {
    const char* name;    // the file made
    std::string command; // how it is made, in the test's folder
    int frame;           // the codec's frame in samples: how far the length may be off
};

std::vector<RealFile> Corpus() {
    return {
        // Vorbis in Ogg: the square wave at low, middle and top quality, by ffmpeg and by sox,
        // and the mixed signal.
        {"square-q0.ogg", FF + "-i square.wav -c:a libvorbis -q:a 0 square-q0.ogg", 2048},
        {"square-q5.ogg", FF + "-i square.wav -c:a libvorbis -q:a 5 square-q5.ogg", 2048},
        {"square-q10.ogg", FF + "-i square.wav -c:a libvorbis -q:a 10 square-q10.ogg", 2048},
        {"square-sox.ogg", "sox square.wav square-sox.ogg", 2048},
        {"mix.oga", FF + "-i mix.wav -c:a libvorbis -q:a 3 -f ogg mix.oga", 2048},
        // Two Ogg streams one after the other, as recordings of a radio stream are.
        {"chained.ogg",
         FF + "-i mix.wav -c:a libvorbis -q:a 2 part1.ogg && " + FF +
             "-i square.wav -c:a libvorbis -q:a 8 part2.ogg && cat part1.ogg part2.ogg "
             ">chained.ogg",
         2048},
        // Vorbis and Opus in pages of a quarter second, as streaming encoders page them.
        {"pages.ogg", FF + "-i mix.wav -c:a libvorbis -page_duration 250000 pages.ogg", 2048},
        {"pages.opus", FF + "-i mix48.wav -c:a libopus -page_duration 250000 pages.opus", 960},
        // Opus: its pre-skip, the shortest and the longest frames. (Not chained: ffmpeg's own
        // demuxer cannot follow a second Opus stream.)
        {"short-frames.opus",
         FF + "-i mix48.wav -c:a libopus -frame_duration 2.5 short-frames.opus", 960},
        {"long-frames.opus", FF + "-i mix.wav -c:a libopus -frame_duration 60 long-frames.opus",
         2880},
        // MP3 with the encoder's Xing/LAME header (delay and padding), VBR, ID3v2 and a cover.
        {"cbr.mp3", FF + "-i mix.wav -c:a libmp3lame -b:a 128k cbr.mp3", 1152},
        {"vbr.mp3", FF + "-i square.wav -c:a libmp3lame -q:a 4 vbr.mp3", 1152},
        {"tagged.mp3",
         FF + "-i mix.wav " + Cover +
             "-c:a libmp3lame -q:a 2 -id3v2_version 3 -metadata title=Song -metadata "
             "artist=Band tagged.mp3",
         1152},
        {"sox.mp3", "sox square.wav sox.mp3", 1152},
        // AAC-LC (the encoder here writes no SBR) in M4A with a cover, and raw ADTS.
        {"aac.m4a", FF + "-i mix.wav " + Cover + "-c:a aac -b:a 128k aac.m4a", 1024},
        {"adts.aac", FF + "-i square.wav -c:a aac -b:a 96k adts.aac", 1024},
        // FLAC with an embedded picture and tags, a small block size, and by libFLAC (sox).
        {"picture.flac", FF + "-i mix.wav " + Cover + "-c:a flac -metadata title=Song picture.flac",
         4608},
        {"small-blocks.flac", FF + "-i square.wav -c:a flac -frame_size 576 small-blocks.flac",
         4608},
        {"sox.flac", "sox mix.wav -C 8 sox.flac", 4608},
        // WAV with LIST and bext chunks in WAVE_FORMAT_EXTENSIBLE; AIFF and AIFF-C.
        {"chunks.wav",
         FF + "-i mix.wav -c:a pcm_s24le -write_bext 1 -metadata title=Song -metadata "
              "encoded_by=Test -metadata originator=Test chunks.wav",
         0},
        {"song.aiff", FF + "-i mix.wav -c:a pcm_s16be song.aiff", 0},
        {"song.aifc", "sox mix.wav -e floating-point song.aifc", 0},
        // Matroska and WebM audio, whose timestamps count milliseconds.
        {"vorbis.mka", FF + "-i square.wav -c:a libvorbis -q:a 4 vorbis.mka", 2048},
        {"flac.mka", FF + "-i mix.wav -c:a flac flac.mka", 4608},
        {"opus.webm", FF + "-i mix.wav -c:a libopus -b:a 96k opus.webm", 960},
        {"vorbis.webm", FF + "-i mix.wav -c:a libvorbis -q:a 1 vorbis.webm", 2048},
    };
}

// Every frame of the whole sound, drawn small.
test::Pictures DrawFrames(const PluginModule& module, AudioSource& audio) {
    return test::DrawFrames(module.Descriptor(), audio, 64, 48, Fps,
                            audio.Length() * Fps / audio.SampleRate());
}

// The sample bytes of every frame's record, both channels.
std::vector<int> RecordBytes(AudioSource& audio) {
    std::vector<int> bytes;
    const int64_t frames = audio.Length() * Fps / audio.SampleRate();
    for (int64_t k = 0; k < frames; ++k) {
        const std::vector<int> frame = test::FrameBytes(audio, k, Fps);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// The program run with args in dir, to its end.
Finished Lumora(const fs::path& dir, const std::vector<std::string>& args) {
    return test::StartProgram(LUMORA_PROGRAM, args, {}, dir)->Finish(RunLimit);
}

// Files made in a folder of their own for a suite of tests, each with ffmpeg's decode beside it.
class MadeFilesTest : public ::testing::Test {
  protected:
    static void MakeFiles(const std::vector<RealFile>& files) {
        folder_ = std::make_unique<test::TempFolder>("real");
        dir_ = folder_->Path();
        ASSERT_TRUE(Shell(dir_, Signals)) << ReadFile(dir_ / "tools.txt");
        // Made two at a time, each file then decoded by ffmpeg at the strictness a user meets:
        // its warnings kept in NAME.warnings.
        std::string all;
        for (const RealFile& f : files) {
            const std::string name = f.name;
            all += "(" + f.command + " && ffmpeg -nostdin -v warning -i " + name +
                   " -map 0:a:0 -c:a pcm_f32le -y " + name + ".wav 2>" + name + ".warnings) & ";
            all += "[ $(jobs -r | wc -l) -lt 2 ] || wait -n; ";
        }
        ASSERT_TRUE(Shell(dir_, all + "wait"));
        for (const RealFile& f : files) {
            const std::string name = f.name;
            ASSERT_TRUE(fs::exists(dir_ / (name + ".wav")))
                << name << ": " << ReadFile(dir_ / "tools.txt");
            std::istringstream warnings(ReadFile(dir_ / (name + ".warnings")));
            for (std::string line; std::getline(warnings, line);) {
                EXPECT_TRUE(IsOnlyANote(line)) << name << ": " << line;
            }
        }
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static inline std::unique_ptr<test::TempFolder> folder_;
    static inline fs::path dir_;
};

// The whole corpus, made once for the one test that reads it all.
class RealFilesTest : public MadeFilesTest {
  protected:
    static void SetUpTestSuite() { MakeFiles(Corpus()); }
};

// A few of its files, to damage and to render into new folders.
class FewFilesTest : public MadeFilesTest {
  protected:
    static void SetUpTestSuite() {
        std::vector<RealFile> few;
        for (const RealFile& f : Corpus()) {
            const std::string name = f.name;
            if (name == "square-q5.ogg" || name == "mix.oga" || name == "chained.ogg" ||
                name == "pages.ogg" || name == "pages.opus" || name == "picture.flac" ||
                name == "cbr.mp3") {
                few.push_back(f);
            }
        }
        MakeFiles(few);
    }
};

// The files hold what their names say they hold.
void ExpectWhatTheCorpusClaims(const fs::path& dir) {
    const std::string chunks = ReadFile(dir / "chunks.wav");
    EXPECT_EQ(chunks.substr(20, 2), std::string("\xFE\xFF", 2)); // WAVE_FORMAT_EXTENSIBLE
    EXPECT_NE(chunks.find("bext"), std::string::npos);
    EXPECT_NE(chunks.find("LIST"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "song.aifc").substr(8, 4), "AIFC");
    EXPECT_EQ(ReadFile(dir / "tagged.mp3").substr(0, 3), "ID3");
    EXPECT_NE(ReadFile(dir / "cbr.mp3").find("Info"), std::string::npos); // LAME's CBR header
    EXPECT_NE(ReadFile(dir / "vbr.mp3").find("Xing"), std::string::npos);
    for (const char* chained : {"chained.ogg"}) {
        const std::string ogg = ReadFile(dir / chained);
        size_t streams = 0;
        // Each stream's first page is a beginning-of-stream page (header type 2).
        for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 4)) {
            streams += ogg[at + 5] == 2 ? 1 : 0;
        }
        EXPECT_EQ(streams, 2U) << chained;
    }
}

// Each file decodes whole, to the length of ffmpeg's decode within a codec frame, and every
// frame's samples and picture equal those drawn from ffmpeg's decode of it as a float WAV.
void ExpectFfmpegsFrames(const fs::path& dir) {
    const PluginModule module(LUMORA_MODULE);
    for (const RealFile& f : Corpus()) {
        SCOPED_TRACE(f.name);
        try {
            const auto audio = OpenAudioFile(dir / f.name);
            const auto decoded = OpenAudioFile(dir / (std::string(f.name) + ".wav"));
            ASSERT_EQ(audio->SampleRate(), decoded->SampleRate());
            EXPECT_LE(std::abs(audio->Length() - decoded->Length()), f.frame)
                << audio->Length() << " samples against " << decoded->Length();
            EXPECT_TRUE(RecordBytes(*audio) == RecordBytes(*decoded));
            EXPECT_TRUE(DrawFrames(module, *audio) == DrawFrames(module, *decoded));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// The program renders every file of the corpus in one batch, and the square wave of the report
// alone, from Ogg Vorbis.
void ExpectTheProgramRendersThemAll(const fs::path& dir) {
    std::vector<std::string> args{"render"};
    for (const RealFile& f : Corpus()) {
        args.emplace_back(f.name);
    }
    args.insert(args.end(), {"-f", "null", "--size", "64x48", "--fps", "12"});
    const Finished batch = Lumora(dir, args);
    EXPECT_EQ(batch.status, 0) << batch.err;
    const std::string summary = std::to_string(Corpus().size()) +
                                " files: " + std::to_string(Corpus().size()) + " done, 0 failed";
    EXPECT_NE(batch.out.find(summary), std::string::npos) << batch.out << batch.err;

    ASSERT_TRUE(Shell(dir, "sox -n -r 44100 -c 2 clk.wav synth 6 square 2 vol 0.5 && " + FF +
                               "-i clk.wav -c:a libvorbis clk.ogg"));
    const Finished square = Lumora(
        dir, {"render", "clk.ogg", "-o", "clk.mp4", "--size", "64x48", "--preset", "ultrafast"});
    EXPECT_EQ(square.status, 0) << square.err;
    EXPECT_GT(fs::file_size(dir / "clk.mp4"), 0U);
}

// All of the above, on one making of the corpus.
TEST_F(RealFilesTest, EveryFileRendersTheFramesOfFfmpegsDecode) {
    ExpectWhatTheCorpusClaims(dir_);
    ExpectFfmpegsFrames(dir_);
    ExpectTheProgramRendersThemAll(dir_);
}

// An Ogg page's header: where it lies, its flags, its granule position and stream.
struct OggPage {
    size_t at = 0;
    size_t size = 0;
    bool first = false; // beginning of its stream
    int64_t granule = -1;
    uint32_t serial = 0;
};

uint64_t LittleEndian(const std::string& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

std::vector<OggPage> OggPages(const std::string& ogg) {
    std::vector<OggPage> pages;
    for (size_t at = ogg.find("OggS"); at != std::string::npos && at + 27 <= ogg.size();) {
        OggPage page;
        page.at = at;
        page.first = (ogg[at + 5] & 2) != 0;
        page.granule = static_cast<int64_t>(LittleEndian(ogg, at + 6, 8));
        page.serial = static_cast<uint32_t>(LittleEndian(ogg, at + 14, 4));
        const size_t segments = static_cast<unsigned char>(ogg[at + 26]);
        page.size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) {
            page.size += static_cast<unsigned char>(ogg[at + 27 + i]);
        }
        pages.push_back(page);
        at = ogg.find("OggS", at + page.size);
    }
    return pages;
}

// The time of the last sample of the Ogg pages that lie whole before byte `end`, read from their
// granule positions as a player would: Vorbis counts samples at its rate, Opus at 48 kHz after
// its pre-skip, and each link of a chain starts where the last one ended.
double OggSecondsBefore(const std::string& ogg, size_t end) {
    double link_start = 0;
    double rate = 0;
    int64_t skip = 0;
    double last = 0; // the last good sample's time within its link
    bool data = false;
    for (const OggPage& page : OggPages(ogg)) {
        if (page.at + page.size > end) {
            break;
        }
        const size_t body = page.at + 27 + static_cast<unsigned char>(ogg[page.at + 26]);
        if (page.first) {
            if (data) { // the next link of a chain
                link_start += last;
                last = 0;
                data = false;
            }
            if (ogg.compare(body, 8, "OpusHead") == 0) {
                rate = 48000;
                skip = static_cast<int64_t>(LittleEndian(ogg, body + 10, 2));
            } else {
                rate = static_cast<double>(LittleEndian(ogg, body + 12, 4)); // Vorbis
                skip = 0;
            }
            continue;
        }
        data = true;
        if (page.granule > 0) {
            last = static_cast<double>(std::max<int64_t>(page.granule - skip, 0)) / rate;
        }
    }
    return link_start + last;
}

// The seconds after ": damaged at " in a line; -1 without it.
double DamagedAtSeconds(const std::string& line) {
    const std::string prefix = ": damaged at ";
    const size_t at = line.find(prefix);
    return at == std::string::npos ? -1 : std::atof(line.c_str() + at + prefix.size());
}

// A damaged file made from one of the corpus and where its good samples end.
struct Damage {
    const char* from;
    const char* kind; // "garbage": 400 bytes overwritten two thirds in; "page": the middle page
                      // removed; "cut": the file cut to 60 %
};

// Damage is refused with one line naming where it lies: Ogg pages whose checksums fail (the
// demuxer skips them and says so only in its log), an Ogg page taken out, an Ogg file cut short,
// a FLAC frame's checksum. The position is that of the last good sample: for Ogg, the granule
// position of the last whole page before the damage (within 50 ms, the decoder's frame and
// rounding); for FLAC, two thirds through the sound (within half a second: its frames vary in
// size with the signal).
TEST_F(FewFilesTest, DamageIsRefusedWhereItLies) {
    const std::vector<Damage> cases = {
        {"square-q5.ogg", "garbage"}, {"mix.oga", "garbage"}, {"chained.ogg", "garbage"},
        {"picture.flac", "garbage"},  {"pages.ogg", "page"},  {"pages.opus", "page"},
        {"pages.ogg", "cut"},         {"pages.opus", "cut"},
    };
    for (const Damage& d : cases) {
        const std::string damaged = std::string(d.kind) + "-" + d.from;
        SCOPED_TRACE(damaged);
        std::string bytes = ReadFile(dir_ / d.from);
        size_t end = 0; // the first byte that is no longer as it was
        if (std::string(d.kind) == "garbage") {
            end = bytes.size() * 2 / 3;
            for (size_t i = end; i < end + 400; ++i) {
                bytes[i] = static_cast<char>(i * 37);
            }
        } else if (std::string(d.kind) == "page") {
            const std::vector<OggPage> pages = OggPages(bytes);
            ASSERT_GE(pages.size(), 8U);
            const OggPage& middle = pages[pages.size() / 2];
            end = middle.at;
            bytes.erase(middle.at, middle.size);
        } else {
            end = bytes.size() * 6 / 10;
            bytes.resize(end);
        }
        std::ofstream(dir_ / damaged, std::ios::binary) << bytes;
        const double expected =
            fs::path(d.from).extension() == ".flac"
                ? static_cast<double>(OpenAudioFile(dir_ / d.from)->Length()) * 2 / 3 / 44100
                : OggSecondsBefore(bytes, end);
        const double tolerance = fs::path(d.from).extension() == ".flac" ? 0.5 : 0.05;
        const Finished run = Lumora(dir_, {"render", damaged, "-f", "null", "--size", "64x48"});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.err.find(damaged + ": damaged at "), std::string::npos) << run.err;
        EXPECT_NEAR(DamagedAtSeconds(run.err), expected, tolerance) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// A live stream stops wherever it is stopped: its missing end is damage only where an end is
// expected, while a page taken out is damage either way.
TEST_F(FewFilesTest, AnEndIsExpectedOnlyOfFiles) {
    const std::string ogg = ReadFile(dir_ / "pages.ogg");
    const std::string cut = ogg.substr(0, ogg.size() * 6 / 10);
    std::string gap = ogg;
    const std::vector<OggPage> pages = OggPages(ogg);
    gap.erase(pages[pages.size() / 2].at, pages[pages.size() / 2].size);
    auto check = [](const std::string& bytes, OggPageCheck::End end) {
        OggPageCheck pages(end);
        pages.Feed(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        return pages.Finish().has_value();
    };
    EXPECT_FALSE(check(ogg, OggPageCheck::End::Expected));
    EXPECT_TRUE(check(cut, OggPageCheck::End::Expected));
    EXPECT_FALSE(check(cut, OggPageCheck::End::NotExpected));
    EXPECT_TRUE(check(gap, OggPageCheck::End::NotExpected));
}

// A batch writes into an output folder it makes; a render that writes nothing takes back the
// folders it made, and a folder that cannot be made fails with one line.
TEST_F(FewFilesTest, OutputFoldersAreMadeAndTakenBack) {
    const Finished batch = Lumora(
        dir_, {"render", "square-q5.ogg", "mix.oga", "-o", "new/{name}.mp4", "--size", "64x48",
               "--preset", "ultrafast", "--duration", "1", "--sheet", "new/sheets/{name}.png"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    for (const char* made : {"new/square-q5.mp4", "new/mix.mp4", "new/sheets/mix.png"}) {
        EXPECT_TRUE(fs::is_regular_file(dir_ / made)) << made;
    }

    std::ofstream(dir_ / "bad.ogg") << "OggS and then nothing that decodes";
    const Finished failed =
        Lumora(dir_, {"render", "bad.ogg", "-o", "gone/deeper/{name}.mp4", "--size", "64x48"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(fs::exists(dir_ / "gone"));

    // Fails once drawing has begun: the folders made for it go with the half-written video.
    std::string cut = ReadFile(dir_ / "cbr.mp3");
    std::ofstream(dir_ / "cut.mp3", std::ios::binary) << cut.substr(0, cut.size() / 2);
    const Finished late = Lumora(dir_, {"render", "cut.mp3", "-o", "late/a/b.mp4", "--size",
                                        "64x48", "--preset", "ultrafast"});
    EXPECT_EQ(late.status, 1) << late.err;
    EXPECT_NE(late.err.find("cut short"), std::string::npos) << late.err;
    EXPECT_FALSE(fs::exists(dir_ / "late"));

    const Finished blocked = Lumora(dir_, {"render", "mix.oga", "-o", "mix.wav/a.mp4"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("cannot make output directory mix.wav"), std::string::npos)
        << blocked.err;
    EXPECT_EQ(std::count(blocked.err.begin(), blocked.err.end(), '\n'), 1) << blocked.err;
}

} // namespace
} // namespace lumora::host
