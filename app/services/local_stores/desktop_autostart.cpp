#include "app/services/local_stores/desktop_autostart.h"

namespace korvel::app {

using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;

namespace {

std::unique_ptr<DesktopAutostart>& installed() {
  static auto* autostart = new std::unique_ptr<DesktopAutostart>();
  return *autostart;
}

}  // namespace

void DesktopAutostart::install(toolkit::channels::BinaryMessenger* messenger) {
  installed().reset();
  if (messenger) installed() = std::make_unique<DesktopAutostart>(*messenger);
}

DesktopAutostart* DesktopAutostart::instance() { return installed().get(); }

DesktopAutostart::DesktopAutostart(toolkit::channels::BinaryMessenger& messenger) : _channel(kChannel, messenger) {}

toolkit::async::Future<bool> DesktopAutostart::isEnabled() const { return isEnabledTask(this); }

toolkit::async::Future<void> DesktopAutostart::apply(bool enabled) const { return applyTask(this, enabled); }

toolkit::async::Task<bool> DesktopAutostart::isEnabledTask(const DesktopAutostart* self) {
  EncodableValue reply = co_await self->_channel.call("enabled");
  co_return reply.is<bool>() && reply.get<bool>();
}

toolkit::async::Task<> DesktopAutostart::applyTask(const DesktopAutostart* self, bool enabled) {
  EncodableMap arguments{{EncodableValue("enabled"), EncodableValue(enabled)}};
  co_await self->_channel.call("setEnabled", EncodableValue(std::move(arguments)));
  const bool now = co_await isEnabledTask(self);
  if (now != enabled) throw AutostartUnchangedException();
}

}  // namespace korvel::app
