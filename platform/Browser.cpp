/*
 * Checks outbound links against a few accepted forms and hands the accepted ones to an opener
 * function. OpenUrl runs the check, tries the opener, writes the outcome to the log and a record
 * file, and posts the answer to the frame loop. The check goes in a fixed order: length and
 * characters, store prefixes, user name, then scheme.
 */
#include "platform/Browser.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/HttpClient.h"
#include "platform/JsonLinesFile.h"
#include "platform/Log.h"

#ifndef WOBBLE_STORE_LINK_PREFIXES
// A build can define its own list, with '|' between the entries.
#define WOBBLE_STORE_LINK_PREFIXES "market://details?id=|itms-apps://itunes.apple.com/app/"
#endif

namespace wobble {

namespace {

constexpr std::size_t kMaxUrlLength = 4096;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The size test comes first because std::equal reads as many characters of text as the prefix
    // has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// The authority of a hierarchical URL ("host:port" of "https://host:port/path").
std::string_view Authority(std::string_view url) {
    const auto start = url.find("://");
    if (start == std::string_view::npos) return {};
    std::string_view rest = url.substr(start + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

const std::vector<std::string>& StoreLinkPrefixes() {
    static const std::vector<std::string> prefixes = [] {
        std::vector<std::string> out;
        std::string_view all = WOBBLE_STORE_LINK_PREFIXES;
        while (!all.empty()) {
            const auto bar = all.find('|');
            // A leading or doubled bar adds no entry; an empty prefix would match every link.
            if (bar != 0) out.emplace_back(all.substr(0, bar));
            if (bar == std::string_view::npos) break;
            all.remove_prefix(bar + 1);
        }
        return out;
    }();
    return prefixes;
}

bool IsAllowedBrowserUrl(std::string_view url, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (url.empty()) return refuse("empty link");
    if (url.size() > kMaxUrlLength) return refuse("link too long");
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // Tab and line breaks lie below 0x20, the space. The unsigned cast keeps bytes from 0x80
        // up from turning negative and being caught here as well.
        if (u <= 0x20 || u == 0x7F) return refuse("spaces or control characters in the link");
    }
    for (const auto& prefix : StoreLinkPrefixes())
        if (StartsWithNoCase(url, prefix) && url.size() > prefix.size()) return true;
    const std::string_view authority = Authority(url);
    // A user name in front of the host hides where the link really goes.
    if (authority.find('@') != std::string_view::npos) return refuse("a user name in the link");
    if (StartsWithNoCase(url, "https://")) {
        if (authority.empty() || authority.front() == ':') return refuse("https link without a host");
        return true;
    }
    if (StartsWithNoCase(url, "http://")) {
        if (IsLoopbackUrl(url)) return true;
        return refuse("plain http to a host that is not this machine");
    }
    return refuse("not an https, store or loopback link");
}

DesktopBrowser::DesktopBrowser(std::string urls_path, FrameLoop& loop, const DeviceClock& clock,
                               Opener opener)
    : record_(std::move(urls_path)), loop_(loop), clock_(clock), opener_(std::move(opener)) {}

DesktopBrowser::~DesktopBrowser() = default;

void DesktopBrowser::OpenUrl(const std::string& url, std::function<void(bool opened)> done) {
    std::string why;
    const bool allowed = IsAllowedBrowserUrl(url, &why);
    // Evaluated left to right, so a refused link never reaches the opener, and without an opener
    // the result is false.
    const bool opened = allowed && opener_ && opener_(url);
    const std::string quoted = QuotedForLog(url);
    if (!allowed)
        Log::Warn("browser", "refused " + quoted + ": " + why);
    else if (opened)
        Log::Info("browser", "opened " + quoted);
    else
        Log::Info("browser",
                  "not opened " + quoted + (opener_ ? ": the system browser failed" : " (headless)"));
    if (!record_.Append({{"url", url}, {"allowed", allowed}, {"opened", opened}, {"time", clock_.UtcNowMs()}}))
        Log::Error("browser", "cannot open " + record_.Path() + "; the call is not recorded");
    loop_.Delay(0, [done = std::move(done), opened] {
        if (done) done(opened);
    });
}

bool OpenUrlWithSdl(const std::string& url) {
    // Zero is SDL's success: the link was handed to the system, which does not prove that a page
    // appeared.
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::Warn("browser", std::string("SDL_OpenURL failed: ") + SDL_GetError());
    return false;
}

}  // namespace wobble
