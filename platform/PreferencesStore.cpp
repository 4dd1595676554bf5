/*
 * Runs the store's one batch: the hold methods queue changes in call order while it is open, and
 * the outermost Batch hands that queue to CommitChanges or drops it with a warning.
 */
#include "platform/PreferencesStore.h"

#include "platform/Log.h"

namespace wobble {

PreferencesStore::Batch::Batch(PreferencesStore& store) : store_(store) {
    // A joining batch leaves outer_ false, which turns its Commit and destructor into no-ops.
    if (store_.batch_open_) return;
    outer_ = true;
    store_.batch_open_ = true;
    store_.held_delete_all_ = false;
    store_.held_.clear();
}

PreferencesStore::Batch::~Batch() {
    if (!outer_ || done_) return;
    if (!store_.held_.empty() || store_.held_delete_all_) {
        Log::Warn("prefs", "dropped " + std::to_string(store_.held_.size()) + " changes" +
                               (store_.held_delete_all_ ? " and a delete of every key" : "") +
                               " of a batch never committed");
    }
    store_.held_.clear();
    store_.held_delete_all_ = false;
    store_.batch_open_ = false;
}

bool PreferencesStore::Batch::Commit() {
    if (!outer_ || done_) return true;
    // The batch is closed and its queue emptied before the save, so a failed commit leaves nothing
    // held and the destructor has nothing to drop.
    done_ = true;
    store_.batch_open_ = false;
    std::vector<Change> changes = std::move(store_.held_);
    store_.held_.clear();
    const bool delete_all = store_.held_delete_all_;
    store_.held_delete_all_ = false;
    if (changes.empty() && !delete_all) return true;
    return store_.CommitChanges(changes, delete_all);
}

bool PreferencesStore::HoldForBatch(const std::string& key, std::optional<Value> value) {
    if (!batch_open_) return false;
    held_.emplace_back(key, std::move(value));
    return true;
}

bool PreferencesStore::HoldDeleteAllForBatch() {
    if (!batch_open_) return false;
    // Sets queued earlier would be wiped by the delete anyway; only those queued from here on
    // survive it.
    held_.clear();
    held_delete_all_ = true;
    return true;
}

}  // namespace wobble
