// Writes the filter's metadata from its tables (filter_settings.h): the YAML that MLT reads
// (`melt -query filter=lumora`, an editor's list of filters).
//
//   lumora_mlt_metadata OUTPUT.yml VERSION
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "filter_settings.h"

namespace {

using namespace lumora;

// A YAML scalar in double quotes.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string Title(std::string_view name) {
    std::string title(name);
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title;
}

template <class Enum> void WriteChoice(std::ostream& out, const host::EnumOption<Enum>& option) {
    out << "  - identifier: " << option.name << "\n"
        << "    title: " << Quoted(Title(option.name)) << "\n"
        << "    type: string\n"
        << "    description: "
        << Quoted(std::string(option.help) + ": " + host::NamesText(option.values, true)) << "\n"
        << "    default: " << host::NameOf(option.values, option.fallback) << "\n"
        << "    values:\n";
    for (const auto& entry : option.values) {
        if (host::IsFirstName(option.values, entry)) {
            out << "      - " << entry.name << "\n";
        }
    }
    out << "    mutable: yes\n"
        << "    widget: combo\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lumora_mlt_metadata OUTPUT.yml VERSION\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "schema_version: 7.0\n"
        << "type: filter\n"
        << "identifier: " << mlt::FilterId << "\n"
        << "title: " << mlt::FilterTitle << "\n"
        << "version: " << Quoted(argv[2]) << "\n"
        << "license: MIT\n"
        << "language: en\n"
        << "tags:\n  - Video\n  - Audio\n"
        << "description: " << Quoted(mlt::FilterHelp) << "\n"
        << "parameters:\n";
    WriteChoice(out, host::TrailOption);
    WriteChoice(out, host::SampleMappingOption);
    WriteChoice(out, host::ProgrammeOption);
    WriteChoice(out, mlt::BackgroundOption);
    out << "  - identifier: " << mlt::RectName << "\n"
        << "    title: " << Quoted(Title(mlt::RectName)) << "\n"
        << "    type: rect\n"
        << "    description: " << Quoted(mlt::RectHelp) << "\n"
        << "    default: " << Quoted(mlt::RectDefault) << "\n"
        << "    mutable: yes\n"
        << "    animation: yes\n";
    out.close();
    if (!out) {
        std::cerr << "lumora_mlt_metadata: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
