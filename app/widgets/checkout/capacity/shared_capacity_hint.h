#pragma once

// SharedCapacityHint: the one-line note under the shared offer that warns when the selected
// shared pricing has no seat free now. It reads the pricing's capacity when it is created
// and whenever the pricing id changes; without a warning it takes no space.
//
//   SharedCapacityHint::create({.pricingId = plan.id})

#include <memory>
#include <optional>
#include <string>

#include "app/models/shared_capacity.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// The hint's text for a capacity; none while no capacity is known or a seat is free now.
std::optional<std::string> sharedCapacityHintText(const toolkit::l10n::Localizations& texts,
                                                  const std::optional<SharedCapacity>& capacity);

struct SharedCapacityHintProps {
  toolkit::ui::KeyRef key;
  std::string pricingId;
};

class SharedCapacityHint final
    : public toolkit::ui::PropsWidget<SharedCapacityHint, toolkit::ui::StatefulWidget, SharedCapacityHintProps> {
 public:
  static constexpr const char* kHintKey = "shared-capacity-hint";
  // The wait shown when the backend names none.
  static constexpr std::int64_t kDefaultEtaMinutes = 40;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
