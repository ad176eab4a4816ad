// The look's options on the command line (--background, --title, --artist, the text's font,
// size and corner), read into the look's settings (compose/look.h).
#pragma once

#include <string>

#include "compose/look.h"
#include "output/output_format.h"

namespace CLI {
class App;
}

namespace lumora::host {

// The look's options on `lumora render`, as typed; read into the look by ReadLookWords.
struct LookWords {
    std::string background, text_size, corner;
};
void AddLookOptions(CLI::App& render, LookOptions& look, LookWords& words);
// Throws HostError for a bad value.
void ReadLookWords(const CLI::App& render, const LookWords& words, LookOptions& look);

// Each throws HostError with a one-line message naming the option and its value.
double ParseTextSize(const std::string& text); // a part of the height, 0.01 to 0.5
// #RRGGBB, an image file, cover or transparent.
void ParseBackground(const std::string& text, LookOptions& look);
// Text to draw must be UTF-8; the message shows the bytes that are not as \xHH.
void CheckUtf8(const char* option, const std::string& text);

// Throws HostError when the output cannot carry what the look asks (transparency in a format
// without an alpha channel).
void CheckLookFormat(const LookOptions& look, OutputFormat format);

} // namespace lumora::host
