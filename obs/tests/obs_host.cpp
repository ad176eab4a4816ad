// The headless OBS host of the tests (test_host.h), one scene per run:
//
//   lumora_obs_host [OPTIONS] SCENARIO
//     --module FILE    the OBS module to load (lumora-obs.so)
//     --data DIR       its data folder (the one holding locale/)
//     --lumora FILE    the Lumora module that frames are checked against
//     --png FILE       where a scenario that makes a picture writes it
//     --timeline media the host's signal stamped as a media source stamps it (scenarios that
//                      check the signal's own samples)
//
// Each scenario prints what it checked and exits 0, or prints one line per failed check and
// exits 1; a host that cannot start (no display, no OpenGL) exits 2.
#include "scenarios.h"
#include "test_host.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

using namespace lumora::obs_test;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: lumora_obs_host [--module FILE] [--data DIR] [--lumora FILE] "
                         "[--png FILE] [--timeline media] SCENARIO\nscenarios:");
    for (const Scenario& scenario : Scenarios()) {
        std::fprintf(stderr, " %s", scenario.name);
    }
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    ScenarioArgs args;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        std::string* value = option == "--module"     ? &args.module
                             : option == "--data"     ? &args.data
                             : option == "--lumora"   ? &args.lumora
                             : option == "--png"      ? &args.png
                             : option == "--timeline" ? &args.timeline
                                                      : nullptr;
        if (value != nullptr && i + 1 < argc) {
            *value = argv[++i];
        } else if (value == nullptr && name == nullptr && option.rfind("--", 0) != 0) {
            name = argv[i];
        } else {
            return Usage();
        }
    }
    const Scenario* scenario = FindScenario(name == nullptr ? "" : name);
    if (scenario == nullptr || (!args.timeline.empty() && args.timeline != "media")) {
        return Usage();
    }
    try {
        Checks checks;
        scenario->run(args, checks);
        if (checks.Failed()) {
            std::fprintf(stderr, "lumora_obs_host: %s: %d of %d checks failed\n", scenario->name,
                         checks.failures, checks.count);
            return 1;
        }
        std::printf("lumora_obs_host: %s: %d checks passed\n", scenario->name, checks.count);
        return 0;
    } catch (const HostUnavailable& error) {
        std::fprintf(stderr, "lumora_obs_host: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumora_obs_host: %s: %s\n", scenario->name, error.what());
        return 1;
    }
}
