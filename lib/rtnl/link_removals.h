#pragma once

// LinkRemovals: the kernel's notices of links leaving the network namespace the calling
// thread is in when it is made (deleted, or moved to another namespace). `gone` runs on the
// watch's own thread with the index of each link that went, and with nullopt when notices
// were lost (the socket's buffer overran), so that the owner checks every link it knows.
//
//   auto watch = rtnl::LinkRemovals::open([&](std::optional<int> index) { forget(index); });
//   if (!watch.ok()) log(watch.status.text);          // no notices: check on use instead
//
// Destroying the watch stops its thread and waits for a running `gone` to return, so `gone`
// may use whatever outlives the watch.

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "lib/rtnl/rtnl_types.h"

namespace korvel::rtnl {

class LinkRemovals {
 public:
  using Gone = std::function<void(std::optional<int> index)>;

  static Answer<std::unique_ptr<LinkRemovals>> open(Gone gone);
  ~LinkRemovals();
  LinkRemovals(const LinkRemovals&) = delete;
  LinkRemovals& operator=(const LinkRemovals&) = delete;

 private:
  LinkRemovals(int socket, int wake, Gone gone);
  void run();

  int _socket;
  int _wake;  // an eventfd: written once to stop the thread
  Gone _gone;
  std::thread _thread;
};

}  // namespace korvel::rtnl
