#pragma once

// The unavailable sheet: why the test drive cannot start now (used already, another VPN,
// a hosting network, busy, an address or attempts limit, later), with what the user can do
// about it. Its answer is the button chosen, `dismissed` when the sheet was dismissed.
//
//   NopayUnavailableAction a = co_await showNopayUnavailable(context, engine, kind, true);
//   if (std::optional<NopayUnavailableKind> k = nopayUnavailableFor(error)) ...

#include <memory>
#include <optional>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/models/enums/nopay_choices.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayUnavailableBodyProps {
  toolkit::ui::KeyRef key;
  NopayUnavailableKind kind = NopayUnavailableKind::busy;
  bool signedIn = false;
  bool weekAvailable = false;
};

class NopayUnavailableBody final
    : public toolkit::ui::PropsWidget<NopayUnavailableBody, toolkit::ui::StatelessWidget, NopayUnavailableBodyProps> {
 public:
  // Followed by the kind's name ("nopay-unavailable-ipLimit").
  static constexpr const char* kKeyPrefix = "nopay-unavailable-";
  static constexpr const char* kPrimaryKey = "nopay-unavailable-primary";
  static constexpr const char* kSecondKey = "nopay-unavailable-second";
  static constexpr const char* kCancelKey = "nopay-unavailable-cancel";
  static constexpr const char* kOtherVpnContinueKey = "nopay-other-vpn-continue";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The sheet's id in its events: otherVpn for the kind otherVpn, else unavailable.
NpSheet nopayUnavailableSheetId(NopayUnavailableKind kind);
// The reason recorded for a kind: busy and later are busy; ipLimit and attemptsExhausted
// are ipLimit; the others their own.
NpUnavailable nopayUnavailableReason(NopayUnavailableKind kind);
// The kind an API refusal asks the sheet to show, else none.
std::optional<NopayUnavailableKind> nopayUnavailableFor(const NopayError& error);

toolkit::async::Future<NopayUnavailableAction> showNopayUnavailable(toolkit::ui::BuildContext& context,
                                                                     std::shared_ptr<NopayEngine> engine,
                                                                     NopayUnavailableKind kind,
                                                                     bool weekAvailable = false);

}  // namespace korvel::app
