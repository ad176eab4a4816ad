// Videos to publish, end to end: the named sizes, the title and artist drawn from a song's tags,
// a background under the plug-in's marks (a colour, a picture, the song's cover art), transparent
// output, a batch of tagged songs, and the mistakes each can meet. The songs are made here by
// ffmpeg, with tags and cover art as real encoders write them; the frames are read back with
// ffmpeg, and the text with tesseract.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;

using test::Finished;

std::string ReadAll(const fs::path& path) {
    return test::ReadFile(path);
}

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A picture as RGBA bytes, row after row.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    const uint8_t* At(int x, int y) const {
        return &bytes[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                       static_cast<size_t>(x)) *
                      4];
    }
    uint32_t Rgb(int x, int y) const {
        const uint8_t* p = At(x, y);
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    uint8_t Alpha(int x, int y) const { return At(x, y)[3]; }
};

// Each pixel of the picture is drawn (the plug-in's) or shows the background.
std::vector<bool> DrawnPixels(const Rgba& over_one, const Rgba& over_other) {
    std::vector<bool> drawn;
    for (int y = 0; y < over_one.height; ++y) {
        for (int x = 0; x < over_one.width; ++x) {
            drawn.push_back(over_one.Rgb(x, y) == over_other.Rgb(x, y));
        }
    }
    return drawn;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFFU) -
                     static_cast<int>((b >> shift) & 0xFFU)) > tolerance) {
            return false;
        }
    }
    return true;
}

class MusicVideoTest : public test::FolderTest {
  protected:
    MusicVideoTest() : FolderTest("video") {}

    fs::path Path(const std::string& name) const { return dir_ / name; }

    // A shell command in the test's folder; true when it succeeds.
    bool Shell(const std::string& command) const { return test::Shell(dir_, command); }

    Finished Lumora(const std::vector<std::string>& args) const {
        return test::StartProgram(LUMORA_PROGRAM, args, {}, dir_)->Finish(test::RunLimit);
    }

    // Renders and expects success with nothing said on stderr.
    void Render(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"render"};
        all.insert(all.end(), args.begin(), args.end());
        const Finished run = Lumora(all);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.err, "");
    }

    // A picture of one colour, for cover art.
    void MakePicture(const std::string& name, const std::string& colour) const {
        ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x" + colour +
                          ":size=300x200 -frames:v 1 " + Quoted(name)));
    }

    // A quiet tone with title and artist tags and cover art, as FLAC, MP3 or M4A (by its name);
    // artist_tag names the tag the artist goes in.
    void MakeSong(const std::string& name, const std::string& title, const std::string& artist,
                  const std::string& cover_colour, const std::string& artist_tag = "artist") const {
        MakePicture(name + ".cover.png", cover_colour);
        const std::string extension = fs::path(name).extension().string();
        const std::string codec = extension == ".mp3"   ? "-c:a libmp3lame -id3v2_version 3 "
                                  : extension == ".m4a" ? "-c:a aac "
                                                        : "-c:a flac ";
        ASSERT_TRUE(Shell(
            "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=330:duration=1,volume=0.1 -i " +
            Quoted(name + ".cover.png") + " -map 0 -map 1 " + codec +
            "-c:v png -disposition:v attached_pic -metadata title=" + Quoted(title) +
            " -metadata " + artist_tag + "=" + Quoted(artist) + " " + Quoted(name)));
    }

    void MakeUntaggedSong(const std::string& name) const {
        ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -y -f lavfi -i "
                          "sine=frequency=330:duration=1,volume=0.1 " +
                          Quoted(name)));
    }

    // Frame `frame` (from 0) of a video or picture, decoded by ffmpeg (with the decoder asked
    // for, when given) as RGBA.
    Rgba Decode(const std::string& name, int width, int height, int frame = 0,
                const std::string& decoder = "") const {
        const fs::path raw = Path(name + ".rgba");
        EXPECT_TRUE(Shell("ffmpeg -nostdin -v error -y " + decoder + " -i " + Quoted(name) +
                          " -vf 'select=eq(n\\," + std::to_string(frame) +
                          ")' -frames:v 1 -f rawvideo -pix_fmt rgba " + Quoted(raw.string())));
        Rgba picture{width, height, {}};
        const std::string bytes = ReadAll(raw);
        picture.bytes.assign(bytes.begin(), bytes.end());
        EXPECT_EQ(picture.bytes.size(), static_cast<size_t>(width) * height * 4) << name;
        picture.bytes.resize(static_cast<size_t>(width) * height * 4);
        return picture;
    }

    // The text that tesseract reads (in the given languages, e.g. "ell") in the top `rows` rows
    // of a picture, with runs of whitespace made one space. The corner text is white over a dark
    // or coloured background and its shadow: the band is made black letters on white, by
    // brightness, which tesseract reads surely at the size the letters have (enlarging them
    // makes it take й for и and μ for µ).
    std::string ReadText(const std::string& picture, int rows, const std::string& languages) const {
        const std::string band = picture + ".band.png";
        const std::string text = picture + ".ocr";
        std::remove(Path(text + ".txt").c_str());
        EXPECT_TRUE(Shell("ffmpeg -nostdin -v error -y -i " + Quoted(picture) +
                          " -vf 'crop=iw:" + std::to_string(rows) +
                          ":0:0,format=gray,lut=y=if(gt(val\\,200)\\,0\\,255)' " + Quoted(band)));
        EXPECT_TRUE(Shell("tesseract " + Quoted(band) + " " + Quoted(text) + " -l " + languages +
                          " --psm 6"));
        std::string words;
        for (const std::string& word : test::Words(ReadAll(Path(text + ".txt")))) {
            words += (words.empty() ? "" : " ") + word;
        }
        return words;
    }

    std::string Probe(const std::string& name, const std::string& entries) const {
        const std::string command =
            "ffprobe -v error -select_streams v:0 -show_entries stream=" + entries +
            " -of csv=p=0 " + Quoted(Path(name).string());
        FILE* pipe = popen(command.c_str(), "r");
        std::string text;
        char buffer[256];
        while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) {
            text += buffer;
        }
        if (pipe != nullptr) {
            pclose(pipe);
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == ',')) {
            text.pop_back();
        }
        return text;
    }
};

