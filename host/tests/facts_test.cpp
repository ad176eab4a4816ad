// The facts the program keeps in one place (the choices' tables, the picture's limits and
// defaults) against the files that repeat them: the shell completions, the fuzzer's dictionary,
// the docs, the stream's help, and the GStreamer element as gst-inspect-1.0 shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/backoff.h"
#include "cli/command_line.h"
#include "cli/help_text.h"
#include "cli/look_options.h"
#include "cli/named_sizes.h"
#include "cli/option_values.h"
#include "encoder/encoder_settings.h"
#include "frame/frame_buffer.h"
#include "frame/frame_rate.h"
#include "frame/value_names.h"
#include "output/output_format.h"
#include "stream/stream_settings.h"

namespace lumora::host {
namespace {

using Words = std::vector<std::string>;

// Reads a file of the source tree whole, by a path relative to LUMORA_SOURCE_DIR, which the build
// must define. A file that cannot be opened fails the test without stopping it and gives "", so
// the checks that search the text go on and report what they miss.
std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(LUMORA_SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(in) << "cannot read " << relative;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The newlines are dropped but empty lines are kept, so an index into the result is a line's place
// in the file, which BashLists relies on to walk from a case pattern to its body. A newline at the
// very end adds no empty last line.
Words Lines(const std::string& text) {
    Words lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Any run of white space separates words, newlines included, so a list that a completion file
// wraps over several lines reads the same as one on a single line. Order and repeats are kept, and
// the comparisons with a table see both.
Words Split(const std::string& text) {
    Words words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Only spaces and tabs are cut, and only at the ends.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // A blank text has no first character to start from, and npos given to substr would throw.
    // Otherwise the length runs to the last character kept: for " ab " first is 1, the last is 2,
    // and 2 + 1 - 1 gives 2 characters.
    return first == std::string::npos
               ? ""
               : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// Keeps the table's own order, and leaves out each entry that IsFirstName turns down. The tests
// compare whole lists, so a file must give the words in this order too.
template <class Enum> Words FirstNames(std::span<const EnumName<Enum>> names) {
    Words words;
    for (const EnumName<Enum>& entry : names) {
        if (IsFirstName(names, entry)) {
            words.emplace_back(entry.name);
        }
    }
    return words;
}

// Every option whose values have names, with the words the program takes for them.
struct Choice {
    std::string option; // "--trail"
    Words words;
};

// The one list that the completion, dictionary and docs tests go through, so an option added here
// is at once required in all three completion files and in words.dict. In the docs its words are
// compared only where a page lists them.
std::vector<Choice> Choices() {
    Words sizes;
    for (const NamedSize& size : NamedSizes) {
        sizes.emplace_back(size.name);
    }
    // The format row names its enum because template deduction does not look through a conversion
    // to a span. The sizes and presets are no EnumName tables, so their words are taken as they
    // stand, with no filter for first names.
    return {
        {"--trail", FirstNames(TrailOption.values)},
        {"--samples", FirstNames(SampleMappingOption.values)},
        {"--format", FirstNames<OutputFormat>(FormatNames)},
        {"--progress", FirstNames(ProgressOption.values)},
        {"--text-corner", FirstNames(TextCornerOption.values)},
        {"--background", FirstNames(BackgroundOption.values)},
        {"--size", sizes},
        {"--preset", Words(std::begin(H264Presets), std::end(H264Presets))},
    };
}

// The value lists a completion file gives an option: one for each place that offers words (a
// place that offers none, like play's --size, is left out).
using ListsOf = Words (*)(const std::string& file, const std::string& option);

// bash: the case pattern "-f | --format)", then the words of compgen -W '...' before ";;".
Words BashLists(const std::string& file, const std::string& option) {
    Words lists;
    const Words lines = Lines(file);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        // A case pattern ends its line with ")". Other lines may end so too, but they are dropped
        // below unless one of their parts is exactly the option.
        if (line.empty() || line.back() != ')') {
            continue;
        }
        bool matches = false;
        // Without its ")" the line is cut at each "|": "-f | --format" gives "-f " and "
        // --format", which Trim makes comparable. Comparing whole parts keeps an option from
        // matching a longer one that begins with it.
        std::istringstream patterns(line.substr(0, line.size() - 1));
        for (std::string pattern; std::getline(patterns, pattern, '|');) {
            matches = matches || Trim(pattern) == option;
        }
        std::string block;
        // Collects the body of the case up to a line holding only ";;", or to the end of the file.
        // The test of matches in the condition leaves the block empty for a pattern of some other
        // option. Newlines are kept, so a word list may run over several lines.
        for (size_t j = i + 1; matches && j < lines.size() && Trim(lines[j]) != ";;"; ++j) {
            block += lines[j] + "\n";
        }
        // Only the first compgen -W of a body is taken, so one case pattern gives one list at
        // most. A body without one adds nothing.
        const size_t from = block.find("compgen -W '");
        if (matches && from != std::string::npos) {
            // 12 is the length of "compgen -W '", so begin is the first character inside the
            // quotes, and the next quote ends the list.
            const size_t begin = from + 12;
            lists.push_back(block.substr(begin, block.find('\'', begin) - begin));
        }
    }
    return lists;
}

// zsh: "--trail[before each frame]:trail:(clear keep fade)", or ($name) for a name=(...) array.
Words ZshLists(const std::string& file, const std::string& option) {
    Words lists;
    for (const std::string& line : Lines(file)) {
        // The "[" that opens the help must follow the name at once, so a longer option with the
        // same beginning does not match. The second form, with "}", is for a name that comes last
        // in a brace group such as {-f,--format}, where the help opens after the brace.
        size_t at = line.find(option + "[");
        if (at == std::string::npos) {
            at = line.find(option + "}");
        }
        if (at == std::string::npos) {
            continue;
        }
        const size_t help_end = line.find(']', at);
        // The search starts after the help's "]", so a ":(" inside the help text is not taken for
        // the word list. If there is no "]", help_end is npos and this search finds nothing
        // either.
        const size_t open = line.find(":(", help_end);
        if (help_end == std::string::npos || open == std::string::npos) {
            continue;
        }
        // Skips the two characters of ":(" and stops before the ")". In ":(clear keep)" open is 0
        // and the ")" is at 12, so 12 - 0 - 2 gives the 10 characters of "clear keep".
        std::string list = line.substr(open + 2, line.find(')', open) - open - 2);
        // A list that starts with "$" names an array: "$name" is looked up as "name=(". The search
        // goes through the whole file and not the line, since the array is defined elsewhere and
        // may span lines.
        if (!list.empty() && list[0] == '$') {
            const std::string array = list.substr(1) + "=(";
            const size_t defined = file.find(array);
            EXPECT_NE(defined, std::string::npos) << "no array " << list;
            const size_t begin = defined + array.size();
            list = file.substr(begin, file.find(')', begin) - begin);
        }
        lists.push_back(list);
    }
    return lists;
}

// fish: "complete ... -l trail -x -a 'clear keep fade'".
Words FishLists(const std::string& file, const std::string& option) {
    Words lists;
    // The "--" is cut off because fish takes the long name bare after -l. The spaces on both sides
    // make it match as a whole word, so the name must be followed by something on its line.
    const std::string long_name = " -l " + option.substr(2) + " ";
    for (const std::string& line : Lines(file)) {
        const size_t from = line.find(" -a '");
        if (line.find(long_name) != std::string::npos && from != std::string::npos) {
            // 5 is the length of " -a '", so the list starts just inside the quote.
            const size_t begin = from + 5;
            lists.push_back(line.substr(begin, line.find('\'', begin) - begin));
        }
    }
    return lists;
}

TEST(FactsTest, CompletionsOfferTheWordsOfEachTable) {
    const struct {
        const char* path;
        ListsOf lists;
    } files[] = {
        {"packaging/completions/lumora.bash", BashLists},
        {"packaging/completions/_lumora", ZshLists},
        {"packaging/completions/lumora.fish", FishLists},
    };
    // Each place in a file that offers words for an option is checked by itself, and must give the
    // same words in the same order as the table. The checks do not stop the test, so one run shows
    // the differences in all the files.
    for (const auto& completion : files) {
        const std::string text = ReadSource(completion.path);
        for (const Choice& choice : Choices()) {
            const Words lists = completion.lists(text, choice.option);
            // Without this check an option missing from a file would pass, since the loop below
            // would have nothing to compare.
            EXPECT_FALSE(lists.empty())
                << completion.path << " offers no words for " << choice.option;
            for (const std::string& list : lists) {
                EXPECT_EQ(Split(list), choice.words) << completion.path << " " << choice.option;
            }
        }
    }
}

// Looks one way only: each option and word must be in the dictionary, while further entries there
// are not reported. The quotes are part of what is searched for, so a word that is merely a piece
// of a longer entry does not count.
TEST(FactsTest, FuzzDictionaryQuotesEveryWordOfEachTable) {
    const std::string dict = ReadSource("fuzz/cli/words.dict");
    for (const Choice& choice : Choices()) {
        EXPECT_NE(dict.find("\"" + choice.option + "\""), std::string::npos) << choice.option;
        for (const std::string& word : choice.words) {
            EXPECT_NE(dict.find("\"" + word + "\""), std::string::npos)
                << "words.dict lacks " << word << " of " << choice.option;
        }
    }
}

// A number the docs state beside the header that holds it.
struct Stated {
    const char* path;
    std::regex pattern; // the numbers are its groups
    // Paired with the groups by position: values[i] is what group i + 1 must say, so a pattern
    // needs at least as many groups as there are values here.
    std::vector<long long> values;
};

// Gives the fallback by the name its own table has for it, so the result can be compared with text
// in the docs, on the page or from the element.
std::string Default(const auto& option) {
    return std::string(NameOf(option.values, option.fallback));
}

TEST(FactsTest, DocsStateTheLimitsAndDefaultsOfTheHeaders) {
    const std::string size =
        std::to_string(DefaultPictureWidth) + "x" + std::to_string(DefaultPictureHeight);
    // Whole division, because the docs give the rate as a plain number: 30/1 becomes "30", while
    // 60000/1001 would become "59".
    const std::string fps = std::to_string(DefaultFrameRate.num / DefaultFrameRate.den);
    const std::vector<Stated> statements = {
        {"docs/gstreamer.md",
         std::regex(R"(width (\d+)\.\.(\d+), height (\d+)\.\.(\d+))"),
         {MinPictureWidth, MaxPictureSide, MinPictureHeight, MaxPictureSide}},
        {"docs/render.md",
         std::regex(R"(Times \([^)]*\) are at most ([\d,]+) seconds)"),
         {MaxTime}},
    };
    for (const Stated& stated : statements) {
        const std::string text = ReadSource(stated.path);
        std::smatch match;
        // Stops the test when the sentence is not found, because the groups would then be empty
        // and stoll throws on an empty string. Only the first place in the page that matches is
        // read.
        ASSERT_TRUE(std::regex_search(text, match, stated.pattern)) << stated.path;
        for (size_t i = 0; i < stated.values.size(); ++i) {
            std::string number = match[i + 1].str();
            // The docs may group digits with commas. stoll stops at the first character that is no
            // digit, so "86,400" would be read as 86 if the comma stayed.
            std::erase(number, ',');
            EXPECT_EQ(std::stoll(number), stated.values[i]) << stated.path << ": " << match[0];
        }
    }
    // A render without --size or --fps, and the size and rate its comment says it makes.
    const std::regex plain_render(R"(lumora render [^#\n]*#[^\n]*?(\d+x\d+), (\d+) fps)");
    // The option list of the render page: "`--size WxH` [640x480]", "`--trail a|b|c` [clear]".
    const std::regex bracketed(R"(`(--[a-z-]+)[^`]*` \[([^\];]+))");
    // Needs two or more words joined by "|", so an option shown with a single placeholder such as
    // WxH is not taken for a list of words.
    const std::regex listed(R"(`(--[a-z-]+) ([a-z0-9-]+(\|[a-z0-9-]+)+)`)");
    // Only a bracket after one of these options is checked as a default. Brackets after other
    // options are passed over.
    const std::map<std::string, std::string> defaults = {
        {"--size", size},
        {"--fps", fps},
        {"--trail", Default(TrailOption)},
        {"--samples", Default(SampleMappingOption)},
    };
    // Counts of what was really compared. A pattern that no longer fits the wording of the docs
    // would match nothing, and the loops would pass without a check.
    int renders = 0;
    int brackets = 0;
    for (const char* path :
         {"README.md", "docs/render.md", "docs/play.md", "docs/music-video.md"}) {
        const std::string text = ReadSource(path);
        // The iterator points into the text and to the regex and copies neither, so both are named
        // variables that outlive the loop.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), plain_render);
             it != std::sregex_iterator(); ++it) {
            const std::string command = (*it)[0].str();
            // A command that sets its own size or rate says nothing about the defaults, so it is
            // neither compared nor counted.
            if (command.find("--size") == std::string::npos &&
                command.find("--fps") == std::string::npos) {
                EXPECT_EQ((*it)[1].str(), size) << path << ": " << command;
                EXPECT_EQ((*it)[2].str(), fps) << path << ": " << command;
                ++renders;
            }
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), bracketed);
             it != std::sregex_iterator(); ++it) {
            // For "`--size WxH` [640x480]" the first group is "--size" and the second "640x480".
            // The second group ends at "]" or ";", so a note after a semicolon inside the bracket
            // is not part of the default.
            if (const auto known = defaults.find((*it)[1].str()); known != defaults.end()) {
                EXPECT_EQ(Trim((*it)[2].str()), known->second) << path << ": " << (*it)[0].str();
                ++brackets;
            }
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), listed);
             it != std::sregex_iterator(); ++it) {
            std::string words = (*it)[2].str();
            // Turns "a|b|c" into "a b c" so that Split can cut it. The order in the docs must be
            // the table's order.
            std::replace(words.begin(), words.end(), '|', ' ');
            for (const Choice& choice : Choices()) {
                if (choice.option == (*it)[1].str() && words.find("...") == std::string::npos) {
                    EXPECT_EQ(Split(words), choice.words) << path << ": " << (*it)[0].str();
                }
            }
        }
    }
    EXPECT_GE(renders, 2) << "the docs' plain renders were not found";
    // An exact count over the four pages together: a default stated once more fails the test just
    // as one that is missing does.
    EXPECT_EQ(brackets, static_cast<int>(defaults.size())) << "the render page's defaults";
}

