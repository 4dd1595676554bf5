/*
 * Fetches a list of apps to promote, leaves out those already installed and opens a popup for the
 * next one in a stored rotation. Start sends the request and OnList takes the answer; a non-zero
 * request_ marks a fetch in flight, so another Start does nothing until the answer or a Cancel.
 * The once-per-run limit rests on _shownThisSession, which OpenPopup sets and which counts only
 * while IsSessionLimitEnabled says so; the installed policy ties that to ad removal.
 */
#include "services/CrossPromotion.h"

#include <nlohmann/json.hpp>

#include "monetisation/AdEntitlement.h"
#include "platform/Browser.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "services/PopupCrossPromotion.h"

namespace wobble {

std::vector<CrossPromotionData> CrossPromotionManager::list_filterd;
std::optional<CrossPromotionData> CrossPromotionManager::select;
bool CrossPromotionManager::_shownThisSession = false;

namespace {

constexpr std::size_t kMaxListBytes = 256u << 10;

// The type is tested before get, which would throw on a number or null; {"str": 5} therefore gives
// an empty str.
std::string Member(const nlohmann::json& item, const char* name) {
    auto it = item.find(name);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<CrossPromotionList> CrossPromotionList::Parse(std::string_view json) {
    const auto root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    auto items = root.find("items");
    if (items == root.end() || !items->is_array()) return std::nullopt;
    CrossPromotionList list;
    for (const auto& item : *items) {
        // One entry that is not an object rejects the whole list, while an object with missing
        // members is kept with empty ones.
        if (!item.is_object()) return std::nullopt;
        list.items.push_back(
            {Member(item, "str"), Member(item, "package"), Member(item, "pic"), Member(item, "link")});
    }
    return list;
}

std::int64_t LocalTicks() {
    const DeviceClock& clock = Services::Clock();
    const std::int64_t utc_ms = clock.UtcNowMs();
    // The offset is asked for this very instant, since daylight saving changes it. At +60 minutes
    // it adds 3,600,000 ms, and each ms is 10,000 ticks.
    const std::int64_t local_ms = utc_ms + std::int64_t{clock.UtcOffsetMinutesAt(utc_ms)} * 60000;
    constexpr std::int64_t kTicksAtUnixEpoch = 621355968000000000;
    return kTicksAtUnixEpoch + local_ms * 10000;
}

std::string PackageListUrl(const std::string& service_url, std::int64_t ticks) {
    return service_url + "/server/getpackagelist.php?dummy=" + std::to_string(ticks);
}

bool IsPromotionLink(std::string_view link) {
    if (link.starts_with("https://") && link.size() > 8) return true;
    for (const std::string& prefix : StoreLinkPrefixes())
        if (!prefix.empty() && link.starts_with(prefix) && link.size() > prefix.size()) return true;
    return false;
}

std::string PromotionPictureUrl(std::string pic) {
    if (IsLoopbackUrl(pic)) return pic;
    for (std::size_t at = pic.find("http://"); at != std::string::npos; at = pic.find("http://", at))
        pic.replace(at, 7, "https://");
    return pic;
}

CrossPromotionManager& CrossPromotionManager::GetInstance() {
    static CrossPromotionManager instance;
    return instance;
}

void CrossPromotionManager::Start() {
    if (!isEnable || ShouldSkipForSessionLimit() || request_ != 0) return;
    HttpRequest request;
    request.url = PackageListUrl(Services::Settings().service_url, LocalTicks());
    request.max_body_bytes = kMaxListBytes;
    request_ = Services::Http().Get(request, [](const HttpResponse& r) { GetInstance().OnList(r); });
}

void CrossPromotionManager::Cancel() {
    if (request_ == 0) return;
    Services::Http().Cancel(request_);
    request_ = 0;
    Log::Info("promotion", "left the title screen; the package list is dropped");
}

void CrossPromotionManager::OnList(const HttpResponse& response) {
    // Cleared before anything can fail, so a later Start may fetch again after a bad answer.
    request_ = 0;
    if (!response.ok) {
        Log::Info("promotion",
                  "no package list: " + (response.error.empty() ? "status " + std::to_string(response.status)
                                                                : response.error));
        return;
    }
    // The service answers with a bare array, so it is wrapped into the object that Parse expects.
    auto list = CrossPromotionList::Parse("{\"items\": " + response.body + "}");
    if (!list) {
        Log::Warn("promotion", "the package list cannot be read");
        return;
    }
    list_filterd.clear();
    for (CrossPromotionData& item : list->items)
        if (!IsAppInstalled(item.package)) list_filterd.push_back(std::move(item));
    if (list_filterd.empty()) {
        Log::Info("promotion", "every promoted app is installed or the list is empty");
        return;
    }
    // The counter is never negative and the list is not empty here, so the remainder is a valid
    // index: a stored 7 with three apps picks index 1, and the next list of three picks 2.
    const int n = MemoryAdd();
    select = list_filterd[static_cast<std::size_t>(n) % list_filterd.size()];
    OpenPopup(*select);
    OnComplete.Invoke();
}

bool CrossPromotionManager::ShouldSkipForSessionLimit() const {
    // Calling an empty std::function throws, so it is tested first.
    return IsSessionLimitEnabled && IsSessionLimitEnabled() && _shownThisSession;
}

void CrossPromotionManager::ResetSessionLimitShown() {
    _shownThisSession = false;
}

PopupCrossPromotion* CrossPromotionManager::OpenPopup(const CrossPromotionData& data) {
    // Start tested this too, but the limit can begin to apply while the list is loading.
    if (ShouldSkipForSessionLimit()) return nullptr;
    popup = PopupCrossPromotion::Open(data);
    // Only a popup that really opened uses up the run's showing.
    if (popup) _shownThisSession = true;
    return popup;
}

int CrossPromotionManager::MemoryAdd() {
    PreferencesStore& prefs = Services::Prefs();
    const int n = std::max(0, prefs.GetInt(kCounterKey, 0));
    // Goes back to 0 at the largest int, where adding one would overflow.
    prefs.SetInt(kCounterKey, n == std::numeric_limits<int>::max() ? 0 : n + 1);
    return n;
}

bool CrossPromotionManager::IsAppInstalled(const std::string& package_name) {
    if (auto it = cache.find(package_name); it != cache.end()) return it->second;
    const bool installed = Services::Apps().IsInstalled(package_name);
    cache[package_name] = installed;
    return installed;
}

void CrossPromotionManager::ResetForTest() {
    CrossPromotionManager& m = GetInstance();
    if (m.request_) Services::Http().Cancel(m.request_);
    m.request_ = 0;
    m.OnComplete.Clear();
    m.popup = nullptr;
    m.isEnable = true;
    m.IsSessionLimitEnabled = nullptr;
    m.cache.clear();
    list_filterd.clear();
    select.reset();
    _shownThisSession = false;
}

void CrossPromotionSessionPolicy::Install() {
    CrossPromotionManager::GetInstance().IsSessionLimitEnabled = [] {
        return AdEntitlement::GetInstance().IsRemoved();
    };
    // Static, so that the connection outlives this call.
    static ScopedConnection on_change;
    on_change = AdEntitlement::GetInstance().OnChanged.Add([] {
        if (!AdEntitlement::GetInstance().IsRemoved()) CrossPromotionManager::ResetSessionLimitShown();
    });
}

}  // namespace wobble
