#pragma once

// The last-minute sheet: when the test drive (or its bonus hour) is about to run out, offers
// to keep the tested route. It counts the time down while it is open, shows the route and
// what keeping it costs a month, and answers the user's choice: keep, sign in for the bonus
// (guests only) or later. A dismissed sheet answers later, and so does a sheet the test
// drive's end (or any stage but running and VPN-off) closed.
//
//   NopayLastMinuteChoice c = co_await showNopayLastMinute(context, engine, /*early=*/false);
//   if (c == NopayLastMinuteChoice::keep) keep();

#include <memory>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/models/enums/nopay_choices.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayLastMinuteBodyProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
  // The early offer (during the bonus hour, or to keep after it): bonus words while more
  // than a minute is left, and the price in the keep button.
  bool early = false;
};

class NopayLastMinuteBody final
    : public toolkit::ui::PropsWidget<NopayLastMinuteBody, toolkit::ui::StatefulWidget, NopayLastMinuteBodyProps> {
 public:
  static constexpr const char* kKey = "nopay-last-minute";
  static constexpr const char* kCountdownKey = "nopay-last-countdown";
  static constexpr const char* kKeepKey = "nopay-last-keep";
  static constexpr const char* kSigninKey = "nopay-last-signin";
  static constexpr const char* kLaterKey = "nopay-last-later";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

toolkit::async::Future<NopayLastMinuteChoice> showNopayLastMinute(toolkit::ui::BuildContext& context,
                                                                  std::shared_ptr<NopayEngine> engine, bool early);

}  // namespace korvel::app
