#pragma once

// LinuxUrlLauncher: opens links with the desktop's opener (xdg-open), started with the
// argument vector {opener, url} through a ProcessSpawner, never a shell. The opener hands a
// proxy link (launchExternal) to the application registered for its scheme.

#include <memory>
#include <string>

#include "platform/plugins/url_launcher/process_spawner.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

struct LinuxUrlLauncherSettings {
  std::string opener = "xdg-open";
};

class LinuxUrlLauncher final : public UrlLauncher {
 public:
  LinuxUrlLauncher(toolkit::async::Executor& executor, std::shared_ptr<ProcessSpawner> spawner,
                   LinuxUrlLauncherSettings settings = {});

  toolkit::async::Future<bool> canLaunch(std::string url) override;
  toolkit::async::Future<bool> launch(std::string url) override;
  toolkit::async::Future<bool> launchExternal(std::string url) override;

 private:
  toolkit::async::Executor& _executor;
  std::shared_ptr<ProcessSpawner> _spawner;
  LinuxUrlLauncherSettings _settings;
};

}  // namespace korvel::plugins