// The stream's facts in words, each against the constant that holds it: every match of pattern
// in the text says it (its first group), and there is one at least.
TEST(FactsTest, TheStreamsWordsSayItsConstants) {
    const std::string page = ReadSource("docs/stream.md");
    // The help the program itself shows for the json form of progress, so the interval named there
    // is held to the same constant as the one in the docs.
    const std::string json(
        EntryOf<StreamProgress>(StreamProgressNames, StreamProgress::Json)->help);
    const std::string every = NumberText(FiguresEvery);
    const std::string first = std::to_string(BackoffFirstSeconds);
    const std::string most = std::to_string(BackoffMostSeconds);
    std::string rates;
    // Joined by single spaces in the order of the constant, because the zsh list is compared as
    // one text: an extra space or another order in the file fails.
    for (const int rate : StreamSampleRates) {
        rates += (rates.empty() ? "" : " ") + std::to_string(rate);
    }
    const struct {
        const char* where;
        // A reference, so json and page must outlive the table. The text read in place in the last
        // row lives as long as facts does, because a temporary bound to a reference member in this
        // kind of brace initialisation has its life extended.
        const std::string& text;
        std::regex pattern;
        // Compared character by character with the pattern's first group, so a number must be
        // written in the docs just as NumberText, BitrateText or to_string writes it.
        std::string said;
    } facts[] = {
        {"--progress json", json, std::regex(R"(every (\d+) s\b)"), every},
        {"docs/stream.md", page, std::regex(R"(every (\d+) s\b)"), every},
        {"docs/stream.md", page, std::regex(R"(tries again after (.*? s)\.)"), BackoffText()},
        {"docs/stream.md", page, std::regex(R"(opened again after (\d+) s, then)"), first},
        {"docs/stream.md", page, std::regex(R"(\.\.\. up to (\d+) s between)"), most},
        {"docs/stream.md", page, std::regex(R"(`--bitrate` \((\S+) by default)"),
         BitrateText(DefaultStreamBitrate)},
        {"docs/stream.md", page, std::regex(R"(`--sample-rate`, (\d+) by default)"),
         std::to_string(DefaultStreamSampleRate)},
        {"docs/stream.md", page, std::regex(R"(`--keyframe-interval` seconds \((\S+),)"),
         NumberText(DefaultKeyframeInterval)},
        {"docs/stream.md", page, std::regex(R"(`--preset` (\S+) by default)"), DefaultStreamPreset},
        {"packaging/completions/_lumora", ReadSource("packaging/completions/_lumora"),
         std::regex(R"(--sample-rate\[[^\]]*\]:rate:\(([^)]*)\))"), rates},
    };
    for (const auto& fact : facts) {
        int found = 0;
        // Goes through every match and not just the first, so a page that repeats a fact and is
        // changed in one place only still fails.
        for (auto it = std::sregex_iterator(fact.text.begin(), fact.text.end(), fact.pattern);
             it != std::sregex_iterator(); ++it, ++found) {
            EXPECT_EQ((*it)[1].str(), fact.said) << fact.where << ": " << (*it)[0].str();
        }
        // A pattern with no match would otherwise pass unseen, for example after a sentence in the
        // docs is reworded.
        EXPECT_GT(found, 0) << fact.where << " does not say " << fact.said;
    }
}

