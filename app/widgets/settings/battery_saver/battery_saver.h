#pragma once

// The battery saver of the settings page's VPN group: the tunnel core parks idle carriers
// and wakes them on traffic. The setting is kept by DraxoCanary::setBatterySaver and reaches
// the core only through the options of a Draxo start, so a change is applied to a live
// Draxo tunnel by reconnecting it.
//
// The settings page holds one BatterySaverController and places its entry:
//
//   _battery = std::make_unique<BatterySaverController>(BatterySaverControllerProps{
//       .mounted = [weak] { ... still shown ... },
//       .context = [this]() -> toolkit::ui::BuildContext* { return &context(); },
//       .onError = [this](const std::string& key) { setState([&] { _errorText = key; }); }});
//   if (SettingsPage::batterySaverOffered()) _battery->load();
//   ... children.push_back(_battery->entry());          // key "settings-battery-saver"
//   ... dispose(): _battery->dispose();
//
// The entry, the sheet (showBatterySaverSheet) and both switches read the controller's one
// notifier (`_batterySaver`); while a change is being stored and applied both switches are
// disabled and further changes are ignored.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/connection/my_vpn.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// What the entry and the sheet show.
struct BatterySaverState {
  // The stored setting; none (before it was read) counts as off.
  std::optional<bool> enabled;
  // A change is being stored and applied.
  bool applying = false;
  // Translation key of the last change's outcome, shown in the sheet under the title.
  std::optional<std::string> note;

  bool isOn() const { return enabled.value_or(false); }
  bool operator==(const BatterySaverState&) const = default;
};

using BatterySaverNotifier = toolkit::async::ValueNotifier<BatterySaverState>;
using BatterySaverChanged = std::function<void(bool)>;

// The note of an applied change: none for no tunnel, "battery_saver_reconnected" or
// "battery_saver_reconnected_off" (after turning on or off) for a reconnect, and
// "battery_saver_next_connect" when the setting waits for the next connect.
std::optional<std::string> batterySaverNoteFor(MyVPN::DraxoSettingApply outcome, bool turnedOn);

// A switch showing `state.enabled` (off when none); disabled while applying, otherwise a
// toggle calls onChanged with the new value.
struct BatterySaverSwitchProps {
  toolkit::ui::KeyRef key;
  BatterySaverState state;
  BatterySaverChanged onChanged;
};

class BatterySaverSwitch final
    : public toolkit::ui::PropsWidget<BatterySaverSwitch, toolkit::ui::StatelessWidget, BatterySaverSwitchProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The sheet's content (key "battery-saver-sheet"): handle, header, the three explanation
// rows, the note, the switch row (key "battery-saver-sheet-row", its switch
// "battery-saver-sheet-toggle", its note "battery-saver-sheet-note") and the close button
// ("battery-saver-sheet-close"). It holds no state of its own.
struct BatterySaverSheetProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<BatterySaverNotifier> notifier;
  BatterySaverChanged onChanged;
};

class BatterySaverSheet final
    : public toolkit::ui::PropsWidget<BatterySaverSheet, toolkit::ui::StatelessWidget, BatterySaverSheetProps> {
 public:
  static constexpr const char* kKey = "battery-saver-sheet";
  static constexpr const char* kRowKey = "battery-saver-sheet-row";
  static constexpr const char* kToggleKey = "battery-saver-sheet-toggle";
  static constexpr const char* kNoteKey = "battery-saver-sheet-note";
  static constexpr const char* kCloseKey = "battery-saver-sheet-close";
  static constexpr double kMaxWidth = 560;
  static constexpr double kMaxHeightFraction = 0.92;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// Opens the sheet over `page` as a modal bottom sheet; completes when it closes.
toolkit::async::Future<void> showBatterySaverSheet(toolkit::ui::BuildContext& page, BatterySaverChanged onChanged,
                                                   std::shared_ptr<BatterySaverNotifier> notifier);

struct BatterySaverControllerProps {
  // Whether the settings page is still shown; every continuation checks it.
  std::function<bool()> mounted;
  // The page's context, for the outcome's snack bar; null or unset: no snack bar.
  std::function<toolkit::ui::BuildContext*()> context;
  // The page's error line: called with "unexpected_error" when the setting was not stored.
  std::function<void(const std::string&)> onError;
  // How the stored setting is applied to the running tunnel (the controller's own status
  // read when unset, and a reconnect of the active service that always starts the tunnel
  // anew, never applying the change in place, when `reconnect` is unset).
  MyVPN::DraxoStartSettingOptions apply;
};

class BatterySaverController {
 public:
  static constexpr const char* kEntryKey = "settings-battery-saver";
  static constexpr const char* kToggleKey = "battery-saver-toggle";
  static constexpr const char* kSnackBarKey = "battery-saver-snackbar";

  explicit BatterySaverController(BatterySaverControllerProps props);
  ~BatterySaverController();
  BatterySaverController(const BatterySaverController&) = delete;
  BatterySaverController& operator=(const BatterySaverController&) = delete;

  // The state notifier shared by the entry and the sheet.
  const std::shared_ptr<BatterySaverNotifier>& batterySaver() const { return _batterySaver; }

  // Reads the stored setting and, while the page is shown, shows it (not applying, no note).
  toolkit::async::Future<void> load();
  // A change through either switch or the sheet's row; ignored while one is applying.
  toolkit::async::Future<void> onChanged(bool value);
  // The entry of the VPN group (key "settings-battery-saver"), redrawn with the notifier.
  toolkit::ui::WidgetPtr entry() const;
  // With the page: disposes the notifier; later continuations do nothing.
  void dispose();

  // What the controller shares with its running changes, which may outlive it.
  struct Shared;

 private:
  std::shared_ptr<Shared> _shared;
  std::shared_ptr<BatterySaverNotifier> _batterySaver;
};

}  // namespace korvel::app
