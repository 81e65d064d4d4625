#pragma once

// SharingCapacity: inside the share-load card, the guest key limit of a shared service and a
// small calculator of the slots a number of devices needs. Shows nothing unless the load
// states the rolling key count (ShareLoadFigures::keyLimitKnown). The typed device count starts as
// "9"; a count from 1 to 10000 needs ceil(count / limit) slots ("capacity_slots"), anything
// else reads "capacity_invalid". Keys: "sharing-capacity", its field "capacity-input", the
// result "capacity-result".
//
//   SharingCapacity::create({.load = load})

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/models/share_load.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// The slots `typed` devices need under a key limit; none for a count outside 1..10000 or
// text that is not a decimal number.
std::optional<std::int64_t> sharingSlotsNeeded(std::string_view typed, std::int64_t keyLimit);

struct SharingCapacityProps {
  toolkit::ui::KeyRef key;
  ShareLoad load;
};

class SharingCapacity final
    : public toolkit::ui::PropsWidget<SharingCapacity, toolkit::ui::StatefulWidget, SharingCapacityProps> {
 public:
  static constexpr const char* kKey = "sharing-capacity";
  static constexpr const char* kInputKey = "capacity-input";
  static constexpr const char* kResultKey = "capacity-result";
  static constexpr const char* kInitialCount = "9";
  static constexpr std::int64_t kMaxDevices = 10000;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