// The page's copy (web/src/look-tables.js): "export const NAME = VALUE;", compared with the
// value written from the tables, white space and a trailing comma aside.
std::map<std::string, std::string> PageFacts() {
    const std::string text = ReadSource("web/src/look-tables.js");
    // A value runs to the next ";" and may span lines, so a value on the page must not hold a
    // semicolon itself.
    static const std::regex fact(R"(export const (\w+) = ([^;]*);)");
    std::map<std::string, std::string> facts;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), fact);
         it != std::sregex_iterator(); ++it) {
        std::string value;
        for (char c : (*it)[2].str()) {
            // Spaces and newlines go everywhere, inside quotes too, so the expected texts are
            // written without any.
            if (c != ' ' && c != '\n') {
                value += c;
            }
        }
        // Drops a comma that stands just before a "]", once the white space between them is gone:
        // "['a','b',]" becomes "['a','b']". A name exported twice would keep its last value.
        facts[(*it)[1].str()] = std::regex_replace(value, std::regex(",([\\]])"), "$1");
    }
    return facts;
}

// Writes the words as PageFacts leaves them, with single quotes and no space after a comma: clear,
// keep and fade give "['clear','keep','fade']".
template <class Enum> std::string QuotedWords(const EnumOption<Enum>& option) {
    std::string list;
    for (const std::string& word : FirstNames(option.values)) {
        list += (list.empty() ? "'" : ",'") + word + "'";
    }
    return "[" + list + "]";
}

