/*
 * Declares the options of the render subcommand and, after the parse, turns them into one render
 * or a batch. AddRender binds options to fields of the RenderOptions and RenderWords it is given,
 * so both must outlive the parse and the call to ReadRenderWords. That function settles and checks
 * everything the renders share on a single pattern, and only then makes one render for each input.
 */
#include "cli/render_options.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "audio/demo_signal.h"
#include "base/host_error.h"
#include "cli/batch_names.h"
#include "cli/help_text.h"
#include "cli/input_list.h"
#include "cli/named_sizes.h"
#include "cli/option_values.h"
#include "encoder/video_format.h"

namespace lumora::host {

namespace {

// The options of a worker that renders its share of a catalogue.
void AddCatalogueOptions(CLI::App& c, RenderWords& words) {
    // These three are only stored as text here; RenderCommandLine gives them meaning once the
    // parse is over.
    c.add_option("--inputs-from", words.inputs_from,
                 "Also render the sound files listed in FILE, one path a line ('-': standard "
                 "input); blank lines and lines starting with # are skipped")
        ->type_name("FILE");
    c.add_option("--shard", words.shard,
                 "Render only the inputs whose place in the whole list, from 1, is K modulo N "
                 "(K from 1 to N, or from 0), so that N workers split the list; {index} stays "
                 "the place in the whole list")
        ->type_name("K/N");
    c.add_option("--progress", words.progress,
                 ChoiceHelp(ProgressOption, ProgressOption.fallback, ValuesShown::WithHelp))
        ->type_name("STYLE");
}

// What the render's words make: one render, or a batch. A list, a shard or JSON progress make
// a batch even of one input, so that a worker skips outputs that exist and reports alike.
std::variant<RenderOptions, RenderBatch>
RenderCommandLine(const CLI::App& c, const RenderWords& words, const RenderOptions& render) {
    const auto given = [&](const char* option) { return c.count(option) > 0; };
    // Starts from the same fallback that the help shows, and is replaced only when --progress was
    // given.
    ProgressStyle progress = ProgressOption.fallback;
    if (given("--progress")) {
        const std::optional<ProgressStyle> named =
            EnumFromName(ProgressOption.values, words.progress);
        if (!named) {
            throw HostError("--progress " + words.progress + ": give " +
                            NamesText(ProgressOption.values));
        }
        progress = *named;
    }
    // Parsed before the list is read, so a bad share is reported without waiting for standard
    // input.
    const std::optional<Shard> shard =
        given("--shard") ? std::optional(ParseShard(words.shard)) : std::nullopt;
    std::vector<std::string> inputs = words.inputs;
    if (given("--inputs-from")) {
        const std::vector<std::string> listed = ReadInputList(words.inputs_from, std::cin);
        // Listed files come after those on the command line, and places count through both: with
        // two AUDIO arguments, the first listed file has place 3.
        inputs.insert(inputs.end(), listed.begin(), listed.end());
        // An empty list is an error of its own, because a render without inputs otherwise means
        // the demo signal.
        if (inputs.empty()) {
            throw HostError("--inputs-from " + words.inputs_from + ": the list holds no inputs");
        }
    }
    // Names are filled in for the whole list before any share is taken. This keeps {index} the
    // same for every worker, and two inputs that would write the same file are found even when
    // they fall to different workers.
    std::vector<RenderOptions> renders = BatchRenders(render, inputs);
    // A single render comes back only when no batch feature was asked for; --jobs has no effect on
    // it.
    if (renders.size() == 1 && !given("--inputs-from") && !shard &&
        progress == ProgressStyle::Human) {
        return renders.front();
    }
    // A share may be empty: one input with --shard 2/2 leaves a batch without renders, since place
    // 1 belongs to share 1/2.
    RenderBatch batch = TakeShard(std::move(renders), shard);
    batch.jobs = words.jobs;
    batch.progress = progress;
    return batch;
}

// The kind of output, from -f or from the output's name, and what it asks of the picture.
void CheckOutput(const CLI::App& c, const std::string& format_name, RenderOptions& render) {
    // An explicit -f wins over the output's name, which is consulted only without it. With neither
    // there is nothing to decide the format from, so that is an error.
    if (c.count("--format") > 0) {
        const std::optional<OutputFormat> format = FormatFromName(format_name);
        if (!format) {
            throw HostError("-f " + format_name + ": unknown format (" +
                            NamesText<OutputFormat>(FormatNames) + ")");
        }
        render.format = *format;
        // A sequence writes many files, so the name given with -f needs a place for the frame
        // number. An empty name is left to the check further down, which has the fitting message.
        if (render.format == OutputFormat::PngSequence && !render.output.empty() &&
            !HasFramePattern(render.output)) {
            throw HostError("output " + render.output +
                            ": a PNG sequence needs a frame number, like frames/%05d.png");
        }
    } else if (!render.output.empty()) {
        render.format = FormatFromPath(render.output);
    } else {
        throw HostError("no output: give -o FILE (or -f null to draw without writing)");
    }
    // Reached without a name only when -f was given, and then null is the one format that can do
    // without.
    if (render.format != OutputFormat::Null && render.output.empty()) {
        throw HostError("no output: give -o FILE");
    }
    if (!render.sheet.empty()) {
        if (std::filesystem::path(render.sheet).extension() != ".png") {
            throw HostError("--sheet " + render.sheet + ": the contact sheet is a .png file");
        }
        // With -f null nothing is written under the output's name, so the sheet may share it.
        if (render.format != OutputFormat::Null &&
            std::filesystem::path(render.sheet) == std::filesystem::path(render.output)) {
            throw HostError("--sheet and -o name the same file");
        }
    }
    // These come last because they need the final format, and width and height must already have
    // been divided by the scale for a named size.
    CheckEncodedPicture(render.width, render.height, render.scale, render.format);
    CheckH264Preset(render.preset);
    CheckLookFormat(render.look, render.format);
}

} // namespace

// The help text shows each default from the initialisers of RenderOptions, the value of
// render's fields before parsing.
CLI::App* AddRender(CLI::App& app, RenderOptions& render, RenderWords& words) {
    CLI::App* c = app.add_subcommand(
        "render", "Render AUDIO (or the built-in demo signal) to OUTPUT; several AUDIO files "
                  "each to their own OUTPUT");
    c->add_option("audio", words.inputs,
                  "Sound files (WAV, FLAC, Ogg Vorbis, Opus, MP3, ...); without any, a built-in " +
                      NumberText(DemoSeconds) + "-second demo signal");
    c->add_option("-o,--output", render.output,
                  "out" + OutputNamesText(" | ") +
                      " (needed unless -f null); "
                      "{name} is the input's name without its extension, {index} its place from 1, "
                      "as in 'out/{name}.mp4'");
    c->add_option("-f,--format", words.format,
                  WithDefault("Kind of output: " + NamesText<OutputFormat>(FormatNames, true),
                              "from OUTPUT's name"));
    AddPluginOption(*c, render.plugin);
    AddSizeOption(*c, words.given, render.width, render.height);
    AddFpsOption(*c, words.given, render.fps);
    AddStartOption(*c, words.given, render.start, "Where in the audio to begin, seconds or m:ss");
    AddDurationOption(*c, words.given, render.duration, "How much to render",
                      "to the end of the audio");
    AddScaleOption(*c, render.scale);
    // The function given here captures render by reference and stores the parsed length there, so
    // render must still exist when the words are read.
    words.given.Add(*c, "--toggle-every",
                    "Switch programme (ToggleMode) every SECONDS of the render [never]",
                    [&render](const std::string& text) {
                        render.toggle_every = ParseLength("--toggle-every", text);
                    });
    words.given.Add(*c, "--toggle-at",
                    "Switch programme at these render times, T1,T2,... (seconds or m:ss)",
                    [&render](const std::string& text) { render.toggle_at = ParseTimes(text); });
    AddTrailOption(*c, words.given, render.trail, ValuesShown::WithHelp);
    AddSamplesOption(*c, words.given, render.mapping, ValuesShown::WithHelp);
    c->add_option("--sheet", render.sheet,
                  "Also write a contact sheet FILE.png: one labelled frame from each segment of "
                  "both programmes");
    // The help names two defaults because the codec is not known at this point; it follows from
    // the output format.
    c->add_option("--crf", render.crf,
                  WithDefault("Encoder quality", std::to_string(DefaultH264Crf) + " for H.264, " +
                                                     std::to_string(DefaultVp9Crf) + " for VP9"))
        ->type_name("N")
        ->check(CLI::Range(0, MaxCrf).description(""));
    AddPresetOption(*c, render.preset);
    AddLookOptions(*c, render.look, words.look);
    c->add_flag("-y,--force", render.force,
                "Overwrite existing output (without it, a batch skips inputs whose output exists)");
    // The default shown is the value words.jobs holds before parsing, so words must arrive here
    // untouched.
    c->add_option("-j,--jobs", words.jobs,
                  WithDefault("Render N inputs at once (the encoder already uses every core)",
                              std::to_string(words.jobs)))
        ->type_name("N")
        ->check(CLI::Range(1, MaxJobs).description(""));
    AddCatalogueOptions(*c, words);
    // ParseCommandLine later adds the exit statuses below this text, so it should stay a footer.
    c->footer("With several inputs, one that fails is reported and the others go on; a summary "
              "counts the files done, failed and skipped, and the exit status is 1 if any "
              "failed.");
    return c;
}

std::variant<RenderOptions, RenderBatch> ReadRenderWords(const CLI::App& c, RenderWords& words,
                                                         RenderOptions& render) {
    // Must come first: the steps below use the width and height that come from these words.
    words.given.Read();
    // Asks for the text as typed, because the parsed width and height no longer tell whether a
    // name was used. With --size 4k --scale 2, 3840x2160 becomes 1920x1080 for the plug-in, and
    // the scale brings the video back to 4k; a size typed as WIDTHxHEIGHT is left alone.
    if (c.count("--size") > 0) {
        DivideNamedSize(c.get_option("--size")->as<std::string>(), render.scale, render.width,
                        render.height);
    }
    ReadLookWords(c, words.look, render.look);
    // Needs the look that was just read, for its test of transparency against the format.
    CheckOutput(c, words.format, render);
    // Comes last because each render is made from this pattern: a setting changed afterwards would
    // not reach them. It also means that standard input is read only once the other options have
    // passed their checks.
    return RenderCommandLine(c, words, render);
}

} // namespace lumora::host
