#pragma once

// PortStatusBanner: where a saved port plan stands: the icon (a small spinner in the banner's
// colour when there is none) beside the title, the body below and, with a progress, a thin
// bar filled to it. Reported once seen (reason "protocol_ports_status", presentation
// "banner", severity error / warning / info by the tone; the title and body as identity).
//
//   PortStatusBanner::create(PortStatusBanner::applying(texts, 0.06))
//   PortStatusBanner::create(PortStatusBanner::done(texts, liveReconnected))
//   PortStatusBanner::create(PortStatusBanner::slow(texts))

#include <optional>
#include <string>

#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortStatusBannerProps {
  toolkit::ui::KeyRef key;
  // None: a spinner.
  std::optional<toolkit::ui::IconData> icon;
  PortTone tone = PortTone::accent;
  std::string title;
  std::string body;
  // A fraction 0..1; none: no bar.
  std::optional<double> progress;
};

class PortStatusBanner final
    : public toolkit::ui::PropsWidget<PortStatusBanner, toolkit::ui::StatelessWidget, PortStatusBannerProps> {
 public:
  static constexpr const char* kReason = "protocol_ports_status";
  static constexpr const char* kApplyingKey = "ports-status-applying";
  static constexpr const char* kDoneKey = "ports-status-done";
  static constexpr const char* kSlowKey = "ports-status-slow";

  // The three forms: applying (spinner, warning, with the progress), done (check mark,
  // success; "ports_done_body" after a reconnect, else "ports_done_body_live") and slow
  // (schedule, accent).
  static PortStatusBannerProps applying(const toolkit::l10n::Localizations& texts, double progress);
  static PortStatusBannerProps done(const toolkit::l10n::Localizations& texts, bool liveReconnected);
  static PortStatusBannerProps slow(const toolkit::l10n::Localizations& texts);

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