TEST(FactsTest, PageCopiesTheLookTables) {
    std::string sizes;
    for (const NamedSize& size : NamedSizes) {
        // Each size becomes a row of its name and two numbers, as in ['name',640,480]. Every row
        // but the first brings its leading comma, and the outer brackets are added in the table
        // below.
        sizes += (sizes.empty() ? "['" : ",['") + std::string(size.name) + "'," +
                 std::to_string(size.width) + "," + std::to_string(size.height) + "]";
    }
    const auto number = [](double value) { return NumberText(value); };
    const std::map<std::string, std::string> expected = {
        {"TrailWords", QuotedWords(TrailOption)},
        {"TrailFallback", "'" + Default(TrailOption) + "'"},
        {"SamplesWords", QuotedWords(SampleMappingOption)},
        {"SamplesFallback", "'" + Default(SampleMappingOption) + "'"},
        {"ProgrammeWords", QuotedWords(ProgrammeOption)},
        {"ProgrammeFallback", "'" + Default(ProgrammeOption) + "'"},
        {"BackgroundWords", QuotedWords(BackgroundOption)},
        {"BackgroundFallback", "'" + Default(BackgroundOption) + "'"},
        {"AutoText", "'" + std::string(AutoText) + "'"},
        {"NamedSizes", "[" + sizes + "]"},
        {"MinPictureWidth", std::to_string(MinPictureWidth)},
        {"MinPictureHeight", std::to_string(MinPictureHeight)},
        {"MaxPictureSide", std::to_string(MaxPictureSide)},
        {"DefaultPictureWidth", std::to_string(DefaultPictureWidth)},
        {"DefaultPictureHeight", std::to_string(DefaultPictureHeight)},
        {"DefaultFrameRate", "[" + std::to_string(DefaultFrameRate.num) + "," +
                                 std::to_string(DefaultFrameRate.den) + "]"},
        {"MinFrameRate", number(MinFrameRate)},
        {"MaxFrameRate", number(MaxFrameRate)},
    };
    // The maps must be equal both ways: a constant missing from the page fails, and so does one
    // the page exports in this form that is not listed above. A new export there needs a row here.
    EXPECT_EQ(PageFacts(), expected);
}

