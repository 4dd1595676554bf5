// The pages the bonus gifts' links open: served by the service itself, whole and in the game's look.
#include "service/LinkPages.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "service/ServiceServer.h"
#include "tests/support/RunningService.h"

namespace wobble::service {
namespace {

TEST(LinkPages, TheServiceAnswersTheVideoChannelAndCommunityPagesAsHtml) {
    test::RunningService service(std::make_unique<ServiceServer>(), {});
    httplib::Client client("127.0.0.1", service.Port());
    for (const char* path : {"/channel", "/community"}) {
        SCOPED_TRACE(path);
        const auto response = client.Get(path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(response->body.find("<h1>"), std::string::npos);
        EXPECT_NE(response->body.rfind("</html>\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace wobble::service
