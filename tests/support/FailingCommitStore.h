#pragma once
// An in-memory store whose saves can be made to fail, like a full disk: while `fail` is set every
// commit (a single set or a batch) answers false and changes nothing.
#include <vector>

#include "platform/MemoryPreferencesStore.h"

namespace wobble::test {

class FailingCommitStore : public MemoryPreferencesStore {
public:
    bool fail = false;

protected:
    bool CommitChanges(const std::vector<Change>& changes, bool delete_all_first) override {
        return !fail && MemoryPreferencesStore::CommitChanges(changes, delete_all_first);
    }
};

}  // namespace wobble::test
