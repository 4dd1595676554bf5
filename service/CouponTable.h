#pragma once
// The coupon codes wobble-service accepts and the gems each is worth, read from a JSON data file:
// {"coupons": {"WOBBLEROO": 20, ...}}. Codes are matched trimmed and in upper case, like the game sends
// them; a code the table lacks is worth 0.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace wobble::service {

class CouponTable {
public:
    // Parses the table; nullopt with the reason for text that is not such an object, or an entry whose
    // value is not a whole number of gems from 1 to 100,000.
    static std::optional<CouponTable> Parse(std::string_view json, std::string* why);
    static std::optional<CouponTable> Load(const std::string& path, std::string* why);
    // The file that ships beside the program (coupons.json), or "" when it cannot be found.
    static std::string DefaultPath();

    // The gems a code is worth, 0 for an unknown one.
    int Value(std::string_view code) const;
    std::size_t Size() const { return gems_.size(); }

private:
    std::map<std::string, int, std::less<>> gems_;
};

// Adds GET /pet/server/coupon.php?code=CODE: the code's worth as a decimal number (0 when unknown).
void MountCouponRoute(httplib::Server& server, std::shared_ptr<const CouponTable> table);

}  // namespace wobble::service
