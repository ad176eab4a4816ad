// The scenarios of the headless host: each starts its own OBS, builds a scene and checks what
// comes out of it.
#pragma once

#include <span>
#include <string>

namespace lumora::obs_test {

struct ScenarioArgs {
    std::string module; // lumora-obs.so
    std::string data;   // its data folder
    std::string lumora; // the Lumora module frames are checked against
    std::string png;    // where a picture is written
    // "media": the signal sources stamp their sound on a media timeline from 0 (as a Media
    // Source does), not with OBS's clock.
    std::string timeline;
};

// A scenario's checks: each failed one prints one line and the run goes on.
struct Checks {
    int count = 0;
    int failures = 0;
    bool Check(bool ok, const std::string& what);
    bool Failed() const { return failures > 0; }
};

struct Scenario {
    const char* name;
    void (*run)(const ScenarioArgs& args, Checks& checks);
};

std::span<const Scenario> Scenarios();
const Scenario* FindScenario(const std::string& name);

} // namespace lumora::obs_test