// Renders of the same song, one frame each, as PNG; the frame is the first.
constexpr const char* Small = "320x240";

TEST_F(MusicVideoTest, EachNamedSizeGivesAVideoOfThatSize) {
    struct Case {
        std::vector<std::string> size;
        const char* expected;
    };
    const Case cases[] = {
        {{"--size", "720p"}, "1280,720"},
        {{"--size", "1080p"}, "1920,1080"},
        {{"--size", "1440p"}, "2560,1440"},
        {{"--size", "4K"}, "3840,2160"},
        {{"--size", "square"}, "1080,1080"},
        {{"--size", "vertical"}, "1080,1920"},
        // The video keeps its size; the plug-in draws a quarter of it, enlarged.
        {{"--size", "1080p", "--scale", "2"}, "1920,1080"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-o",       "sized.mp4", "--duration", "0.02",
                                      "--preset", "ultrafast", "-y"};
        args.insert(args.end(), c.size.begin(), c.size.end());
        Render(args);
        EXPECT_EQ(Probe("sized.mp4", "width,height"), c.expected) << c.size[1];
    }
    const Finished help = Lumora({"render", "--help"});
    for (const char* name : {"720p", "1080p", "1440p", "4k", "square", "vertical"}) {
        EXPECT_NE(help.out.find(name), std::string::npos) << name;
    }
}

// The text's corner differs from the same render without text; nothing else does.
TEST_F(MusicVideoTest, TagsDrawTheTitleAndArtistInTheirCornerOnly) {
    for (const char* song : {"song.flac", "song.mp3"}) {
        MakeSong(song, "Harbour Lights", "The Quayside Band", "204060");
        Render({song, "-o", "plain-%02d.png", "--size", Small, "--duration", "0.02", "-y"});
        Render({song, "-o", "text-%02d.png", "--size", Small, "--duration", "0.02", "--title",
                "auto", "--artist", "auto", "--text-corner", "top-right", "-y"});
        const Rgba plain = Decode("plain-01.png", 320, 240);
        const Rgba text = Decode("text-01.png", 320, 240);
        int changed = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool corner = x >= 160 && y < 120;
                if (!corner) {
                    ASSERT_EQ(text.Rgb(x, y), plain.Rgb(x, y)) << song << " " << x << "," << y;
                } else if (text.Rgb(x, y) != plain.Rgb(x, y)) {
                    ++changed;
                }
            }
        }
        EXPECT_GT(changed, 200) << song;
    }
}

// Corner text that OCR reads surely: large letters in the top-left corner of a frame whose marks
// keep to its middle rows, read from the top quarter.
constexpr const char* Readable = "1280x720";
constexpr int ReadableRows = 180;
const std::vector<std::string> ReadableText{"--size",   Readable,      "--text-corner",
                                            "top-left", "--text-size", "0.08"};

