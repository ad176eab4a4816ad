// The player's keys are one table: what a key press does, the keys H shows, the sentence in
// `lumora play --help` and the table in docs/play.md all agree with it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "fixtures.h"
#include "player/key_actions.h"

namespace lumora::host {
namespace {

SDL_KeyboardEvent Press(SDL_Keycode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_KeyboardEvent key{};
    key.keysym.sym = code;
    key.keysym.mod = mod;
    key.repeat = repeat;
    return key;
}

TEST(KeyActionsTest, KeysDoWhatTheTableSays) {
    struct Case {
        SDL_KeyboardEvent key;
        Action action;
    };
    const Case cases[] = {
        {Press(SDLK_t), Action::ToggleMode},
        {Press(SDLK_TAB), Action::ToggleMode},
        {Press(SDLK_KP_3), Action::TrailFade},
        {Press(SDLK_LEFT), Action::SeekBack},
        {Press(SDLK_RIGHT, KMOD_NONE, 1), Action::SeekForward}, // a held seek repeats
        {Press(SDLK_SPACE, KMOD_NONE, 1), Action::None},        // nothing else does
        {Press(SDLK_SLASH, KMOD_LSHIFT), Action::Help},         // '?' on most layouts
        {Press(SDLK_SLASH), Action::None},
        {Press(SDLK_ESCAPE), Action::Quit},
        {Press(SDLK_z), Action::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionForKey(c.key), c.action) << SDL_GetKeyName(c.key.keysym.sym);
    }
}

std::string OneSpaced(const std::string& text) {
    std::istringstream words(text);
    std::string spaced;
    for (std::string word; words >> word;) {
        spaced += (spaced.empty() ? "" : " ") + word;
    }
    return spaced;
}

TEST(KeyActionsTest, HelpOverlayAndPlayHelpComeFromTheTable) {
    const std::vector<KeyWords> bindings = KeyBindingWords();
    const std::vector<std::string> lines = KeyHelpLines();
    ASSERT_EQ(lines.size(), bindings.size());
    EXPECT_EQ(OneSpaced(lines.front()), "T TAB TOGGLE MODE");
    EXPECT_EQ(OneSpaced(lines[6]), "LEFT BACK 5 S"); // the seek's distance, from SeekSeconds

    const CommandLine help = test::WithArgv({"play", "--help"}, ParseCommandLine);
    ASSERT_TRUE(std::holds_alternative<ShowText>(help));
    const std::string sentence = KeyHelpSentence();
    EXPECT_NE(OneSpaced(std::get<ShowText>(help).text).find(OneSpaced(sentence)), std::string::npos)
        << "lumora play --help should say:\n"
        << sentence;
}

// The rows of docs/play.md's "## Keys" table: the key column, then the action column.
std::vector<KeyWords> DocumentedKeys() {
    std::ifstream file(LUMORA_DOCS "/play.md");
    std::vector<KeyWords> rows;
    bool in_keys = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("## ")) {
            in_keys = line == "## Keys";
            continue;
        }
        if (!in_keys || !line.starts_with("| ") || line.starts_with("| Key |")) {
            continue;
        }
        const size_t bar = line.find(" | ", 2);
        const size_t end = line.rfind(" |");
        if (bar != std::string::npos && end > bar) {
            rows.push_back({line.substr(2, bar - 2), line.substr(bar + 3, end - bar - 3)});
        }
    }
    return rows;
}

TEST(KeyActionsTest, ThePlayPageListsTheTable) {
    const std::vector<KeyWords> bindings = KeyBindingWords();
    const std::vector<KeyWords> documented = DocumentedKeys();
    ASSERT_EQ(documented.size(), bindings.size()) << "docs/play.md, ## Keys";
    for (size_t n = 0; n < bindings.size(); ++n) {
        EXPECT_EQ(documented[n].keys, bindings[n].keys);
        // The page may say more after the table's words.
        EXPECT_TRUE(documented[n].what.starts_with(bindings[n].what))
            << documented[n].what << " should start with " << bindings[n].what;
    }
}

} // namespace
} // namespace lumora::host
