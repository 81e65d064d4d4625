#pragma once

// LinuxLocalTimeZone: the zone named by TZ when it names one ICU knows ("Europe/Berlin" or
// ":Europe/Berlin"), else the host's zone as ICU detects it (/etc/localtime), else "UTC".

#include <functional>
#include <optional>
#include <string>

#include "platform/plugins/time_zone/local_time_zone.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class LinuxLocalTimeZone final : public LocalTimeZone {
 public:
  // `tzVariable` reads TZ (the environment's by default; tests hand in their own).
  explicit LinuxLocalTimeZone(toolkit::async::Executor& executor,
                              std::function<std::optional<std::string>()> tzVariable = nullptr);

  toolkit::async::Future<std::string> localTimeZone() override;
  toolkit::async::Future<std::vector<std::string>> availableTimeZones() override;
  std::chrono::minutes utcOffsetAt(time::WallTime at) const override;

  // The answer of localTimeZone(), now.
  std::string currentZoneName() const;

 private:
  toolkit::async::Executor& _executor;
  std::function<std::optional<std::string>()> _tzVariable;
};

}  // namespace korvel::plugins
