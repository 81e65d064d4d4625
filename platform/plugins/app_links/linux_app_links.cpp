/*
 * Picks the first launch argument shaped like a link, which a starting process either hands to a
 * running instance or keeps as its initial link. Links received later take another path: they wait
 * in a queue that a posted task drains into the listener. Setting a listener and receiving a link
 * both schedule that task, so either may come first.
 */
#include "platform/plugins/app_links/linux_app_links.h"

#include <cctype>

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

namespace {

bool isLink(const std::string& text) {
  const auto colon = text.find(':');
  // The colon must sit at index 2 or later, so "C:\Users" (index 1) is a path, not a link;
  // "korvelvpn:" fails because nothing follows its colon.
  if (colon == std::string::npos || colon < 2 || colon + 1 >= text.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '.' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> findLaunchLink(const std::vector<std::string>& launchArguments) {
  for (const std::string& argument : launchArguments) {
    if (isLink(argument)) return argument;
  }
  return std::nullopt;
}

bool forwardLinkTo(HandoverTarget& target, const std::vector<std::string>& launchArguments) {
  const std::optional<std::string> link = findLaunchLink(launchArguments);
  // Having no link counts as success, so false means only that a link was found and the target did
  // not take it.
  return !link || target.deliverLink(*link);
}

LinuxAppLinks::LinuxAppLinks(toolkit::async::Executor& executor, const std::vector<std::string>& launchArguments)
    : _executor(executor), _initialLink(findLaunchLink(launchArguments)) {}

toolkit::async::Future<std::optional<std::string>> LinuxAppLinks::initialLink() {
  return answerWith(_executor, _initialLink);
}

void LinuxAppLinks::setLinkListener(LinkListener listener) {
  _listener = std::move(listener);
  scheduleDelivery();
}

void LinuxAppLinks::receiveLink(std::string link) {
  _pending.push_back(std::move(link));
  scheduleDelivery();
}

void LinuxAppLinks::scheduleDelivery() {
  if (!_listener || _pending.empty() || _deliveryScheduled) return;
  _deliveryScheduled = true;
  _executor.post([alive = std::weak_ptr(_alive), this] {
    // Checked before any member is touched, because the posted task can outlive this object.
    if (alive.expired()) return;
    _deliveryScheduled = false;
    // Links stay pending until a listener takes them: one cleared in the meantime leaves
    // them for the next.
    while (_listener && !_pending.empty()) {
      std::string link = std::move(_pending.front());
      _pending.pop_front();
      LinkListener listener = _listener;  // the listener may replace itself
      listener(link);
    }
  });
}

}  // namespace korvel::plugins
