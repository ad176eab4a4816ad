// Every text the source shows comes from data/locale/en-US.ini: the source's name, each
// property's name under its settings key, and each value's label under "key.word" for every
// word of the tables the properties list (frame/value_names.h, the background's).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "frame/value_names.h"
#include "source_settings.h"

namespace lumora::obs {
namespace {

// Reads the locale file into a map from key to text. Malformed lines are reported with EXPECT,
// since gtest's ASSERT macros cannot be used in a function that returns a value, so one run lists
// every bad line.
std::map<std::string, std::string> ReadLocale() {
    std::ifstream file(LUMORA_OBS_LOCALE);
    EXPECT_TRUE(file) << LUMORA_OBS_LOCALE;
    std::map<std::string, std::string> texts;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) {
            continue;
        }
        // Key="text": libobs's form, one text a line.
        const size_t equals = line.find('=');
        // Without an equals sign, equals is npos and equals + 1 wraps to 0, which a non-empty line
        // still has.
        EXPECT_NE(equals, std::string::npos) << line;
        EXPECT_GE(line.size(), equals + 3) << line;
        EXPECT_EQ(line[equals + 1], '"') << line;
        EXPECT_EQ(line.back(), '"') << line;
        // The shortest entry ends in ="", three characters from the equals sign on; anything
        // shorter would make the length below wrap around.
        if (equals == std::string::npos || line.size() < equals + 3) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        EXPECT_EQ(texts.count(key), 0U) << "twice: " << key;
        // For Key="text", equals is 3 and the size 10, so this takes 4 characters from index 5:
        // text without its quotes.
        texts[key] = line.substr(equals + 2, line.size() - equals - 3);
    }
    return texts;
}

template <class Enum>
void ExpectWords(const std::map<std::string, std::string>& texts, const char* key,
                 const host::EnumOption<Enum>& option, std::map<std::string, bool>& used) {
    for (const host::EnumName<Enum>& entry : option.values) {
        // A name that fails this test is not marked used, so a label for it in the file fails the
        // test's last loop.
        if (host::IsFirstName(option.values, entry)) {
            const std::string label = std::string(key) + "." + std::string(entry.name);
            EXPECT_EQ(texts.count(label), 1U) << label;
            used[label] = true;
        }
    }
}

TEST(LocaleTest, NamesEveryPropertyAndValueAndNothingElse) {
    const std::map<std::string, std::string> texts = ReadLocale();
    std::map<std::string, bool> used;
    for (const char* key : {NameText, AudioSourceKey, NoSoundText, WidthKey, HeightKey, TrailKey,
                            SamplesKey, ProgrammeKey, BackgroundKey, ToggleKey}) {
        EXPECT_EQ(texts.count(key), 1U) << key;
        used[key] = true;
    }
    ExpectWords(texts, TrailKey, host::TrailOption, used);
    ExpectWords(texts, SamplesKey, host::SampleMappingOption, used);
    ExpectWords(texts, ProgrammeKey, host::ProgrammeOption, used);
    ExpectWords(texts, BackgroundKey, BackgroundOption, used);
    // The reverse check, which needs used filled by everything above: a text left over from a
    // removed property or word fails here.
    for (const auto& [key, text] : texts) {
        EXPECT_TRUE(used.count(key)) << "not shown anywhere: " << key;
        EXPECT_FALSE(text.empty()) << key;
    }
}

} // namespace
} // namespace lumora::obs
