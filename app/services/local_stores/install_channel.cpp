#include "app/services/local_stores/install_channel.h"

#include <string>

namespace korvel::app {

std::string_view installChannelName(InstallChannel channel) {
  switch (channel) {
    case InstallChannel::appStore: return "appStore";
    case InstallChannel::developerId: return "developerId";
    case InstallChannel::play: return "play";
    case InstallChannel::sideload: return "sideload";
    case InstallChannel::testflight: return "testflight";
    case InstallChannel::unknown: return "unknown";
  }
  return "unknown";
}

std::string installChannelText(InstallChannel channel) {
  return "InstallChannel." + std::string(installChannelName(channel));
}

std::optional<InstallChannel>& InstallChannelService::cached() {
  static std::optional<InstallChannel> channel;
  return channel;
}

InstallChannel InstallChannelService::current() {
  std::optional<InstallChannel>& channel = cached();
  if (!channel) channel = InstallChannel::unknown;
  return *channel;
}

}  // namespace korvel::app
