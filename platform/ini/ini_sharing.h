// How long CIniFile's opening by path waits for another user of the library
// that holds the file with conflicting sharing: 10 s, tried every 10 ms.
// Tests shorten it for a scope instead of waiting ten seconds.
#pragma once

#include <chrono>

namespace zorvplatform::ini_detail {

inline constexpr std::chrono::milliseconds kSharingTimeout{10000};
inline constexpr std::chrono::milliseconds kSharingRetryInterval{10};

// The wait in force now (kSharingTimeout unless a test set another).
std::chrono::milliseconds SharingTimeout();

// Sets the wait of every opener for its lifetime (tests only; not nested
// across threads).
class ScopedSharingTimeout {
 public:
  explicit ScopedSharingTimeout(std::chrono::milliseconds timeout);
  ~ScopedSharingTimeout();
  ScopedSharingTimeout(const ScopedSharingTimeout&) = delete;
  ScopedSharingTimeout& operator=(const ScopedSharingTimeout&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

}  // namespace zorvplatform::ini_detail
