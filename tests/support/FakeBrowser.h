#pragma once
// A browser for tests: records every link and answers on the next frame with the policy's verdict
// (or always false when told that nothing can be opened).
#include <string>
#include <vector>

#include "platform/Browser.h"
#include "platform/FrameLoop.h"

namespace wobble::test {

class FakeBrowser : public Browser {
public:
    explicit FakeBrowser(FrameLoop& loop) : loop_(loop) {}
    void OpenUrl(const std::string& url, std::function<void(bool)> done) override {
        urls.push_back(url);
        const bool opened = can_open && IsAllowedBrowserUrl(url);
        loop_.Delay(0, [done = std::move(done), opened] {
            if (done) done(opened);
        });
    }
    std::vector<std::string> urls;
    bool can_open = true;

private:
    FrameLoop& loop_;
};

}  // namespace wobble::test