// Without an artist tag, the album artist is drawn.
TEST_F(MusicVideoTest, TheAlbumArtistStandsInForTheArtist) {
    MakeSong("song.m4a", "Title", "Album Band", "000000", "album_artist");
    std::vector<std::string> args{"song.m4a", "-o",  "artist-%02d.png", "--duration", "0.02",
                                  "--artist", "auto"};
    args.insert(args.end(), ReadableText.begin(), ReadableText.end());
    Render(args);
    EXPECT_EQ(ReadText("artist-01.png", ReadableRows, "eng"), "Album Band");
}

TEST_F(MusicVideoTest, TheTitleReadsBackThroughOcr) {
    MakeSong("song.flac", "Harbour Lights", "Quayside", "000000");
    Render({"song.flac", "-o", "frame-%02d.png", "--size", "1280x720", "--duration", "0.02",
            "--title", "auto", "--text-corner", "top-left", "--text-size", "0.08"});
    ASSERT_TRUE(Shell("tesseract frame-01.png ocr >/dev/null 2>&1"));
    EXPECT_NE(ReadAll(Path("ocr.txt")).find("Harbour Lights"), std::string::npos)
        << ReadAll(Path("ocr.txt"));
}

// Each script's letters are drawn as letters (a missing glyph would be drawn as a box), read back
// with that script's OCR data.
TEST_F(MusicVideoTest, TextInAnyScriptDraws) {
    MakeUntaggedSong("song.wav");
    struct Case {
        const char* title;
        const char* artist;
        const char* languages;
    };
    const Case cases[] = {
        {"Καλημέρα κόσμε", "Ελένη Παπαδάκη", "ell"},
        {"Здравствуйте", "Ольга Смирнова", "rus"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"song.wav", "-o",    "text-%02d.png", "--duration", "0.02",
                                      "--title",  c.title, "--artist",      c.artist,     "-y"};
        args.insert(args.end(), ReadableText.begin(), ReadableText.end());
        Render(args);
        EXPECT_EQ(ReadText("text-01.png", ReadableRows, c.languages),
                  std::string(c.title) + " " + c.artist);
    }
}

TEST_F(MusicVideoTest, AMissingTagDrawsNothingAndSaysNothing) {
    MakeUntaggedSong("song.wav");
    Render({"song.wav", "-o", "plain-%02d.png", "--size", Small, "--duration", "0.05"});
    Render({"song.wav", "-o", "auto-%02d.png", "--size", Small, "--duration", "0.05", "--title",
            "auto", "--artist", "auto"});
    for (const char* frame : {"01", "02", "03"}) {
        EXPECT_EQ(ReadAll(Path(std::string("plain-") + frame + ".png")),
                  ReadAll(Path(std::string("auto-") + frame + ".png")))
            << frame;
    }
}

// Two backgrounds tell the drawn pixels from the rest: the plug-in's pixels are the same over
// both. Every other pixel shows the colour, and every drawn one is the plug-in's own (as drawn
// over black), black arm pixels included.
TEST_F(MusicVideoTest, AColourShowsOnlyWhereThePluginDrewNothing) {
    MakeUntaggedSong("song.wav");
    const std::vector<std::string> common{"song.wav", "--size",  Small, "--duration",
                                          "0.1",      "--start", "0.3"};
    const auto render = [&](const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"-o", name + "-%02d.png"});
        args.insert(args.end(), more.begin(), more.end());
        Render(args);
    };
    render("plain", {});
    render("blue", {"--background", "#3366CC"});
    render("olive", {"--background", "#808000"});
    for (int frame = 0; frame < 6; ++frame) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", frame + 1);
        const Rgba plain = Decode(std::string("plain-") + number + ".png", 320, 240);
        const Rgba blue = Decode(std::string("blue-") + number + ".png", 320, 240);
        const Rgba olive = Decode(std::string("olive-") + number + ".png", 320, 240);
        const std::vector<bool> drawn = DrawnPixels(blue, olive);
        int marks = 0;
        int black_marks = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (drawn[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)]) {
                    ASSERT_EQ(blue.Rgb(x, y), plain.Rgb(x, y)) << x << "," << y;
                    ++marks;
                    black_marks += plain.Rgb(x, y) == 0 ? 1 : 0;
                } else {
                    ASSERT_EQ(blue.Rgb(x, y), 0x3366CCU) << x << "," << y;
                    ASSERT_EQ(plain.Rgb(x, y), 0U) << x << "," << y;
                }
            }
        }
        EXPECT_GT(marks, 300) << frame;
        EXPECT_GT(black_marks, 0) << frame;
    }
}

