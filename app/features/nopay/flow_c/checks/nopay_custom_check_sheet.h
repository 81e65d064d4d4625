#pragma once

// The custom check sheet of flow C's checks page: the user types the address of a site of
// their own and the test drive checks it through the tunnel, up to five times per trial
// (the flow B/C kit keeps the count). The results, newest first, last as long as the sheet;
// a reopened sheet shows the checks left but no earlier results.
//
//   co_await showNopayCustomCheck(context, nopayCustomChecksOf(kit));   // completes when closed
//
// An address that does not parse is refused in place and spends no check; one check runs at
// a time, and a result that comes back after the sheet closed is dropped.

#include "app/features/nopay/flow_c/checks/nopay_custom_checks.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayCustomCheckBodyProps {
  toolkit::ui::KeyRef key;
  // None: no check is left (the test drive is off).
  NopayCustomChecks checks;
};

class NopayCustomCheckBody final
    : public toolkit::ui::PropsWidget<NopayCustomCheckBody, toolkit::ui::StatefulWidget, NopayCustomCheckBodyProps> {
 public:
  static constexpr const char* kKey = "nopay-custom-check";
  static constexpr const char* kFieldKey = "nopay-custom-field";
  static constexpr const char* kGoKey = "nopay-custom-go";
  static constexpr const char* kStatusKey = "nopay-custom-status";
  // Followed by the result's place, newest first from 0 ("nopay-custom-result-0").
  static constexpr const char* kResultKeyPrefix = "nopay-custom-result-";
  static constexpr double kGoWidth = 132;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

toolkit::async::Future<void> showNopayCustomCheck(toolkit::ui::BuildContext& context, NopayCustomChecks checks);

}  // namespace korvel::app
