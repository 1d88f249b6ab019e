// How long a waiting CFileLock keeps trying: 200 attempts 10 ms apart. Tests
// shorten it for a scope instead of waiting two seconds.
#pragma once

#include <chrono>

namespace zorvplatform::fs {

inline constexpr int kLockAttempts = 200;
inline constexpr std::chrono::milliseconds kLockPause{10};

// The attempts a waiting taker makes now (kLockAttempts unless a test set
// another count).
int LockAttempts();

// Sets the attempts of every waiting taker for its lifetime (tests only;
// not nested across threads).
class ScopedLockAttempts {
 public:
  explicit ScopedLockAttempts(int attempts);
  ~ScopedLockAttempts();
  ScopedLockAttempts(const ScopedLockAttempts&) = delete;
  ScopedLockAttempts& operator=(const ScopedLockAttempts&) = delete;

 private:
  int previous_;
};

}  // namespace zorvplatform::fs
