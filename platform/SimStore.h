#pragma once
// The desktop store: wobble-service is its back end (prices per country, orders, confirmation), the
// purchase sheet is drawn by the game, and the scenario (--sim) says how the player and the bank answer.
// Every call is recorded in store.jsonl.
//
// Scenario names: store.connect (ok, fail), store.country (US, GB, DE, JP...), store.sheet (manual,
// auto-buy, auto-cancel), store.payment (ok, declined, pending:SEC), store.confirm (ok, drop),
// store.receipt (ok, tampered, forged, missing, no-tx).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/JsonLinesFile.h"
#include "platform/StoreService.h"

namespace wobble {

class DeviceClock;
class FrameLoop;
class HttpClient;
class SimScenario;

class SimStore : public StoreService {
public:
    struct Sheet {
        std::string product_id;
        std::string price;
        // "manual": the player answers; "auto-buy" / "auto-cancel": the sheet answers by itself.
        std::string mode;
    };
    // Shows the purchase sheet; answer(true) buys, answer(false) cancels, exactly once.
    using SheetPresenter = std::function<void(const Sheet& sheet, std::function<void(bool buy)> answer)>;

    SimStore(std::string service_url, std::string record_path, HttpClient& http, FrameLoop& loop,
             const DeviceClock& clock, SimScenario& sim);
    ~SimStore() override;

    // The game's sheet; without one the automatic answers are given directly and a manual sheet cancels.
    void SetSheetPresenter(SheetPresenter presenter) { presenter_ = std::move(presenter); }

    void Bind(StoreNotifications notifications) override { notifications_ = std::move(notifications); }
    void Connect(std::function<void(bool, const std::string&)> done) override;
    void FetchProducts(const std::vector<StoreProductDefinition>& definitions) override;
    const StoreProduct* GetProduct(const std::string& id) const override;
    void Purchase(const std::string& id) override;
    void Confirm(const StoreOrder& order) override;
    void FetchPurchases() override;
    void RestoreTransactions(std::function<void(bool, const std::string&)> done) override;

    // How long an automatic sheet stays up before it answers.
    static constexpr double kAutoAnswerSec = 0.6;

private:
    void Get(const std::string& path_and_query,
             std::function<void(bool ok, const nlohmann::json& body)> done);
    void Pay(const std::string& id);
    // An order from the service as the game receives it, after the scenario's receipt tampering.
    StoreOrder Deliver(const nlohmann::json& order);
    void Fail(const StoreOrder& order, const std::string& reason);
    // Looks at the orders after after_sec, and again each second up to tries times, until every
    // deferred payment has come.
    void LookForApprovals(double after_sec, int tries);
    void Record(nlohmann::json line);

    std::string service_url_;
    JsonLinesFile record_;
    HttpClient& http_;
    FrameLoop& loop_;
    const DeviceClock& clock_;
    SimScenario& sim_;
    SheetPresenter presenter_;
    StoreNotifications notifications_;
    std::map<std::string, StoreProduct> products_;
    std::string country_;
    bool purchasing_ = false;
    std::set<std::string> awaiting_approval_;
    // Answers that arrive after the store is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wobble
