#pragma once

// LinuxAppLinks: links from the launch arguments, and those the host hands in from later
// starts (its hand-over socket).

#include <deque>
#include <memory>

#include "platform/plugins/app_links/app_links.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class LinuxAppLinks final : public AppLinks {
 public:
  LinuxAppLinks(toolkit::async::Executor& executor, const std::vector<std::string>& launchArguments);

  toolkit::async::Future<std::optional<std::string>> initialLink() override;
  void setLinkListener(LinkListener listener) override;
  void receiveLink(std::string link) override;

 private:
  void scheduleDelivery();

  toolkit::async::Executor& _executor;
  std::optional<std::string> _initialLink;
  LinkListener _listener;
  std::deque<std::string> _pending;
  bool _deliveryScheduled = false;
  std::shared_ptr<int> _alive = std::make_shared<int>(0);  // posted work checks it
};

}  // namespace korvel::plugins
