#pragma once

// NopayServerSettingsPage: the settings of a running flow A test drive's route (route name
// "Nopay Server Settings Page", element key "nopay-settings-page"). It shows the exit, the
// end time and the pair's entry, then one card per setting: local direct for the user's own
// country, the pair's entry (when the server offers the switch), IPv6 in the tunnel, and the
// button to the change-location page. Each change is asked of the engine, which switches the
// route on the server and brings the tunnel up again; the card shows it as applying, the
// other controls are locked meanwhile, and a refusal shows a snack bar (the wait before the
// next switch when the engine reports one).
//
// The page reads the engine's view on every build and redraws on each of its notices; it
// closes itself once the test drive is neither picking nor running (a running test drive
// with its tunnel off still counts).
//
//   co_await showNopayServerSettingsPage(context, engine);      // completes when it closes

#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayServerSettingsPageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
};

class NopayServerSettingsPage final
    : public toolkit::ui::PropsWidget<NopayServerSettingsPage, toolkit::ui::StatefulWidget, NopayServerSettingsPageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Server Settings Page";
  static constexpr const char* kKey = "nopay-settings-page";
  // The id of the failure's snack bar (its key is "nopay-snackbar-apply_failed").
  static constexpr const char* kFailedSnack = "apply_failed";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Pushes the page over the engine under its route name; completes when it is closed.
toolkit::async::Task<void> showNopayServerSettingsPage(toolkit::ui::BuildContext& context,
                                                       std::shared_ptr<NopayEngine> engine);

namespace detail {

class NopayServerSettingsPageState final : public toolkit::ui::State<NopayServerSettingsPage> {
 public:
  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  // A local-direct change is in flight, and the value it asked for.
  bool localDirectBusy = false;
  std::optional<bool> localDirectPending;
  // An IPv6 change is in flight; the value of the last IPv6 change that succeeded here.
  bool ipv6Busy = false;
  std::optional<bool> ipv6Applied;
  // The pair value a change in flight asked for.
  std::optional<bool> pairPending;

  // Some change runs: one of the page's own, or a location switch of the engine.
  bool changeInProgress(const NopayHomeView& view) const;

  void _toggle(bool on);
  void _toggleIpv6(bool on);
  void _togglePair(bool on);
  // The failure's text: the wait before the next switch when the engine reports one.
  std::string _failedText() const;
  // The change-location button's press: records the tap and opens the change-location page
  // unless it is open from here already.
  void changeLocation();

 private:
  using Self = std::shared_ptr<NopayServerSettingsPageState>;
  static toolkit::async::Task<void> toggleTask(Self self, bool on);
  static toolkit::async::Task<void> toggleIpv6Task(Self self, bool on);
  static toolkit::async::Task<void> togglePairTask(Self self, bool on);
  static toolkit::async::Task<void> changeLocationTask(Self self);
  void showFailure();
  // After the frame: the page's own route goes (with any page pushed over it).
  void scheduleClose();
  void closeOwnRoute();
  Self self();

  std::shared_ptr<NopayEngine> _engine;
  toolkit::async::ListenerHandle _listening;
  bool _closeScheduled = false;
  // The change-location page is open from here.
  bool _locationOpen = false;
};

}  // namespace detail
}  // namespace korvel::app
