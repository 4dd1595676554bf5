/*
 * Redeems a typed code: Check cleans it and asks the coupon service, and OnAnswer ends in OnCancel
 * with a refusal, OnClose for a code already used, or OnComplete once the gems are paid. The used
 * codes are one set shared by all managers, read from the preferences on first need and written
 * back whole. After Remove a late answer is ignored.
 */
#include "services/CouponManager.h"

#include <charconv>

#include "economy/GoldManager.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "scene/CustomDataManager.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/NotificationManager.h"

namespace wobble {

namespace {

// The loaded flag tells an empty list from one not read yet.
struct UsedCodes {
    std::set<std::string> codes;
    bool loaded = false;
    ScopedConnection on_reset;
};

UsedCodes& U() {
    static UsedCodes u;
    return u;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string CouponManager::ServiceAddress() {
    return Services::Settings().service_url + kPath;
}

CouponManager::CouponManager(std::string address) : url(std::move(address)) {
    EnsureUsed();
}

CouponManager::~CouponManager() {
    // The pending callback holds a bare pointer to this object, so it must not run after the
    // object is gone.
    if (loading) Services::Http().Cancel(request_);
}

std::string CouponManager::Normalize(std::string_view typed) {
    std::string out(Trim(typed));
    // Only ASCII letters change: " abc1 " becomes "ABC1", while the bytes of other UTF-8 letters
    // pass through untouched.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::optional<int> CouponManager::ParseReward(std::string_view body, std::string* why) {
    auto refuse = [why](const char* reason) -> std::optional<int> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const std::string_view text = Trim(body);
    if (text.empty()) return refuse("empty answer");
    for (char c : text)
        if (c < '0' || c > '9') return refuse("not a whole number");
    // More digits than the bound has cannot be within it (and cannot overflow the parse).
    if (text.size() > 7) return refuse("more than the most a code may pay");
    int gems = 0;
    // The result needs no check: the text is one to seven digits by now, and even 9999999 fits an
    // int.
    std::from_chars(text.data(), text.data() + text.size(), gems);
    if (gems <= 0) return refuse("pays nothing");
    if (gems > kMaxGems) return refuse("more than the most a code may pay");
    return gems;
}

void CouponManager::EnsureUsed() {
    UsedCodes& u = U();
    if (!u.loaded) {
        u.loaded = true;
        u.codes.clear();
        const std::string joined = Services::Prefs().GetString(kUsedKey, "");
        std::size_t start = 0;
        // A missing separator makes end the text's length, so start then passes it and the loop
        // stops. An empty string gets one pass, whose empty entry is skipped.
        while (start <= joined.size()) {
            const std::size_t end = std::min(joined.find(kSeparator, start), joined.size());
            // Codes stored by older builds in another spelling count as the same code.
            const std::string one = Normalize(std::string_view(joined).substr(start, end - start));
            if (!one.empty()) u.codes.insert(one);
            start = end + 1;
        }
    }
    if (!u.on_reset.Connected())
        u.on_reset = CustomDataManager::GetInstance().OnReset().Add([] { ResetMemory(); });
}

void CouponManager::SaveUsed() {
    std::string joined;
    for (const auto& c : U().codes) {
        if (!joined.empty()) joined += kSeparator;
        joined += c;
    }
    PreferencesStore& prefs = Services::Prefs();
    prefs.SetString(kUsedKey, joined);
    prefs.Flush();
}

void CouponManager::ResetMemory() {
    U().codes.clear();
    // Stays true so that the next EnsureUsed does not read the stored list back in after a reset.
    // Unload sets it to false for the opposite reason.
    U().loaded = true;
}

void CouponManager::Unload() {
    U().codes.clear();
    U().loaded = false;
    U().on_reset = ScopedConnection();
}

const std::set<std::string>& CouponManager::Used() {
    EnsureUsed();
    return U().codes;
}

bool CouponManager::IsEnable(const std::string& code) {
    EnsureUsed();
    return U().codes.count(Normalize(code)) == 0;
}

void CouponManager::Remove() {
    removed = true;
    OnComplete.Clear();
    OnCancel.Clear();
    OnClose.Clear();
}

void CouponManager::Refuse(Refusal why) {
    // Stored first, so a listener of OnCancel can already read the reason.
    refusal = why;
    OnCancel.Invoke();
}

void CouponManager::Check(const std::string& typed) {
    // One request at a time: a second tap while one is running does nothing, and neither does a
    // blank entry below. No event is raised for either.
    if (loading || removed) return;
    const std::string normalized = Normalize(typed);
    if (normalized.empty()) return;
    code = normalized;
    value = 0;
    refusal = Refusal::None;
    for (char c : code) {
        const auto u = static_cast<unsigned char>(c);
        if (c == kSeparator || u < 0x20 || u == 0x7F) {
            // Such a code could never be stored as one entry of the used list.
            Log::Warn("coupon", "refused a code holding the separator or a control character");
            Refuse(Refusal::BadCode);
            return;
        }
    }
    loading = true;
    HttpRequest request;
    // Escaping keeps a typed & or # from changing the query.
    request.url = url + "?code=" + EscapeUrl(code);
    request.timeout_ms = kTimeout_ms;
    request.max_body_bytes = 1024;
    request_ = Services::Http().Get(request, [this](const HttpResponse& r) { OnAnswer(r); });
}

void CouponManager::OnAnswer(const HttpResponse& response) {
    // Cleared before any event, so a listener may start the next Check at once.
    loading = false;
    if (removed) return;
    if (!response.ok) {
        Log::Warn("coupon", "the coupon service did not answer: " +
                                (response.error.empty() ? "status " + std::to_string(response.status)
                                                        : response.error));
        Refuse(Refusal::Unreachable);
        return;
    }
    std::string why;
    const std::optional<int> gems = ParseReward(response.body, &why);
    if (!gems) {
        Log::Info("coupon", "a code pays nothing: " + why);
        Refuse(Refusal::NotValid);
        return;
    }
    value = *gems;
    // Tested only after the service has accepted the code, so a used code that it no longer pays
    // counts as not valid rather than as used.
    if (!IsEnable(code)) {
        OnClose.Invoke();
        return;
    }
    // The code is marked used and its gems paid in one save: a kill between them can neither pay a code
    // twice nor spend it without paying.
    U().codes.insert(code);
    {
        PreferencesStore::Batch batch(Services::Prefs());
        SaveUsed();
        GoldManager::GetInstance().AddGem(*gems);
        if (!batch.Commit()) {
            // Takes back the change in memory, so the code can be tried again in this run, and has
            // the gold manager reload to drop the gems just added.
            U().codes.erase(code);
            GoldManager::GetInstance().Reload();
            Log::Error("coupon", "the redeemed code could not be saved; nothing was paid");
            Refuse(Refusal::Unreachable);
            return;
        }
    }
    // The reminder chains move on past this code.
    NotificationManager::InitNotification();
    OnComplete.Invoke();
    FirebaseAnalyticsManager::Log("coupon-" + code);
}

}  // namespace wobble
