#pragma once

// The places of a one-time order of several locations on the purchase page: the card that
// lists one row per slot (the picked locations first and fixed, then the slots chosen here),
// and the picker sheet that chooses the place of one slot.
//
//   OneTimeSlotLocations::create({.slotRows = rows, .fixedCount = picked.size(),
//                                 .onPick = [&](int i) { openPicker(i); },
//                                 .onRemove = [&](int i) { clearSlot(i); }})
//   std::optional<SlotPlaceChoice> chosen = co_await showSlotLocationPicker(context, countries, 2);

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// One slot's place as the card shows it: display names and the lower-case country code.
struct OneTimeSlotRow {
  std::string city;
  std::string country;
  std::string flag;

  friend bool operator==(const OneTimeSlotRow&, const OneTimeSlotRow&) = default;
};

// The row's text: the country, " · " and the city when the city is set and differs from it.
std::string oneTimeSlotRowText(const OneTimeSlotRow& row);

struct OneTimeSlotLocationsProps {
  toolkit::ui::KeyRef key;
  // One per slot, in order; none for a slot without a place.
  std::vector<std::optional<OneTimeSlotRow>> slotRows;
  // The leading rows that are not editable (the locations picked before).
  int fixedCount = 0;
  std::function<void(int)> onPick;
  std::function<void(int)> onRemove;
};

class OneTimeSlotLocations final
    : public toolkit::ui::PropsWidget<OneTimeSlotLocations, toolkit::ui::StatelessWidget, OneTimeSlotLocationsProps> {
 public:
  static constexpr const char* kCardKey = "one-time-slots";
  // Followed by the row's index.
  static constexpr const char* kRowPrefix = "one-time-slot-";
  static constexpr const char* kRemovePrefix = "one-time-slot-remove-";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct SlotPlaceChoice {
  VpnCity city;
  VpnCountry country;
};

inline constexpr const char* kSlotPickerKey = "one-time-slot-picker";
inline constexpr const char* kSlotPickerCloseKey = "one-time-slot-picker-close";

// The place of slot `slotIndex` (titled with slotIndex + 1) among `countries`; none when the
// sheet is closed or dismissed without a choice.
toolkit::async::Future<std::optional<SlotPlaceChoice>> showSlotLocationPicker(
    toolkit::ui::BuildContext& context, std::shared_ptr<const std::vector<VpnCountry>> countries, int slotIndex);

}  // namespace korvel::app
