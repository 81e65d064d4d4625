#pragma once

// InstallChannel: where the running copy was installed from. On this platform the answer
// is always `unknown`; callers pass the bare name on ("unknown"), the text form carries the
// enumeration's name in front ("InstallChannel.unknown").

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class InstallChannel { appStore, developerId, play, sideload, testflight, unknown };

// "appStore", "developerId", ...
std::string_view installChannelName(InstallChannel channel);
// "InstallChannel.appStore", ...
std::string installChannelText(InstallChannel channel);

class InstallChannelService {
 public:
  // Cached on the first call; nothing sets it on this platform.
  static InstallChannel current();

 private:
  static std::optional<InstallChannel>& cached();
};

}  // namespace korvel::app
