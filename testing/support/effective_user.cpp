#include "testing/support/effective_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvel::testing {

namespace {

std::string errnoText(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

}  // namespace

UserAccount unprivilegedAccount() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwnam_r("nobody", &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_uid != 0) {
    return UserAccount{found->pw_uid, found->pw_gid};
  }
  return UserAccount{65534, 65534};
}

ScopedEffectiveUser::ScopedEffectiveUser(UserAccount account) : _uid(::geteuid()), _gid(::getegid()) {
  if (_uid != 0) {
    _failure = "only root can take on another user";
    return;
  }
  const int count = ::getgroups(0, nullptr);
  if (count < 0) {
    _failure = errnoText("getgroups");
    return;
  }
  _groups.resize(static_cast<std::size_t>(count));
  if (count > 0 && ::getgroups(count, _groups.data()) < 0) {
    _failure = errnoText("getgroups");
    return;
  }
  // Groups first: once the user is not root, nothing else may be changed.
  if (::setgroups(0, nullptr) != 0) {
    _failure = errnoText("setgroups");
  } else if (::setegid(account.gid) != 0) {
    _failure = errnoText("setegid");
  } else if (::seteuid(account.uid) != 0) {
    _failure = errnoText("seteuid");
  } else {
    _active = true;
    return;
  }
  restore();
}

ScopedEffectiveUser::~ScopedEffectiveUser() {
  if (_active) restore();
}

void ScopedEffectiveUser::restore() {
  // The saved user is root, so these succeed; a test process that kept another identity
  // would go on wrongly, so a failure ends it.
  if (::seteuid(_uid) != 0 || ::setegid(_gid) != 0 || ::setgroups(_groups.size(), _groups.data()) != 0) {
    std::perror("ScopedEffectiveUser: cannot return to root");
    std::_Exit(70);
  }
  _active = false;
}

}  // namespace korvel::testing
