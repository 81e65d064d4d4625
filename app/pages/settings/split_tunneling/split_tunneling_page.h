#pragma once

// SplitTunnelingPage: the screen on which the user keeps the account's relay routing rules
// (a domain, IP or network target that goes direct or through another of the user's
// services), applies built-in presets to them and starts a split connect through the proxy
// engine. The rules live on the backend per service or, in per-device-only mode, only in this
// device's preferences. It takes no arguments and closes with no result.
//
//   SplitTunnelingPage::open(context);   // pushes the page as the route "split_tunneling"
//
// The assistant opens it by its screen name (kScreenName), which is also its route name, so
// the assistant's route observer recognises it. Its state, shared by the page's operations,
// is SplitTunnelingPageState (state/split_tunneling_state.h).

#include <chrono>
#include <memory>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct SplitTunnelingPageProps {
  toolkit::ui::KeyRef key;
  // How long the page waits for a split connect before it reports a failure (the connect
  // itself goes on).
  time::Duration connectWaitLimit = std::chrono::seconds(35);
};

class SplitTunnelingPage final
    : public toolkit::ui::PropsWidget<SplitTunnelingPage, toolkit::ui::StatefulWidget, SplitTunnelingPageProps> {
 public:
  static constexpr const char* kRouteName = "split_tunneling";
  static constexpr const char* kScreenName = "split_tunneling";

  // Control keys.
  static constexpr const char* kNoServiceKey = "split-tunnel-no-service";
  static constexpr const char* kRuDirectCardKey = "split-ru-direct-preset-card";
  static constexpr const char* kPerDeviceToggleKey = "split-per-device-toggle";
  static constexpr const char* kAddRuleKey = "split-tunnel-add-rule";
  static constexpr const char* kApplyPresetKey = "split-tunnel-apply-preset";
  static constexpr const char* kConnectKey = "split-tunnel-connect";
  static constexpr const char* kAndroidAutoChipKey = "split-tunnel-preset-android-auto";
  // Prefixes followed by a rule id (a row; the row's delete button adds kRuleDeleteSuffix)
  // or a preset id (a recommended chip, a quick chip).
  static constexpr const char* kRulePrefix = "split-tunnel-rule-";
  static constexpr const char* kRuleDeleteSuffix = "-delete";
  static constexpr const char* kRecommendedChipPrefix = "split-preset-chip-";
  static constexpr const char* kQuickChipPrefix = "split-quick-preset-";

  using PropsWidget::PropsWidget;
  // Defined with the view (view/split_tunneling_view.cpp).
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // Pushes the page under kRouteName; completes when it is closed.
  static toolkit::async::Future<void> open(toolkit::ui::BuildContext& context, SplitTunnelingPageProps props = {});
};

}  // namespace korvel::app
