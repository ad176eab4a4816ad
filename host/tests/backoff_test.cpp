// The waits between tries at a server or a station that went away, as the help and the docs say
// them (BackoffText): doubled after each failure up to the most, the first again once it works.
#include <vector>

#include <gtest/gtest.h>

#include "base/backoff.h"

namespace lumora::host {
namespace {

TEST(BackoffTest, WaitsDoubleUpToTheMostAndStartAgainOnceItWorks) {
    Backoff backoff;
    std::vector<int> waits;
    for (int failure = 0; failure < 8; ++failure) {
        waits.push_back(backoff.Seconds());
        backoff.Failed();
    }
    EXPECT_EQ(waits, (std::vector<int>{1, 2, 4, 8, 16, 30, 30, 30}));
    EXPECT_EQ(BackoffText(), "1, 2, 4 ... 30 s");
    backoff.Reset();
    EXPECT_EQ(backoff.Seconds(), 1);
}

} // namespace
} // namespace lumora::host
