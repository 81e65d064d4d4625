#pragma once

// InboxCacheOwner: whose inbox state an operation works for. The owner text is the current
// access token's owner claim ("" while signed out or without claim); the capture stays
// current while the account revision is the one captured with it and the token's owner is
// still that text. Every write of inbox state tests it after each wait.
//
//   InboxCacheOwner owner = InboxCacheOwner::capture();
//   ... co_await ...
//   if (owner.isCurrent()) apply();

#include <string>

namespace korvel::app {

class InboxCacheOwner {
 public:
  static InboxCacheOwner capture();

  const std::string& owner() const { return _owner; }
  int accountRevision() const { return _accountRevision; }
  bool isCurrent() const;

 private:
  InboxCacheOwner(std::string owner, int accountRevision) : _owner(std::move(owner)), _accountRevision(accountRevision) {}

  std::string _owner;
  int _accountRevision = 0;
};

}  // namespace korvel::app
