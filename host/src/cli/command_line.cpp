/*
 * Builds the parser with its subcommands, runs it over argv and turns whatever happens into one
 * CommandLine value. The option and word structs are locals of ParseCommandLine that the Add
 * functions bind to, so they must stay alive until parsing and the Read functions are done. A
 * mistake the parser finds and a HostError from a Read function both end as a one-line
 * UsageMistake.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <sstream>
#include <utility>

#include "base/exit_status.h"
#include "base/host_error.h"
#include "base/message_line.h"

namespace lumora::host {

namespace {

constexpr const char* Description =
    "Renders sound into video, or plays it in a window, through a Lumora visual plug-in.";

std::string ExitStatusHelp() {
    return "Exit status: " + std::to_string(ExitSuccess) + " done, " + std::to_string(ExitFailure) +
           " failed (input, plug-in, sound or display device, encoder or output), " +
           std::to_string(ExitUsage) + " wrong command line, " + std::to_string(ExitInterrupted) +
           " interrupted.\nA failed or interrupted render leaves nothing under an output's name.";
}

CLI::App* AddInfo(CLI::App& app, InfoOptions& info) {
    CLI::App* c = app.add_subcommand("info", "Load the plug-in and print its descriptor");
    AddPluginOption(*c, info.plugin);
    return c;
}

// CLI11's message, cut to its first line.
std::string FirstLine(std::string message) {
    if (const size_t newline = message.find('\n'); newline != std::string::npos) {
        message.resize(newline);
    }
    return message;
}

} // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    CLI::App app(Description, "lumora");
    app.set_version_flag("--version", "lumora " LUMORA_VERSION,
                         "Print the version and the plug-in module it loads, then exit");
    // Exactly one subcommand must be given, which is why the last branch below can take render for
    // granted.
    app.require_subcommand(1);
    InfoOptions info;
    RenderOptions render;
    RenderWords words;
    CLI::App* info_command = AddInfo(app, info);
    CLI::App* render_command = AddRender(app, render, words);
    PlayOptions play;
    OptionWords play_words;
    CLI::App* play_command = AddPlay(app, play, play_words);
    StreamOptions stream;
    StreamWords stream_words;
    CLI::App* stream_command = AddStream(app, stream, stream_words);
    CLI::App* devices_command = AddDevices(app);
    // Runs after every Add call because those may set a footer of their own, as render does; that
    // text is kept and the exit statuses follow it after a blank line.
    for (CLI::App* help :
         {&app, info_command, render_command, play_command, stream_command, devices_command}) {
        const std::string own = help->get_footer();
        help->footer(own.empty() ? ExitStatusHelp() : own + "\n\n" + ExitStatusHelp());
    }

    try {
        // CallForVersion derives from ParseError, so its handler has to come first or the version
        // request would be treated as help or a mistake.
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion&) {
        return ShowVersion{"lumora " LUMORA_VERSION};
    } catch (const CLI::ParseError& e) {
        std::ostringstream out;
        std::ostringstream ignored;
        // exit() returns 0 for a help request, with the help text in out; anything else is a real
        // mistake, and the parser's own report is dropped in favour of the shorter line below.
        if (app.exit(e, out, ignored) == 0) {
            return ShowText{out.str()};
        }
        return UsageMistake{MessageLine(FirstLine(e.what())) + " (see lumora --help)"};
    }
    if (info_command->parsed()) {
        return info;
    }
    if (devices_command->parsed()) {
        return DevicesOptions{};
    }
    if (play_command->parsed()) {
        try {
            ReadPlayWords(*play_command, play_words, play);
        } catch (const HostError& e) {
            return UsageMistake{MessageLine(e.what())};
        }
        return play;
    }
    if (stream_command->parsed()) {
        try {
            ReadStreamWords(*stream_command, stream_words, stream);
        } catch (const HostError& e) {
            return UsageMistake{MessageLine(e.what())};
        }
        return stream;
    }
    try {
        // Widens the two-way variant to CommandLine by moving out whichever alternative it holds.
        return std::visit([](auto&& command) -> CommandLine { return std::move(command); },
                          ReadRenderWords(*render_command, words, render));
    } catch (const HostError& e) {
        return UsageMistake{MessageLine(e.what())};
    }
}

} // namespace lumora::host