#ifdef LUMORA_GST_PLUGIN
// What gst-inspect-1.0 shows of one enum property.
struct EnumProperty {
    std::string blurb;
    std::string fallback;                            // the default's nick
    std::vector<std::pair<int, std::string>> values; // number, "nick - description"
};

std::map<std::string, EnumProperty> InspectElement() {
    std::string plugin = LUMORA_GST_PLUGIN;
    // GST_PLUGIN_PATH takes a folder, so the file name is cut from the plugin's path.
    plugin = plugin.substr(0, plugin.rfind('/'));
    // A registry of its own beside the element, so that no other build's element is seen.
    const std::string command = "GST_PLUGIN_PATH='" + plugin + "' GST_REGISTRY_1_0='" + plugin +
                                "/facts_registry.bin' gst-inspect-1.0 lumora";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    // Reads until fread gives 0, so the program has written everything before the pipe is closed.
    // The null check comes first because a failed popen is reported above without leaving the
    // function.
    for (size_t n; pipe != nullptr && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    // pclose gives the wait status, which is 0 only when the command ended normally with exit
    // status 0. A pipe that never opened counts as -1 and fails here too.
    EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << command;
    const std::regex property(R"(^  ([a-z-]+) +: (.*)$)");
    // The longer raw string delimiter is needed because the pattern itself contains )" and would
    // end a plain raw string there.
    const std::regex fallback(R"re(Enum "[A-Za-z]+" Default: -?\d+, "([a-z0-9-]+)")re");
    const std::regex value(R"(^ +\((-?\d+)\): ([a-z0-9-]+) +- (.*)$)");
    std::map<std::string, EnumProperty> properties;
    // The property whose lines are being read. The default and the values stand on lines below the
    // property's own, so they are added to the last property seen.
    std::string current;
    for (const std::string& line : Lines(text)) {
        std::smatch match;
        if (std::regex_match(line, match, property)) {
            current = match[1].str();
            properties[current].blurb = match[2].str();
        } else if (std::regex_search(line, match, fallback)) {
            properties[current].fallback = match[1].str();
        } else if (std::regex_match(line, match, value)) {
            // A line such as "(0): clear - text" becomes the pair 0 and "clear - text". The run of
            // spaces before the dash is reduced to one, so that the text can be compared with one
            // built from the table.
            properties[current].values.emplace_back(std::stoi(match[1].str()),
                                                    match[2].str() + " - " + match[3].str());
        }
    }
    return properties;
}

// The element's blurbs may add how the choice reads on its side, so each begins with the table's.
template <class Enum>
void ExpectElementOffers(const std::map<std::string, EnumProperty>& properties,
                         const EnumOption<Enum>& option) {
    const auto found = properties.find(std::string(option.name));
    // Leaves only this helper and not the test that calls it, so the other options are still
    // checked. An ASSERT needs a function that returns void.
    ASSERT_NE(found, properties.end()) << "the element has no property " << option.name;
    const EnumProperty& shown = found->second;
    EXPECT_TRUE(shown.blurb.starts_with(option.help)) << option.name << ": " << shown.blurb;
    EXPECT_EQ(shown.fallback, Default(option)) << option.name;
    // Must stop here when the counts differ, because the loop below uses one index for both lists.
    ASSERT_EQ(shown.values.size(), option.values.size()) << option.name;
    // Goes through the whole table, not only the first names, so every entry must appear in the
    // element at the same position with the number of its enum value.
    for (size_t i = 0; i < option.values.size(); ++i) {
        const EnumName<Enum>& entry = option.values[i];
        EXPECT_EQ(shown.values[i].first, static_cast<int>(entry.value)) << option.name;
        const std::string expected = std::string(entry.name) + " - " + std::string(entry.help);
        EXPECT_TRUE(shown.values[i].second.starts_with(expected))
            << option.name << ": " << shown.values[i].second;
    }
}

TEST(FactsTest, GstElementOffersTheTablesChoicesAndDefaults) {
    // The program is run once and its parsed output serves all three options.
    const std::map<std::string, EnumProperty> properties = InspectElement();
    ExpectElementOffers(properties, TrailOption);
    ExpectElementOffers(properties, SampleMappingOption);
    ExpectElementOffers(properties, ProgrammeOption);
}
#endif

} // namespace
} // namespace lumora::host

namespace lumora::host {
namespace {

// The render page's table of outputs lists the kinds of output file the format table names, in
// its order, and then -f null.
TEST(FactsTest, TheRenderPageListsTheOutputFormats) {
    const std::string text = ReadSource("docs/render.md");
    // Takes a table row whose first cell is nothing but a code span. The match ends at the bar
    // after that cell, so the newline that starts the next row is still there for the next match.
    const std::regex row(R"(\n\| `([^`]+)` \|)");
    std::string listed;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row);
         it != std::sregex_iterator(); ++it) {
        listed += listed.empty() ? "" : " | ";
        listed += (*it)[1].str();
    }
    // Searching within the joined cells lets rows of other tables stand before or after, but the
    // formats must follow each other without a gap and "-f null" must come right after the last.
    EXPECT_NE(listed.find(OutputNamesText(" | ") + " | -f null"), std::string::npos) << listed;
}

} // namespace
} // namespace lumora::host
