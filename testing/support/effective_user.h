#pragma once

// Running a check as an unprivileged user from a test that runs as root (as CI does), where
// file permissions would not bind it otherwise.
//
//   const UserAccount account = unprivilegedAccount();
//   ::chown(folder.c_str(), account.uid, account.gid);   // the account owns what it works on
//   ScopedEffectiveUser as(account);
//   ASSERT_TRUE(as.active()) << as.failure();
//   ...                                                   // permissions bind every thread now
//   // root again once `as` goes
//
// The effective user and group of every thread of the process change (glibc applies them
// process-wide), the supplementary groups are dropped meanwhile, and the real and saved
// user stay root, so the superuser's identity comes back when the object goes.

#include <sys/types.h>

#include <string>
#include <vector>

namespace korvel::testing {

struct UserAccount {
  uid_t uid = 0;
  gid_t gid = 0;
};

// "nobody" and its group; 65534 for both where the system has no such account.
UserAccount unprivilegedAccount();

class ScopedEffectiveUser {
 public:
  explicit ScopedEffectiveUser(UserAccount account);
  ~ScopedEffectiveUser();
  ScopedEffectiveUser(const ScopedEffectiveUser&) = delete;
  ScopedEffectiveUser& operator=(const ScopedEffectiveUser&) = delete;

  // False when the switch failed (not root, for one); failure() says why.
  bool active() const { return _active; }
  const std::string& failure() const { return _failure; }

 private:
  void restore();

  bool _active = false;
  std::string _failure;
  uid_t _uid = 0;
  gid_t _gid = 0;
  std::vector<gid_t> _groups;
};

}  // namespace korvel::testing
