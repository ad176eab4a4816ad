// What a URL shows in messages: no stream key, password or token may remain, and what is not
// secret (the host, the application, the connection's tuning) stays readable.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/masked_url.h"

namespace lumora::host {
namespace {

struct MaskCase {
    const char* url;
    const char* shown;
};

const MaskCase MaskCases[] = {
    {"rtmp://a.rtmp.example.com/live2/abcd-1234-efgh", "rtmp://a.rtmp.example.com/live2/****"},
    {"rtmps://live.example.net:443/rtmp/FB-123-0-Ab", "rtmps://live.example.net:443/rtmp/****"},
    {"rtmp://127.0.0.1:1935/live/key/more/parts", "rtmp://127.0.0.1:1935/live/****"},
    {"rtmp://host/live", "rtmp://host/live"},
    {"rtmp://host/live/", "rtmp://host/live/"},
    {"rtmp://bob:hunter22@host/live/key1", "rtmp://bob:****@host/live/****"},
    {"rtmp://host/live?secret", "rtmp://host/live?****"},
    {"rtmp://host/app/key?token=t0ps3cret", "rtmp://host/app/****?token=****"},
    {"srt://ingest.example:9000?streamid=#!::r=live/k,m=publish&passphrase=longsecret1",
     "srt://ingest.example:9000?streamid=****&passphrase=****"},
    {"srt://127.0.0.1:9000?mode=caller&latency=200000",
     "srt://127.0.0.1:9000?mode=caller&latency=200000"},
    {"udp://239.0.0.1:1234?pkt_size=1316", "udp://239.0.0.1:1234?pkt_size=1316"},
    {"https://user:pw@radio.example/stream.mp3?auth=xyz#frag",
     "https://user:****@radio.example/stream.mp3?auth=****#****"},
    {"http://token@radio.example/", "http://****@radio.example/"},
    {"ftp://user:pa55@host/app/key", "ftp://user:****@host/app/****"},
    {"out/live.m3u8", "out/live.m3u8"},
    {"/srv/show.ts", "/srv/show.ts"},
};

TEST(MaskedUrl, HidesEverySecretAndKeepsTheRest) {
    for (const MaskCase& c : MaskCases) {
        EXPECT_EQ(MaskedUrl(c.url), c.shown) << c.url;
    }
}

TEST(MaskedUrl, SecretsQuotedInAnyTextAreReplaced) {
    const std::vector<std::string> secrets = {"abcd-1234", "", "xy"};
    EXPECT_EQ(WithoutSecrets("failed at /live/abcd-1234 and abcd-1234abcd-1234 xy", secrets),
              "failed at /live/**** and ******** xy");
}

// Every URL a line quotes, wherever it stands and whatever follows it, is masked, and its
// secrets are masked wherever else the line repeats them.
TEST(MaskedUrl, UrlsQuotedInAnyLineAreMasked) {
    const MaskCase cases[] = {
        {"unknown output type: rtmp://a.example/live/sk-9f8e7d (use .mp4)",
         "unknown output type: rtmp://a.example/live/**** (use .mp4)"},
        {"cannot open rtmp://bob:hunter22@host/live/key1: Connection refused",
         "cannot open rtmp://bob:****@host/live/****: Connection refused"},
        {"\"rtmps://h:443/app/FB-123-0-Ab\", said the server (FB-123-0-Ab)",
         "\"rtmps://h:443/app/****\", said the server (****)"},
        {"at 'srt://i.example:9000?streamid=#!::r=live/k,m=publish&passphrase=longsecret1'.",
         "at 'srt://i.example:9000?streamid=****&passphrase=****'."},
        {"both http://u:pw@r.example/a.mp3 and https://r.example/b.mp3?auth=xyz1, twice: xyz1",
         "both http://u:****@r.example/a.mp3 and https://r.example/b.mp3?auth=****, twice: ****"},
        {"(udp://239.0.0.1:1234?pkt_size=1316) plain, as is out/live.m3u8",
         "(udp://239.0.0.1:1234?pkt_size=1316) plain, as is out/live.m3u8"},
        {"no scheme: ://host/live/key, nor 9://x/y/z",
         "no scheme: ://host/live/key, nor 9://x/y/z"},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(WithoutSecrets(c.url), c.shown) << c.url;
    }
    // What the URL holds, each part MaskedUrl hides.
    EXPECT_EQ(UrlSecrets("rtmp://bob:pw12@host/live/key/more?token=t0p&mode=caller&x"),
              (std::vector<std::string>{"pw12", "key/more", "t0p", "x"}));
}

} // namespace
} // namespace lumora::host
