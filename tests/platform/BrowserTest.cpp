#include "platform/Browser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

TEST(BrowserPolicy, HttpsStoreLinksAndLoopbackHttpOnly) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://wobble.example/support?lang=fr", true},
        {"HTTPS://wobble.example/", true},
        {"market://details?id=com.example.other", true},
        {"itms-apps://itunes.apple.com/app/id123456", true},
        {"http://127.0.0.1:8765/support", true},
        {"http://localhost/video", true},
        {"http://[::1]:9/", true},
        {"http://wobble.example/", false},           // plain http off the machine
        {"http://127.0.0.1.evil.example/", false},   // looks like loopback, is not
        {"http://127.0.0.1@evil.example/", false},   // the host is after the @
        {"https://127.0.0.1@evil.example/", false},  // a user name hides the real host
        {"https://", false},
        {"https:///path", false},
        {"market://", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://scan#Intent;scheme=zxing;end", false},
        {"https://wobble.example/a b", false},
        {"https://wobble.example/\nforged log line", false},
        {"", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(IsAllowedBrowserUrl(c.url, &why), c.allowed) << c.url;
        EXPECT_EQ(why.empty(), c.allowed) << c.url << ": " << why;
    }
    EXPECT_FALSE(IsAllowedBrowserUrl("https://wobble.example/" + std::string(5000, 'a')));
}

std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(DesktopBrowser, RecordsEveryCallAndAnswersOnALaterFrame) {
    const std::string dir = test::MakeTempDir("browser");
    FrameLoop loop;
    ManualClock clock(1766570000000);
    std::vector<std::string> shown;
    bool system_browser_works = true;
    DesktopBrowser browser(dir + "/urls.jsonl", loop, clock, [&](const std::string& url) {
        shown.push_back(url);
        return system_browser_works;
    });
    std::vector<int> answers;  // 1 opened, 0 not
    auto record = [&](bool opened) { answers.push_back(opened ? 1 : 0); };
    Log::SetQuiet(true);
    browser.OpenUrl("https://wobble.example/support", record);
    browser.OpenUrl("file:///etc/passwd", record);
    system_browser_works = false;
    browser.OpenUrl("http://127.0.0.1:9/video", record);
    Log::SetQuiet(false);
    EXPECT_TRUE(answers.empty()) << "answered inside the call";
    loop.Step(1.0 / 60);
    EXPECT_EQ(answers, (std::vector<int>{1, 0, 0}));
    // The refused link never reached the system browser.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"https://wobble.example/support", "http://127.0.0.1:9/video"}));
    const auto lines = ReadLines(dir + "/urls.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    const bool expected[3][2] = {{true, true}, {false, false}, {true, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]["allowed"], expected[i][0]) << i;
        EXPECT_EQ(lines[i]["opened"], expected[i][1]) << i;
        EXPECT_EQ(lines[i]["time"], 1766570000000) << i;
    }
    EXPECT_EQ(lines[1]["url"], "file:///etc/passwd");
}

TEST(DesktopBrowser, HeadlessOpensNothingButStillRecords) {
    const std::string dir = test::MakeTempDir("browser-headless");
    FrameLoop loop;
    ManualClock clock(0);
    DesktopBrowser browser(dir + "/urls.jsonl", loop, clock, nullptr);
    int answer = -1;
    Log::SetQuiet(true);
    browser.OpenUrl("https://wobble.example/", [&](bool opened) { answer = opened; });
    Log::SetQuiet(false);
    loop.Step(0);
    EXPECT_EQ(answer, 0);
    const auto lines = ReadLines(dir + "/urls.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["allowed"], true);
    EXPECT_EQ(lines[0]["opened"], false);
}

}  // namespace
}  // namespace wobble
