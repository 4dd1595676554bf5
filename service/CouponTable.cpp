/*
 * Reads coupon codes from JSON and answers over HTTP what a code is worth. Load passes the file's
 * text to Parse, which rejects the whole table at the first bad entry. Parse and Value both run
 * codes through Normalize, so stored and requested codes are compared in the same form.
 */
#include "service/CouponTable.h"

#include <httplib.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace wobble::service {

namespace {

constexpr int kMaxGems = 100000;

// Trims both ends and raises only a to z, so " roo5 " becomes "ROO5"; inner spaces and other bytes
// stay. The casts matter because isspace is undefined for negative char values.
std::string Normalize(std::string_view code) {
    while (!code.empty() && std::isspace(static_cast<unsigned char>(code.front()))) code.remove_prefix(1);
    while (!code.empty() && std::isspace(static_cast<unsigned char>(code.back()))) code.remove_suffix(1);
    std::string out(code);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::optional<CouponTable> CouponTable::Parse(std::string_view json, std::string* why) {
    auto fail = [why](const std::string& reason) -> std::optional<CouponTable> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const auto root = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) return fail("the coupon table is not a JSON object");
    auto coupons = root.find("coupons");
    if (coupons == root.end() || !coupons->is_object())
        return fail("the coupon table has no \"coupons\" object");
    CouponTable table;
    for (auto it = coupons->begin(); it != coupons->end(); ++it) {
        const std::string code = Normalize(it.key());
        if (code.empty()) return fail("the coupon table holds an empty code");
        // Text such as "20" and fractions such as 20.5 fail the integer test. The range is checked
        // as long long, before the value is narrowed to int.
        if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > kMaxGems)
            return fail("coupon \"" + code + "\" is not worth a whole number of gems from 1 to 100000");
        // Keys that differ only in case or outer spaces share one entry, and the one visited last
        // wins.
        table.gems_[code] = static_cast<int>(it->get<long long>());
    }
    return table;
}

std::optional<CouponTable> CouponTable::Load(const std::string& path, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why) *why = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), why);
}

std::string CouponTable::DefaultPath() {
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = '\0';
    const std::filesystem::path beside = std::filesystem::path(exe).parent_path() / "coupons.json";
    std::error_code ec;
    // With the error code, a failed check returns false instead of throwing.
    return std::filesystem::exists(beside, ec) ? beside.string() : "";
}

int CouponTable::Value(std::string_view code) const {
    auto it = gems_.find(Normalize(code));
    return it == gems_.end() ? 0 : it->second;
}

void MountCouponRoute(httplib::Server& server, std::shared_ptr<const CouponTable> table) {
    // Without a table, an empty one stands in and every code is worth 0.
    if (!table) table = std::make_shared<const CouponTable>();
    server.Get(R"(/pet/server/coupon\.php)",
               [table](const httplib::Request& request, httplib::Response& response) {
                   const std::string code = request.has_param("code") ? request.get_param_value("code") : "";
                   response.set_header("Cache-Control", "no-store");
                   response.set_content(std::to_string(table->Value(code)) + "\n", "text/plain");
               });
}

}  // namespace wobble::service
