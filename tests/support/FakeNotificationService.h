#pragma once
// A notification service whose permission answer and tapped notification the test chooses; what is
// scheduled stays in a map by id. Answers come on the next timer pass, like the real ones.
#include <map>
#include <optional>

#include "platform/NotificationService.h"
#include "platform/Services.h"

namespace wobble::test {

class FakeNotificationService : public NotificationService {
public:
    void SetupChannel(const NotificationChannel& c) override {
        channel = c;
        ++setups;
    }
    void RequestPermission(std::function<void(bool)> done) override {
        ++permission_requests;
        Services::Loop().Delay(0, [done = std::move(done), g = grant] {
            if (done) done(g);
        });
    }
    void Schedule(const LocalNotification& n) override { pending[n.id] = n; }
    void Cancel(int id) override {
        pending.erase(id);
        ++cancels;
    }
    std::vector<LocalNotification> Pending() const override {
        std::vector<LocalNotification> out;
        for (const auto& [id, n] : pending) out.push_back(n);
        return out;
    }
    void LastResponded(std::function<void(std::optional<LocalNotification>)> done) override {
        Services::Loop().Delay(0, [done = std::move(done), t = tapped] {
            if (done) done(t);
        });
    }
    void ClearBadge() override { ++badge_clears; }

    bool grant = true;
    std::optional<LocalNotification> tapped;
    std::map<int, LocalNotification> pending;
    NotificationChannel channel;
    int setups = 0, permission_requests = 0, cancels = 0, badge_clears = 0;
};

}  // namespace wobble::test
