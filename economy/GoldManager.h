#pragma once
// The wallet: gold, gems and keys, saved on every change, with the animated gold counter.
#include <cstdint>

#include "economy/EconomyLinks.h"
#include "platform/Event.h"

namespace wobble {

class FrameLoop;

class GoldManager {
public:
    // The one wallet, created on first use.
    static GoldManager& GetInstance();
    // Drops the wallet and its subscriptions (used when the platform is replaced, e.g. between tests),
    // saving a change still waiting.
    static void DestroyInstance();
    ~GoldManager();

    // Balance, loaded on first read. Writes closer than 0.000001 to the balance are ignored; the
    // balance stays within 0 and the largest finite double (a sum that overflows stops there), and NaN
    // is refused. It is saved at most once a frame: the first change of a frame at once, later ones of
    // the same frame with the next frame, so a kill loses at most the changes of one frame.
    double Gold();
    void SetGold(double value);
    // Writes a change still waiting for the next frame now (before a batch, on pause, at the end).
    void SavePending();
    bool CanPay(double pay);
    // Takes pay when the balance covers it; otherwise changes nothing and answers false.
    bool Pay(double pay);

    int Key();
    // A rise counts towards the keys-earned achievement; never below 0.
    void SetKey(int value);
    // Adds (or takes, when negative) keys and gems without wrapping: the sum stays within 0 and INT_MAX.
    void AddKey(std::int64_t amount);
    void AddGem(std::int64_t amount);
    // Change of the key count at the last write that changed it.
    int GotKeys() const { return gotKeys; }
    int Gem();
    void SetGem(int value);

    void Load();
    void Save();
    void LoadKey();
    void SaveKey();
    void LoadGem();
    void SaveGem();
    // Forgets the cached values and reloads them all, then raises every change event.
    void Reload();

    // Keys returned for escape level n: n(n+1)/2 + 2n, held at the int range for huge n.
    static int GetReturnKey(int n);
    // Escape keys for a star count, with the key-bonus super upgrade applied.
    static int GetTotalKey2(int star);
    static int GetTotalKey();

    void SetCanPile(CanPile* pile);
    void UpdateCanBG();
    // Refreshes the main screen's gold group, animating up from the previous balance.
    void UpdateGold();
    void DisplayGold(double value);
    // The figure the counter shows right now.
    double GoldDetail() const { return gold_detail; }

    Event<> OnChange;
    Event<> OnChangeKey;
    Event<> OnChangeGem;

    static constexpr double kCounterSeconds = 1.0;

private:
    GoldManager();
    void StopCounter();

    void SaveSoon();

    double gold = -1;
    double gold_prev = 0;
    int key = -1;
    int gem = -1;
    int gotKeys = 0;
    double prev_value = 0;
    double gold_detail = 0;
    CanPile* mc_can_pile = nullptr;
    // The running counter animation: a per-frame update and its progress.
    ScopedConnection tw;
    double tw_from = 0, tw_to = 0, tw_elapsed = 0;
    bool tw_running = false;
    const FrameLoop* tw_loop_ = nullptr;  // the loop tw is on
    ScopedConnection on_reset_;
    ScopedConnection on_upgrade_change_;
    // The frame whose change was saved last, and whether a later change of it still waits.
    std::int64_t saved_frame_ = -1;
    bool save_pending_ = false;
    std::string save_text_;
    ScopedConnection save_update_;
    ScopedConnection save_on_pause_;
};

}  // namespace wobble
