#pragma once

// The shared-capacity sheet: shown when the backend refused a shared order for lack of
// seats (SharedCapacityAnswer). The user takes fewer seats, picks another city or closes
// it; while the backend prepares seats the sheet polls the preparation request every 15 s
// and, once it is ready, shows so and closes itself with retry 1.6 s later.
//
//   toolkit::async::Future<SharedCapacityResult> choosing = showSharedCapacitySheet(context, answer, true);
//   SharedCapacityResult choice = co_await choosing;
//   if (choice.choice == SharedCapacityChoice::retry) ... order again (choice.quantity seats) ...
//
// Phases: limited (the seats there are), preparing (polling), ready (closing with retry),
// failed (the preparation was given up). The sheet answers exactly once; dismissing it
// answers close. A preparing answer with a request cannot be dismissed.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/shared_capacity.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

enum class SharedCapacityChoice { retry, anotherCity, close, canceled };

struct SharedCapacityResult {
  SharedCapacityChoice choice = SharedCapacityChoice::close;
  // The seats to order instead; set only by the take-fewer button.
  std::optional<std::int64_t> quantity;

  friend bool operator==(const SharedCapacityResult&, const SharedCapacityResult&) = default;
};

inline constexpr std::chrono::seconds kSharedCapacityPollInterval{15};
inline constexpr std::chrono::milliseconds kSharedCapacityReadyDelay{1600};

struct SharedCapacitySheetProps {
  toolkit::ui::KeyRef key;
  SharedCapacityAnswer details;
  // Whether the caller accepts an order for fewer seats.
  bool canTakeFewer = false;
  toolkit::async::Duration pollInterval = kSharedCapacityPollInterval;
  toolkit::async::Duration readyDelay = kSharedCapacityReadyDelay;
  // Called once with the sheet's answer (showSharedCapacitySheet closes the sheet with it).
  std::function<void(SharedCapacityResult)> onFinished;
};

class SharedCapacitySheet final
    : public toolkit::ui::PropsWidget<SharedCapacitySheet, toolkit::ui::StatefulWidget, SharedCapacitySheetProps> {
 public:
  static constexpr const char* kTitleKey = "shared-capacity-title";
  static constexpr const char* kBodyKey = "shared-capacity-body";
  static constexpr const char* kTakeKey = "shared-capacity-take";
  static constexpr const char* kOtherCityKey = "shared-capacity-other-city";
  static constexpr const char* kCloseKey = "shared-capacity-close";
  static constexpr const char* kCancelKey = "shared-capacity-cancel";
  // The frame's key is this followed by the phase: "shared-capacity-preparing".
  static constexpr const char* kFramePrefix = "shared-capacity-";
  static constexpr double kMaxWidth = 560;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

toolkit::async::Future<SharedCapacityResult> showSharedCapacitySheet(toolkit::ui::BuildContext& context,
                                                                     SharedCapacityAnswer details, bool canTakeFewer);

}  // namespace korvel::app
