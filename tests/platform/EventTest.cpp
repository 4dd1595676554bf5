/*
 * Covers changes to an event's handler list while it is being invoked, and connections whose
 * lifetime differs from that of their event. Handlers log or count their calls, so the tests can
 * tell which ones ran. A handler removed during a call must not run in it, and one added during a
 * call waits for the next.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using wobble::Connection;
using wobble::Event;
using wobble::ScopedConnection;

TEST(Event, SubscribingAndUnsubscribingDuringInvokeIsSafe) {
    Event<int> ev;
    std::vector<std::string> calls;
    // Declared before the handlers, which capture them by reference and assign or disconnect them
    // while running.
    Connection second;
    Connection late;
    ev.Add([&](int v) {
        calls.push_back("first" + std::to_string(v));
        second.Disconnect();  // removes a handler that has not run yet
        late = ev.Add([&](int w) { calls.push_back("late" + std::to_string(w)); });
    });
    second = ev.Add([&](int v) { calls.push_back("second" + std::to_string(v)); });
    ev.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1"}));
    // Drops the handler added by the first call, so that the second call would show a late entry
    // only if its own addition ran too early.
    late.Disconnect();
    calls.clear();
    ev.Invoke(2);
    // "first" adds another late handler each time; it only runs from the next call on.
    EXPECT_EQ(calls, (std::vector<std::string>{"first2"}));
    calls.clear();
    ev.Invoke(3);
    // This late3 comes from the handler added during Invoke(2); the one added during Invoke(3) has
    // not run.
    EXPECT_EQ(calls, (std::vector<std::string>{"first3", "late3"}));
}

TEST(Event, HandlerThatRemovesItselfAndScopedConnections) {
    Event<> ev;
    int once = 0, scoped = 0;
    Connection self;
    self = ev.Add([&] {
        ++once;
        self.Disconnect();
    });
    {
        ScopedConnection sc = ev.Add([&] { ++scoped; });
        ev.Invoke();
    }
    ev.Invoke();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(scoped, 1);
    // One handler left by disconnecting itself, the other when its ScopedConnection went out of
    // scope.
    EXPECT_EQ(ev.Count(), 0u);
}

TEST(Event, ConnectionOutlivingItsEventIsHarmless) {
    Connection c;
    {
        Event<> ev;
        c = ev.Add([] {});
        EXPECT_TRUE(c.Connected());
    }
    EXPECT_FALSE(c.Connected());
    c.Disconnect();
}
