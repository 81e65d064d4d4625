#pragma once

// The home screen's views of suspended (stopped) services: the notice card that counts them
// and offers to renew the most urgent one, the load status of the list (a thin progress bar
// while it reloads, an error card with a retry when it could not be loaded), and the section
// at the end of the services list with one row per service, each with renew and delete.
//
//   SuspendedNoticeCard::create({.services = notice, .onRenew = renew, .onDismiss = hide, .onShowAll = show})
//   SuspendedServices::create({.services = list, .busy = retrying, .failed = failed, .onRetry = retry})
//   SuspendedServicesSection::create({.key = sectionKey, .services = list, .onChanged = reload})

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/locations/service_place.h"
#include "app/models/suspended_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

inline constexpr toolkit::ui::Color kSuspendedAmber{0xFFFFB86B};
inline constexpr toolkit::ui::Color kSuspendedGreen{0xFF78D6A2};
inline constexpr toolkit::ui::Color kSuspendedTeal{0xFF7FD8C8};
inline constexpr toolkit::ui::Color kSuspendedBlue{0xFF8FB1FF};

// The place of a stopped service in the UI language.
ServicePlace suspendedPlace(toolkit::ui::BuildContext& context, const SuspendedService& service);
// Service dates in billing time (UTC+3): "31.12.2026" and "31.12.2026 18:05".
std::string formatServiceDate(time::MicroTime at);
std::string formatServiceDateTime(time::MicroTime at);
// Earliest restore deadline first, services without one last.
std::vector<SuspendedService> sortedByDeadline(std::vector<SuspendedService> services);

// How many of the services are paused: those not being restored after a payment. The notice
// card and the section's title both count this way, so the two numbers agree.
std::size_t pausedCount(const std::vector<SuspendedService>& services);

struct SuspendedNoticeCardProps {
  toolkit::ui::KeyRef key;
  std::vector<SuspendedService> services;
  std::function<void(const SuspendedService&)> onRenew;
  std::function<void()> onDismiss;
  std::function<void()> onShowAll;
};

class SuspendedNoticeCard final
    : public toolkit::ui::PropsWidget<SuspendedNoticeCard, toolkit::ui::StatefulWidget, SuspendedNoticeCardProps> {
 public:
  static constexpr double kMaxWidth = 420;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

struct SuspendedServicesProps {
  toolkit::ui::KeyRef key;
  std::vector<SuspendedService> services;
  bool busy = false;
  bool failed = false;
  bool hasActiveServices = false;
  std::function<void()> onRetry;
  // The account the failed load was for; none: the current one.
  std::optional<int> accountRevision;
  std::optional<std::string> accountOwner;
};

class SuspendedServices final
    : public toolkit::ui::PropsWidget<SuspendedServices, toolkit::ui::StatelessWidget, SuspendedServicesProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct SuspendedServicesSectionProps {
  toolkit::ui::KeyRef key;
  std::vector<SuspendedService> services;
  bool busy = false;
  // The reload after a renewal or deletion.
  std::function<toolkit::async::Future<void>()> onChanged;
  // Unset: captured when the section is first shown, and kept.
  std::optional<AccountRequestScope> accountScope;
  std::function<bool()> isCurrent;
};

class SuspendedServicesSection final
    : public toolkit::ui::PropsWidget<SuspendedServicesSection, toolkit::ui::StatefulWidget,
                                      SuspendedServicesSectionProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

struct SuspendedTierBadgeProps {
  toolkit::ui::KeyRef key;
  std::string tier;
};

class SuspendedTierBadge final
    : public toolkit::ui::PropsWidget<SuspendedTierBadge, toolkit::ui::StatelessWidget, SuspendedTierBadgeProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct SuspendedIpChipProps {
  toolkit::ui::KeyRef key;
  std::string address;
};

class SuspendedIpChip final
    : public toolkit::ui::PropsWidget<SuspendedIpChip, toolkit::ui::StatelessWidget, SuspendedIpChipProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
