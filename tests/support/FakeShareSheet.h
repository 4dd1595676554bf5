#pragma once
// A share sheet for tests: records every link and answers on the next frame with `answer`.
#include <string>
#include <vector>

#include "platform/FrameLoop.h"
#include "platform/ShareSheet.h"

namespace wobble::test {

class FakeShareSheet : public ShareSheet {
public:
    explicit FakeShareSheet(FrameLoop& loop) : loop_(loop) {}
    void ShareUrl(const std::string& url, std::function<void(bool)> done) override {
        urls.push_back(url);
        loop_.Delay(0, [done = std::move(done), shared = answer] {
            if (done) done(shared);
        });
    }
    std::vector<std::string> urls;
    bool answer = true;

private:
    FrameLoop& loop_;
};

}  // namespace wobble::test
