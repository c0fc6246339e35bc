#pragma once

// Giving up a directory operation from another thread. A worker makes a flag
// the one its thread's directory operations watch; when another thread sets
// it, the operation in progress abandons its pending request and returns
// within a fraction of a second (LDAP kUserCancelled, HRESULT kCancelled).

#include <atomic>

namespace platform {

class CancelFlag {
public:
    void Cancel() { set_.store(true, std::memory_order_relaxed); }
    void Reset() { set_.store(false, std::memory_order_relaxed); }
    bool IsSet() const { return set_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> set_ {false};
};

// While alive, directory operations made on this thread watch flag.
class CancelScope {
public:
    explicit CancelScope(const CancelFlag& flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const CancelFlag* previous_;
};

// True when the flag this thread watches is set.
bool CancelRequested();

} // namespace platform
