// The package list, the promotion pictures and the video thumbnails as wobble-service serves them.
#include "service/PromotionRoutes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "service/ServiceServer.h"
#include "tests/support/RunningService.h"
#include "tests/support/TestPaths.h"

namespace wobble::service {
namespace {

// Lays out a list, one promotion picture and two thumbnails in a temporary folder, loads them, and
// then asks a running service for each. The loaded content is moved into the options, so the
// counts are checked before that.
TEST(PromotionRoutes, ServesTheListWithItsOwnAddressAndThePicturesItPointsTo) {
    const std::string dir = test::MakeTempDir("promoroutes");
    std::filesystem::create_directories(dir + "/pictures/promo");
    std::filesystem::create_directories(dir + "/pictures/vi");
    // The {base} mark is filled in when the list is served, from the address the request was sent
    // to.
    std::ofstream(dir + "/packages.json")
        << R"([{"str": "a", "package": "pkg.a", "pic": "{base}/promo/a.png", "link": "market://details?id=pkg.a"}])";
    std::ofstream(dir + "/pictures/promo/a.png") << "PNGBYTES";
    std::ofstream(dir + "/pictures/vi/one.jpg") << "THUMB1";
    std::ofstream(dir + "/pictures/vi/two.jpg") << "THUMB2";
    std::ofstream(dir + "/pictures/promo/notes.txt") << "not served";
    std::string why;
    auto content = PromotionContent::Load(dir + "/packages.json", dir + "/pictures", &why);
    ASSERT_TRUE(content) << why;
    // notes.txt lies in the same folder as a.png but is not counted as a picture, and is answered
    // with 404 further down.
    EXPECT_EQ(content->PictureCount(), 1u);
    EXPECT_EQ(content->ThumbnailCount(), 2u);

    ServiceOptions options;
    options.promotion = std::make_shared<const PromotionContent>(std::move(*content));
    test::RunningService service(std::make_unique<ServiceServer>(), options);
    httplib::Client client("127.0.0.1", service.Port());

    auto list = client.Get("/server/getpackagelist.php?dummy=638712345678901234");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->get_header_value("Cache-Control"), "no-store");
    const auto json = nlohmann::json::parse(list->body);
    ASSERT_TRUE(json.is_array());
    const std::string pic = json[0]["pic"];
    // The port has to be in the address too, or the client would look for the picture on the
    // default port.
    EXPECT_EQ(pic, "http://127.0.0.1:" + std::to_string(service.Port()) + "/promo/a.png");

    auto png = client.Get("/promo/a.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->body, "PNGBYTES");
    EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
    // In turn: a picture that does not exist, a file that is no picture, an encoded slash meant to
    // step out of the folder, and a video id of 5 characters instead of 11.
    for (const char* missing :
         {"/promo/b.png", "/promo/notes.txt", "/promo/..%2Fpackages.json", "/vi/short/mqdefault.jpg"})
        EXPECT_EQ(client.Get(missing)->status, 404) << missing;
    // Every 11-character id has a thumbnail, always the same one.
    auto thumb = client.Get("/vi/XynSjiX3GrE/mqdefault.jpg");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->status, 200);
    // Which of the two pictures an id gets is left open; the next check only asks that a repeated
    // request gets the same one.
    EXPECT_TRUE(thumb->body == "THUMB1" || thumb->body == "THUMB2");
    EXPECT_EQ(client.Get("/vi/XynSjiX3GrE/mqdefault.jpg")->body, thumb->body);

    // A Host header that is not a plain host cannot write into the list.
    httplib::Headers evil = {{"Host", "x\",\"link\":\"javascript:1"}};
    auto tricked = client.Get("/server/getpackagelist.php?dummy=1", evil);
    ASSERT_TRUE(tricked);
    const auto parsed = nlohmann::json::parse(tricked->body);
    EXPECT_EQ(parsed[0]["link"], "market://details?id=pkg.a");
    EXPECT_EQ(parsed[0]["pic"], "http://127.0.0.1/promo/a.png");
}

TEST(PromotionRoutes, RefusesAListThatIsNotAnArrayOfStringMembers) {
    // These cover an object in place of the array, an element that is no object, a member that is
    // no string, and text that does not parse.
    for (const char* bad : {"{}", "[1]", R"([{"str": 5}])", "[", ""}) {
        std::string why;
        EXPECT_FALSE(PromotionContent::Parse(bad, &why)) << bad;
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    EXPECT_FALSE(PromotionContent::Load("/nonexistent/packages.json", "", &why));
    // Without content the list is empty.
    test::RunningService service(std::make_unique<ServiceServer>(), {});
    httplib::Client client("127.0.0.1", service.Port());
    // The route still answers with valid JSON, so a client can parse it without a special case.
    EXPECT_EQ(client.Get("/server/getpackagelist.php?dummy=1")->body, "[]");
}

}  // namespace
}  // namespace wobble::service