// Over black, a background changes nothing, whatever the trail does with the marks.
TEST_F(MusicVideoTest, TheTrailWorksOverABackgroundAsOverBlack) {
    MakeUntaggedSong("song.wav");
    for (const char* trail : {"clear", "keep", "fade"}) {
        const std::vector<std::string> common{"song.wav", "--size",  Small, "--duration",
                                              "0.1",      "--trail", trail, "-y"};
        std::vector<std::string> plain = common;
        plain.insert(plain.end(), {"-o", "plain-%02d.png"});
        Render(plain);
        std::vector<std::string> black = common;
        black.insert(black.end(), {"-o", "black-%02d.png", "--background", "#000000"});
        Render(black);
        for (const char* frame : {"01", "03", "06"}) {
            EXPECT_EQ(ReadAll(Path(std::string("plain-") + frame + ".png")),
                      ReadAll(Path(std::string("black-") + frame + ".png")))
                << trail << " " << frame;
        }
    }
}

TEST_F(MusicVideoTest, TheCoverArtIsTheBackground) {
    for (const char* song : {"song.flac", "song.mp3", "song.m4a"}) {
        MakeSong(song, "Title", "Artist", "C03020");
        Render({song, "-o", "cover-%02d.png", "--size", Small, "--duration", "0.02", "--background",
                "cover", "-y"});
        const Rgba frame = Decode("cover-01.png", 320, 240);
        // The corners are far from the marks.
        for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {319, 239}}) {
            EXPECT_TRUE(Near(frame.Rgb(x, y), 0xC03020, 2))
                << song << " " << std::hex << frame.Rgb(x, y);
        }
    }
}

// A picture beside the song serves when it has none inside; a picture is cropped to fill.
TEST_F(MusicVideoTest, ACoverBesideTheSongAndAPictureFillTheFrame) {
    MakeUntaggedSong("song.wav");
    MakePicture("cover.png", "20A040");
    Render({"song.wav", "-o", "beside-%02d.png", "--size", Small, "--duration", "0.02",
            "--background", "cover"});
    EXPECT_TRUE(Near(Decode("beside-01.png", 320, 240).Rgb(0, 0), 0x20A040, 2));
    // A tall picture, red above and blue below: filled to a wide frame, its middle shows.
    ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:size=100x400 -f lavfi "
                      "-i color=c=blue:size=100x400 -filter_complex vstack -frames:v 1 tall.png"));
    Render({"song.wav", "-o", "tall-%02d.png", "--size", Small, "--duration", "0.02",
            "--background", "tall.png"});
    const Rgba tall = Decode("tall-01.png", 320, 240);
    EXPECT_TRUE(Near(tall.Rgb(0, 0), 0xFF0000, 2)) << std::hex << tall.Rgb(0, 0);
    EXPECT_TRUE(Near(tall.Rgb(319, 239), 0x0000FF, 2)) << std::hex << tall.Rgb(319, 239);
}

TEST_F(MusicVideoTest, APictureThatCannotBeReadIsOneLineAndNoOutput) {
    MakeUntaggedSong("song.wav");
    { std::ofstream(Path("broken.png")) << "\x89PNG\r\n\x1a\n not really"; }
    { std::ofstream(Path("unknown.xyz")) << std::string(4096, '\x5a'); }
    for (const char* background : {"missing.png", "broken.png", "unknown.xyz", "cover"}) {
        const Finished run =
            Lumora({"render", "song.wav", "-o", "out.mp4", "--background", background});
        EXPECT_EQ(run.status, 1) << background;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(Path("out.mp4"))) << background;
    }
}

