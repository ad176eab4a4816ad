// The built module, loaded the way a host loads it: dlopen, QueryModule, then only the entry
// points of the descriptor.
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lumora/plugin.h"

namespace {

// Loads the module once for the suite and shares the handle and the query function between its
// tests. The show's state lives in the module and outlasts a test, so a test that draws calls
// ResetShow first.
class LoadedModule : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // RTLD_NOW resolves every function at load, so a missing dependency fails here and not in
        // the middle of a test.
        handle_ = dlopen(LUMORA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        query_ = reinterpret_cast<LumoraQueryModuleFn>(dlsym(handle_, "QueryModule"));
        ASSERT_NE(query_, nullptr);
    }
    static void TearDownTestSuite() {
        // The handle is null when loading failed, and teardown still has to cope with that.
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }

    static inline void* handle_ = nullptr;
    static inline LumoraQueryModuleFn query_ = nullptr;
};

TEST_F(LoadedModule, AnswersOneConstantDescriptor) {
    const PluginDescriptor* d = query_();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->LeadWord, 1u);
    EXPECT_STREQ(d->DisplayName, "Lumora visual plugin by KQ-TX");
    EXPECT_EQ(std::strlen(d->DisplayName), 29u);
    EXPECT_EQ(d->FlagWord, 7u);
    const std::array<void*, 7> entries = {
        reinterpret_cast<void*>(d->ResetShow), reinterpret_cast<void*>(d->DrawFrame),
        reinterpret_cast<void*>(d->IdleHookA), reinterpret_cast<void*>(d->IdleHookB),
        reinterpret_cast<void*>(d->IdleHookC), reinterpret_cast<void*>(d->ToggleMode),
        reinterpret_cast<void*>(d->IdleHookD)};
    for (void* entry : entries) {
        EXPECT_NE(entry, nullptr);
    }
    // A reset must not change which descriptor the module answers: a host may keep the pointer.
    d->ResetShow();
    EXPECT_EQ(query_(), d);
}

// Frame 1 of the cycling programme is the gradient; in the palette programme the default
// palette's first layout; idle hooks in between change nothing.
TEST_F(LoadedModule, DrawsFramesThroughItsEntryPoints) {
    const PluginDescriptor* d = query_();
    constexpr int32_t Width = 2, Height = 480, Pitch = 4;
    HostSampleRecord record{};
    record.Samples[0][1] = 10;
    record.Samples[1][1] = 20;
    record.Samples[0][2] = 30;
    record.Samples[1][2] = 40;
    auto draw = [&]() {
        // The fill matches none of the expected colours, so a pixel left unwritten cannot pass for
        // a mark.
        std::vector<LumoraPixel> pixels(Height * Pitch, 0xA5A5A5A5);
        EXPECT_TRUE(d->DrawFrame(pixels.data(), Width, Height, Pitch, &record));
        return pixels;
    };
    d->ResetShow();
    std::vector<LumoraPixel> frame = draw();
    // Rows 230 and 260 lie 10 above and 20 below the middle of 480 rows, the same distances as
    // column 1's two samples. A pixel's index is row x Pitch + column, with Pitch wider than
    // Width.
    EXPECT_EQ(frame[230 * Pitch + 1], 0x000C0602u); // upper centre of column 1
    EXPECT_EQ(frame[260 * Pitch + 1], 0x0002060Cu); // lower centre, channels reversed

    d->ResetShow();
    EXPECT_TRUE(d->ToggleMode());
    EXPECT_TRUE(d->IdleHookA());
    EXPECT_TRUE(d->IdleHookB());
    EXPECT_TRUE(d->IdleHookC());
    EXPECT_TRUE(d->IdleHookD());
    frame = draw();
    // Entries 400, 400, 200 clamp to FF, FF, C8. The arm one row above is 80 lower, and 320 still
    // clamps to FF while 200 becomes 0x78.
    EXPECT_EQ(frame[230 * Pitch + 1], 0x00FFFFC8u);
    EXPECT_EQ(frame[229 * Pitch + 1], 0x00FFFF78u);
    EXPECT_EQ(frame[260 * Pitch + 1], 0x000050FAu);
    EXPECT_EQ(frame[259 * Pitch + 1], 0x000000AAu);
}

TEST(ModuleSymbols, ExportsOnlyQueryModule) {
    const std::string command = LUMORA_NM " -D --defined-only '" LUMORA_MODULE_PATH "'";
    // The deleter is pclose because the stream comes from popen. A command that fails still gives
    // a pipe, but it lists no symbol and the count below catches it.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        // The name follows the last space of the line; fgets keeps the newline, hence the one in
        // the comparison.
        symbols.push_back(text.substr(text.find_last_of(' ') + 1));
    }
    ASSERT_EQ(symbols.size(), 1u) << "exported: " << ::testing::PrintToString(symbols);
    EXPECT_EQ(symbols[0], "QueryModule\n");
}

} // namespace
