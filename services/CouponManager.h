#pragma once
// One coupon check against the game's service, and the codes this save has redeemed. A code is
// compared trimmed and in upper case, so " abc" and "ABC" are one code; a code pays once per save.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/Event.h"
#include "platform/HttpClient.h"

namespace wobble {

class CouponManager {
public:
    static constexpr const char* kUsedKey = "CouponManager.coupon";
    static constexpr const char* kPath = "/pet/server/coupon.php";
    // The used codes are stored joined with this; a code holding it is refused.
    static constexpr char kSeparator = ';';
    // The most a code may be worth; an answer above it is treated as a fault of the service.
    static constexpr int kMaxGems = 100000;
    static constexpr long kTimeout_ms = 10000;

    // Why the last check paid nothing.
    enum class Refusal { None, NotValid, Unreachable, BadCode };

    // The coupon service address of this build: the service URL and the coupon path.
    static std::string ServiceAddress();

    // Stores the address and loads the used set.
    explicit CouponManager(std::string url);
    // A request still running is dropped; its answer never arrives.
    ~CouponManager();
    CouponManager(const CouponManager&) = delete;
    CouponManager& operator=(const CouponManager&) = delete;

    // A paid code (value holds the answer), a code the service knows but this save used, a code that
    // pays nothing or could not be checked (refusal says which).
    Event<> OnComplete;
    Event<> OnCancel;
    Event<> OnClose;

    // Ignored while a check runs or when the code is empty after trimming. A code holding the separator
    // or a control character is refused without asking the service.
    void Check(const std::string& typed);
    // Results are ignored from now on, and the callbacks are dropped.
    void Remove();

    // Trimmed of spaces around it and upper-cased by ASCII rules (the same on every device language).
    static std::string Normalize(std::string_view typed);
    // Whether the code has not been redeemed on this save.
    static bool IsEnable(const std::string& code);
    // The gems an answer pays: a whole number 1..kMaxGems, spaces and line breaks around it allowed.
    // nullopt with the reason otherwise ("50abc", "0.5", "1e10", "inf", "0", "-5").
    static std::optional<int> ParseReward(std::string_view body, std::string* why = nullptr);

    // Loads the used set once and follows the full reset from then on.
    static void EnsureUsed();
    static void SaveUsed();
    // Forgets the used set (after the full reset wiped the store).
    static void ResetMemory();
    // Forgets the used set and the reset subscription (tests).
    static void Unload();
    static const std::set<std::string>& Used();

    double value = 0;
    std::string url;
    bool loading = false;
    std::string code;
    bool removed = false;
    Refusal refusal = Refusal::None;

private:
    void OnAnswer(const HttpResponse& response);
    void Refuse(Refusal why);

    HttpRequestId request_ = 0;
};

}  // namespace wobble
