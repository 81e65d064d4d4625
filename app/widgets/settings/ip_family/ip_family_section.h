#pragma once

// IpFamilySection: the card in which the owner of a service switches IPv4 and IPv6 of its
// server (key "ip-family-section"). It reads the server's preference, writes a change, reads
// again until the server has applied it and then has a running tunnel of the service
// reconnected so that it picks up the new addresses. It reports to its page only through
// `onChanged`: every preference a load returns and every preference a change confirmed.
//
//   IpFamilySection::create({
//       .serviceId = service->id(),
//       .initialIpv6 = service->ipv6Enabled(),
//       .shared = service->isShared(),
//       .onChanged = [weak](const IpFamilyPreference& p) { ... },
//   })
//
// Loads: a failed load keeps what is known (nothing known: a placeholder with both switches
// locked; a shared service's section disappears) and is retried at most `loadRetryLimit`
// times, `loadRetryBaseDelay` × the retry number apart; the count starts again when the app
// comes back to the foreground. A change is confirmed by at most `confirmLimit` reads
// `confirmInterval` apart. The last preference known of every service is kept for the
// process, so a section opened again shows it at once and refreshes it quietly.
//
// IpFamilyTile: one labelled switch row (the family's label, an optional muted hint under
// it, a small progress indicator while busy, then the switch). No handler, or busy: the
// switch is disabled.
//
//   IpFamilyTile::create({.key = k, .label = "IPv6", .value = on, .onChanged = flip, .busy = false})

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/models/ip_family_preference.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/server_settings/ip_family_calls.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

using IpFamilyRead = std::function<toolkit::async::Task<DataOrFailure<IpFamilyPreference>>(GetIpFamilyArgs)>;
using IpFamilyWrite = std::function<toolkit::async::Task<DataOrFailure<IpFamilyPreference>>(SetIpFamilyArgs)>;

struct IpFamilySectionProps {
  toolkit::ui::KeyRef key;
  std::string serviceId;
  // The IPv6 state shown until a preference is known.
  bool initialIpv6 = false;
  // A shared service: no IPv4 switch, and no section at all while nothing could be loaded.
  bool shared = false;
  // Empty: nobody is told.
  std::function<void(const IpFamilyPreference&)> onChanged;
  // The backend's read and write of the preference.
  IpFamilyRead read = getIpFamily;
  IpFamilyWrite write = setIpFamily;
  int loadRetryLimit = 5;
  time::Duration loadRetryBaseDelay = std::chrono::seconds(6);
  int confirmLimit = 60;
  time::Duration confirmInterval = std::chrono::seconds(3);
};

class IpFamilySection final
    : public toolkit::ui::PropsWidget<IpFamilySection, toolkit::ui::StatefulWidget, IpFamilySectionProps> {
 public:
  static constexpr const char* kSectionKey = "ip-family-section";
  static constexpr const char* kHiddenKey = "ip-family-section-hidden";
  static constexpr const char* kLoadingKey = "ip-family-loading";
  static constexpr const char* kIpv4TileKey = "ip-family-ipv4-tile";
  static constexpr const char* kIpv6TileKey = "ip-family-ipv6-tile";
  static constexpr const char* kApplyStatusKey = "ip-family-apply-status";
  static constexpr const char* kApplyingKey = "ip-family-applying";
  static constexpr const char* kAppliedKey = "ip-family-applied";
  static constexpr const char* kErrorKey = "ip-family-toggle-error";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The preference last loaded or confirmed for the service in this process, by any section.
  static std::optional<IpFamilyPreference> lastKnown(const std::string& serviceId);
};

struct IpFamilyTileProps {
  toolkit::ui::KeyRef key;
  std::string label;
  bool value = false;
  // Empty: the switch is disabled.
  std::function<void(bool)> onChanged;
  bool busy = false;
  std::optional<std::string> hint;
};

class IpFamilyTile final
    : public toolkit::ui::PropsWidget<IpFamilyTile, toolkit::ui::StatelessWidget, IpFamilyTileProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
