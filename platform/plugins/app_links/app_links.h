#pragma once

// AppLinks: the deep links the app is opened with.
//
//   links->initialLink()                         // Future<optional<string>>: the start's link
//   links->setLinkListener([](std::string l) {}) // links arriving while the app runs
//   links->receiveLink(link)                     // the host: a later start handed a link over
//
// A link that arrives before a listener is set is kept and given to the first listener, in
// order. Everything runs on the UI thread; listeners are called later, never inside the
// call that delivered the link.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/app_links/handover_target.h"
#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

class AppLinks {
 public:
  using LinkListener = std::function<void(const std::string& link)>;

  virtual ~AppLinks() = default;

  virtual toolkit::async::Future<std::optional<std::string>> initialLink() = 0;
  // An empty listener stops delivery (links are kept again until the next one).
  virtual void setLinkListener(LinkListener listener) = 0;
  virtual void receiveLink(std::string link) = 0;
};

// The first launch argument that is a link: "scheme:rest" with a scheme of at least two
// characters ([A-Za-z][A-Za-z0-9+.-]+, so a drive letter is no scheme) and text after the
// colon; options ("--korvel-login") are not links.
std::optional<std::string> findLaunchLink(const std::vector<std::string>& launchArguments);

// A second start's part of the hand-over: forwards this start's link (findLaunchLink of
// its launch arguments) to the running instance. True when there was no link to forward or
// the target took it. Needs no engine: the second start never makes one.
bool forwardLinkTo(HandoverTarget& target, const std::vector<std::string>& launchArguments);

}  // namespace korvel::plugins
