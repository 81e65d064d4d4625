#pragma once

// The other-account sheet: the keep flow shows it when the tested route belongs to another
// account than the signed-in one, naming that account where the server gave a masked one.
// Answers signin, or dismissed when the user closed or dismissed it.
//
//   NopayOtherAccountAction a = co_await showNopayOtherAccount(context, engine);
//   nopayOtherAccountText(texts, "a***@mail.test", std::nullopt);   // names the account

#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/models/enums/nopay_choices.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The kind of a private relay address ("account_hint_kind").
inline constexpr const char* kNopayApplePrivateKind = "apple_private";

struct NopayOtherAccountBodyProps {
  toolkit::ui::KeyRef key;
  std::optional<std::string> account;
  std::optional<std::string> kind;
};

class NopayOtherAccountBody final
    : public toolkit::ui::PropsWidget<NopayOtherAccountBody, toolkit::ui::StatelessWidget, NopayOtherAccountBodyProps> {
 public:
  static constexpr const char* kKey = "nopay-other-account";
  static constexpr const char* kSigninKey = "nopay-other-account-signin";
  static constexpr const char* kCancelKey = "nopay-other-account-cancel";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The sheet's text: names the account only when it is a masked one (holds "***") or a
// private relay address; otherwise the plain text.
std::string nopayOtherAccountText(const toolkit::l10n::Localizations& texts, const std::optional<std::string>& account,
                                  const std::optional<std::string>& kind);

toolkit::async::Future<NopayOtherAccountAction> showNopayOtherAccount(toolkit::ui::BuildContext& context,
                                                                       std::shared_ptr<NopayEngine> engine);

}  // namespace korvel::app
