#include "scenarios.h"

#include "test_host.h"

#include <cstdio>
#include <string>

namespace lumora::obs_test {

bool Checks::Check(bool ok, const std::string& what) {
    ++count;
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    }
    return ok;
}

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Where two pictures first differ, or "" when they are the same.
std::string FirstDifference(const Picture& got, const Picture& expected) {
    if (got.width != expected.width || got.height != expected.height) {
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + " not " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            if (got.At(x, y) != expected.At(x, y) && differing++ == 0) {
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                        Hex(got.At(x, y)) + " not " + Hex(expected.At(x, y));
            }
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ, first " + first;
}

// The harness alone: the host's pattern source, read back through the program output and
// through a texture render of the source alone, pixel for pixel; outside the source the texture
// stays transparent.
void PatternScenario(const ScenarioArgs&, Checks& checks) {
    TestHost host(HostOptions{});
    const int width = host.Options().width;
    const int height = host.Options().height;
    obs_source_t* pattern = CreateSource(PatternSourceId, "Pattern", "{}");
    host.AddToScene(pattern);
    host.WaitFrames(3);

    Picture expected{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            expected.pixels.push_back(PatternPixel(x, y, width, height));
        }
    }
    const std::string output = FirstDifference(host.NextOutputFrame(), expected);
    checks.Check(output.empty(), "program output against the pattern: " + output);
    const std::string alone = FirstDifference(host.RenderSource(pattern, width, height), expected);
    checks.Check(alone.empty(), "the pattern source rendered alone: " + alone);

    const Picture wider = host.RenderSource(pattern, width + 40, height + 20);
    bool clear = true;
    for (int y = 0; y < wider.height; ++y) {
        for (int x = 0; x < wider.width; ++x) {
            clear = clear && (x < width && y < height ? wider.At(x, y) == expected.At(x, y)
                                                      : wider.At(x, y) == 0);
        }
    }
    checks.Check(clear, "a texture wider than the source: the pattern, then transparent pixels");
    obs_source_release(pattern);
}

constexpr Scenario AllScenarios[] = {
    {"pattern", PatternScenario},
};

} // namespace

std::span<const Scenario> Scenarios() {
    return AllScenarios;
}

const Scenario* FindScenario(const std::string& name) {
    for (const Scenario& scenario : AllScenarios) {
        if (name == scenario.name) {
            return &scenario;
        }
    }
    return nullptr;
}

} // namespace lumora::obs_test