// Transparency: the plug-in's pixels opaque, the rest clear. The drawn pixels are known from two
// colour backgrounds.
TEST_F(MusicVideoTest, TransparentOutputKeepsAlphaOnTheMarksOnly) {
    MakeUntaggedSong("song.wav");
    const std::vector<std::string> common{"song.wav", "--size",  Small, "--duration",
                                          "0.05",     "--start", "0.3"};
    const auto render = [&](const std::string& output, const std::string& background) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"-o", output, "--background", background});
        Render(args);
    };
    render("blue-%02d.png", "#3366CC");
    render("olive-%02d.png", "#808000");
    render("clear-%02d.png", "transparent");
    render("clear.mov", "transparent");
    render("clear.webm", "transparent");
    // ProRes 4444 with alpha (the decoder gives it as 12-bit).
    EXPECT_EQ(Probe("clear.mov", "codec_name,pix_fmt").substr(0, 15), "prores,yuva444p");
    EXPECT_EQ(Probe("clear.webm", "codec_name"), "vp9");
    const std::vector<bool> drawn =
        DrawnPixels(Decode("blue-01.png", 320, 240), Decode("olive-01.png", 320, 240));
    const Rgba png = Decode("clear-01.png", 320, 240);
    const Rgba mov = Decode("clear.mov", 320, 240);
    const Rgba webm = Decode("clear.webm", 320, 240, 0, "-c:v libvpx-vp9");
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool mark = drawn[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)];
            ASSERT_EQ(png.Alpha(x, y), mark ? 255 : 0) << x << "," << y;
            ASSERT_EQ(mov.Alpha(x, y), mark ? 255 : 0) << x << "," << y;
            if (mark) {
                ASSERT_GE(webm.Alpha(x, y), 253) << x << "," << y;
            } else {
                ASSERT_LE(webm.Alpha(x, y), 2) << x << "," << y;
            }
        }
    }
}

// A fading mark's opacity steps down as its colours do: 255, 190, 142, 106, 79, ...
TEST_F(MusicVideoTest, FadingMarksArePartlyClear) {
    ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -y -f lavfi -i "
                      "sine=frequency=97:duration=1,volume=0.8 loud.wav"));
    Render({"loud.wav", "-o", "fade-%02d.png", "--size", Small, "--duration", "0.1", "--trail",
            "fade", "--background", "transparent"});
    const Rgba frame = Decode("fade-06.png", 320, 240);
    std::set<int> alphas;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            alphas.insert(frame.Alpha(x, y));
        }
    }
    EXPECT_TRUE(alphas.count(190) == 1 && alphas.count(142) == 1 && alphas.count(106) == 1);
    std::set<int> steps{0};
    for (int opacity = 255; opacity > 0; opacity = (opacity >> 1) + (opacity >> 2)) {
        steps.insert(opacity);
    }
    for (const int alpha : alphas) {
        EXPECT_EQ(steps.count(alpha), 1U) << alpha;
    }
}

// Each song of a batch gets its own title and cover.
TEST_F(MusicVideoTest, ABatchGivesEachSongItsOwnTitleAndCover) {
    MakeSong("red.flac", "Red Song", "Someone", "D01010");
    MakeSong("green.mp3", "Green Song", "Someone Else", "10D010");
    std::vector<std::string> args{"red.flac",     "green.mp3", "-o",      "{name}-%02d.png",
                                  "--duration",   "0.02",      "--title", "auto",
                                  "--background", "cover",     "--jobs",  "2"};
    args.insert(args.end(), ReadableText.begin(), ReadableText.end());
    Render(args);
    const Rgba red = Decode("red-01.png", 1280, 720);
    const Rgba green = Decode("green-01.png", 1280, 720);
    EXPECT_TRUE(Near(red.Rgb(1279, 0), 0xD01010, 2)) << std::hex << red.Rgb(1279, 0);
    EXPECT_TRUE(Near(green.Rgb(1279, 0), 0x10D010, 2)) << std::hex << green.Rgb(1279, 0);
    EXPECT_EQ(ReadText("red-01.png", ReadableRows, "eng"), "Red Song");
    EXPECT_EQ(ReadText("green-01.png", ReadableRows, "eng"), "Green Song");
}

TEST_F(MusicVideoTest, MistakesAreOneLineBeforeAnythingRuns) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--size", "8k"}, "--size 8k: expected WIDTHxHEIGHT"},
        {{"--background", "#12345"}, "--background #12345: expected a colour #RRGGBB"},
        {{"--background", "#GG0000"}, "--background #GG0000: expected a colour"},
        {{"--title", "bad \xFF byte"}, "--title bad \\xFF byte: not valid UTF-8"},
        {{"--artist", "cut \xC3"}, "--artist cut \\xC3: not valid UTF-8"},
        {{"--text-corner", "middle"}, "--text-corner middle: expected top-left"},
        {{"--text-size", "2"}, "--text-size 2: expected a part of the height"},
        {{"--background", "transparent", "-o", "out.mp4"}, "needs an output with an alpha"},
        {{"--background", "transparent", "-o", "out.gif"}, "needs an output with an alpha"},
        {{"--size", "1080p", "--scale", "7"}, "does not divide by --scale 7"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (std::find(args.begin(), args.end(), "-o") == args.end()) {
            args.insert(args.end(), {"-o", "out.webm"});
        }
        const Finished run = Lumora(args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(Path("out.webm")));
    }
}

} // namespace
} // namespace lumora::host
