/*
 * Turns the events of a running show into single lines on stderr, worded for people or built as
 * JSON according to style_. Each public method picks the form and builds the whole line; the song
 * and title events share NowPlaying, and the figures share two helpers that give the same numbers
 * in both forms. All output then ends in Line. The object's two members are set in the constructor
 * and only read afterwards, so the methods need no order of calls.
 */
#include "stream/stream_report.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "base/masked_url.h"
#include "base/report.h"

namespace lumora::host {

namespace {

using Json = nlohmann::json;

// Without a title the masked input stands in for it, and an artist is added either way: title
// "Dawn" and artist "Ada" give "Dawn - Ada".
std::string SongText(const std::string& input, const InputTags& tags) {
    std::string text = tags.title.empty() ? MaskedUrl(input) : tags.title;
    if (!tags.artist.empty()) {
        text += " - " + tags.artist;
    }
    return text;
}

// The format must take exactly one double. A result longer than 63 characters is cut, not written
// past the buffer.
std::string Number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// behind_seconds is positive when the wall clock is ahead of the show: 20.5 s of wall time with 20
// s streamed gives 0.5.
Json FiguresJson(const char* event, const StreamFigures& f) {
    Json json = {{"event", event},
                 {"stream_seconds", f.stream_seconds},
                 {"wall_seconds", f.wall_seconds},
                 {"behind_seconds", f.wall_seconds - f.stream_seconds},
                 {"frames_sent", f.frames_sent},
                 {"frames_dropped", f.frames_dropped},
                 {"bits_per_second", f.bits_per_second}};
    // The input keys are left out, not set to null, when there is no live input, so a reader of
    // the JSON must expect them to be missing.
    if (f.input) {
        json["input_seconds"] = f.input->held_seconds;
        json["input_ppm"] = f.input->ppm;
    }
    return json;
}

// The same numbers as FiguresJson, rounded: 4500000 bits a second reads "4500 kbit/s", and the
// signed format shows a show 0.5 s behind as "+0.500 s".
std::string FiguresText(const StreamFigures& f) {
    std::string text =
        Number("%.1f s streamed", f.stream_seconds) + ", " + std::to_string(f.frames_sent) +
        " frames sent, " + std::to_string(f.frames_dropped) + " dropped, " +
        Number("%.0f kbit/s", f.bits_per_second / 1000) + ", " +
        Number("%+.3f s", f.wall_seconds - f.stream_seconds) + " from the wall clock";
    if (f.input) {
        text += Number(", %.2f s of input held", f.input->held_seconds) +
                Number(" (%+.0f ppm)", f.input->ppm);
    }
    return text;
}

} // namespace

StreamReport::StreamReport(StreamProgress style, std::vector<std::string> secrets)
    : style_(style), secrets_(std::move(secrets)) {}

// Secrets are taken out of the finished text, so this covers whatever a caller put in, error
// messages included. The newline is added here; callers pass none.
void StreamReport::Line(const std::string& text) const {
    const std::string shown = WithoutSecrets(text, secrets_);
    std::fprintf(stderr, "%s\n", shown.c_str());
    std::fflush(stderr);
}

void StreamReport::SongStarted(const std::string& input, const InputTags& tags, const FrameTime& at,
                               int64_t sample) {
    NowPlaying("song", input, tags, at, sample);
}

// Passes no sample, so a "title" event has no "sample" key.
void StreamReport::TagsChanged(const std::string& input, const InputTags& tags,
                               const FrameTime& at) {
    NowPlaying("title", input, tags, at);
}

void StreamReport::NowPlaying(const char* event, const std::string& input, const InputTags& tags,
                              const FrameTime& at, std::optional<int64_t> sample) const {
    if (style_ == StreamProgress::Json) {
        Json line{{"event", event},      {"input", MaskedUrl(input)},
                  {"title", tags.title}, {"artist", tags.artist},
                  {"frame", at.frame},   {"stream_seconds", at.seconds}};
        if (sample) {
            line["sample"] = *sample;
        }
        // Tags may hold bytes that are not UTF-8, on which a plain dump() throws; the replace
        // handler writes U+FFFD instead. Indent -1 keeps the object on one line, and line breaks
        // inside strings come out escaped.
        Line(line.dump(-1, ' ', false, Json::error_handler_t::replace));
    } else {
        Line("lumora: now playing " + SongText(input, tags));
    }
}

void StreamReport::Skipped(const std::string& input, const std::string& why) {
    if (style_ == StreamProgress::Json) {
        Line(Json{{"event", "skipped"}, {"input", MaskedUrl(input)}, {"error", why}}.dump(
            -1, ' ', false, Json::error_handler_t::replace));
    } else {
        Line("lumora: skipped " + MaskedUrl(input) + ": " + why);
    }
}

void StreamReport::InputChanged(const std::string& input, const InputNotice& notice) {
    if (style_ == StreamProgress::Json) {
        // Whatever is neither Lost nor Retrying is reported as back, so a new Kind needs its own
        // case here.
        const char* event = notice.kind == InputNotice::Kind::Lost       ? "input_lost"
                            : notice.kind == InputNotice::Kind::Retrying ? "input_retrying"
                                                                         : "input_back";
        Line(Json{{"event", event}, {"input", MaskedUrl(input)}, {"message", notice.line}}.dump(
            -1, ' ', false, Json::error_handler_t::replace));
    } else {
        Line(ProblemLine(notice.line));
    }
}

void StreamReport::ConnectionUp(const std::string& output) {
    if (style_ == StreamProgress::Json) {
        Line(Json{{"event", "connected"}, {"output", MaskedUrl(output)}}.dump());
    } else {
        Line("lumora: streaming to " + MaskedUrl(output));
    }
}

void StreamReport::ConnectionDown(const std::string& output, const std::string& why,
                                  double retry_seconds) {
    if (style_ == StreamProgress::Json) {
        Line(Json{{"event", "disconnected"},
                  {"output", MaskedUrl(output)},
                  {"error", why},
                  {"retry_seconds", retry_seconds}}
                 .dump(-1, ' ', false, Json::error_handler_t::replace));
    } else {
        // %g drops trailing zeros: 2.0 shows as "2", 0.5 as "0.5".
        Line("lumora: " + MaskedUrl(output) + ": " + why + "; trying again in " +
             Number("%g", retry_seconds) + " s");
    }
}

// Reported in JSON only; for people, the line from ConnectionDown has already announced the next
// try.
void StreamReport::ReconnectAttempt(const std::string& output, int attempt) {
    if (style_ == StreamProgress::Json) {
        Line(Json{{"event", "reconnecting"}, {"output", MaskedUrl(output)}, {"attempt", attempt}}
                 .dump());
    }
}

void StreamReport::Figures(const StreamFigures& figures) {
    if (style_ == StreamProgress::Json) {
        // Only numbers and fixed names are in this object, so the plain dump() meets no invalid
        // UTF-8.
        Line(FiguresJson("figures", figures).dump());
    } else {
        Line("lumora: " + FiguresText(figures));
    }
}

void StreamReport::Ended(const StreamFigures& figures, const std::string& why) {
    if (style_ == StreamProgress::Json) {
        // The same keys as a "figures" event, with the reason added.
        Json end = FiguresJson("ended", figures);
        end["why"] = why;
        Line(end.dump(-1, ' ', false, Json::error_handler_t::replace));
    } else {
        Line("lumora: " + why + ": " + FiguresText(figures));
    }
}

} // namespace lumora::host
