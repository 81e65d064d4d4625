#pragma once

// PairedEntryCityPicker: the card of a paired service in which its owner picks the city of
// the entry server ("auto" or one of the cities of entryCityModes()). It reads the service's
// entry-city state from the backend, shows one choice chip per mode ("entry-city-chip-" and
// the mode), sends a change, keeps the chips locked during the backend's cooldown with a
// countdown ("entry-city-cooldown", m:ss on 1 s ticks), and after a change drops the cached
// Draxo profiles and services of the services concerned and reconnects their running tunnels.
// It reports nothing to its page; while the service is not paired it draws nothing.
//
//   PairedEntryCityPicker::create({.key = ui::ValueKey<std::string>::make(PairedEntryCityPicker::kKey),
//                                  .service = service, .isRuAutoPairEntry = page.isRuAutoPairEntry})

#include <memory>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct PairedEntryCityPickerProps {
  toolkit::ui::KeyRef key;
  // The service whose entry city is picked; a new id starts over (the cooldown stays).
  ActiveServicePtr service;
  // The page's automatic Russian pair entry flag: show the card before the state is known.
  bool isRuAutoPairEntry = false;
};

class PairedEntryCityPicker final
    : public toolkit::ui::PropsWidget<PairedEntryCityPicker, toolkit::ui::StatefulWidget, PairedEntryCityPickerProps> {
 public:
  // The key the server settings page gives the picker.
  static constexpr const char* kKey = "server-settings-entry-city-picker";
  static constexpr const char* kCooldownKey = "entry-city-cooldown";
  static constexpr const char* kChipKeyPrefix = "entry-city-chip-";
  static constexpr const char* kUpdatedSnackBarKey = "entry-city-updated-snackbar";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
