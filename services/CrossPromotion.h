#pragma once
// Cross promotion: on the title screen the game may show one of the maker's other apps. The list comes
// from the game's web service; apps already installed are dropped, a stored counter walks through the
// rest, and the chosen one opens in PopupCrossPromotion. With the ad removal owned, once per run.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Event.h"
#include "platform/HttpClient.h"

namespace wobble {

class PopupCrossPromotion;

// One promoted app; every member is a string in the downloaded list.
struct CrossPromotionData {
    std::string str;      // short name, used in analytics event names
    std::string package;  // tested against the installed apps
    std::string pic;      // address of the promotional picture
    std::string link;     // the app's store page, opened by OK
};

struct CrossPromotionList {
    std::vector<CrossPromotionData> items;
    // Reads {"items": [...]}; nullopt when the text is not such a list. A member that is missing or not a
    // string reads as empty.
    static std::optional<CrossPromotionList> Parse(std::string_view json);
};

// The address of the package list at this moment: the service, the fixed path, a cache-defeating value.
std::string PackageListUrl(const std::string& service_url, std::int64_t ticks);
// Local time in 100-nanosecond units since 1 January of year 1.
std::int64_t LocalTicks();
// Whether a link from the list may be opened: https or one of the store's own link schemes.
bool IsPromotionLink(std::string_view link);
// The picture's address as it is downloaded: http becomes https, except on this machine, where plain
// http is the only thing the desktop service speaks.
std::string PromotionPictureUrl(std::string pic);

class CrossPromotionManager {
public:
    static constexpr const char* kCounterKey = "Tovelund.Mobile.CrossPromotionManager";

    static CrossPromotionManager& GetInstance();

    // Runs after a popup has been opened from a fresh list.
    Event<> OnComplete;
    // The last opened popup.
    PopupCrossPromotion* popup = nullptr;
    bool isEnable = true;
    // Whether the once-per-run limit applies now; none: it never does.
    std::function<bool()> IsSessionLimitEnabled;
    // Package name -> installed, filled on first test and kept for the run.
    std::map<std::string, bool> cache;

    static std::vector<CrossPromotionData> list_filterd;
    static std::optional<CrossPromotionData> select;
    static bool _shownThisSession;

    // Fetches the list, drops the installed apps, picks one in rotation and opens it. Does nothing when
    // disabled, when the per-run limit applies or while a fetch runs.
    void Start();
    // Drops a fetch still running: its list never opens a popup (the player left the title screen).
    void Cancel();
    bool ShouldSkipForSessionLimit() const;
    static void ResetSessionLimitShown();
    // Opens the popup with data unless the per-run limit applies; nullptr when none opened.
    PopupCrossPromotion* OpenPopup(const CrossPromotionData& data);
    // The stored rotation counter (a negative one reads as 0), stored again plus one.
    int MemoryAdd();
    bool IsAppInstalled(const std::string& package_name);
    bool Loading() const { return request_ != 0; }

    // Back to a fresh run (tests).
    static void ResetForTest();

private:
    CrossPromotionManager() = default;
    void OnList(const HttpResponse& response);

    HttpRequestId request_ = 0;
};

// Ties the per-run limit to the ad removal; installed once at start, before the title first shows.
struct CrossPromotionSessionPolicy {
    static void Install();
};

}  // namespace wobble
