// The help-desk page the game's help-desk question opens.
#include "service/SupportPage.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "service/ServiceServer.h"
#include "tests/support/RunningService.h"

namespace wobble::service {
namespace {

// An httplib result is false when no response arrived at all, so the ASSERT has to stop the test
// before the lines below dereference it. An error status such as 404 would pass the ASSERT and
// fail on the 200 check.
TEST(SupportPage, TheServiceAnswersTheHelpDeskPageAsHtml) {
    test::RunningService service(std::make_unique<ServiceServer>(), {});
    httplib::Client client("127.0.0.1", service.Port());
    const auto response = client.Get("/support");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(response->body.find("<h1>Help desk</h1>"), std::string::npos);
}

}  // namespace
}  // namespace wobble::service
