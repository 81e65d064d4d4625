#pragma once

// EmailChangePage: the signed-in user replaces the account's e-mail address (route name
// "Email Change Page"). It loads the change's state from the backend, asks for the new
// address and the proof the backend wants (the password, or a fresh sign-in with the
// account's provider through the sign-in screen), takes the mailed code and reports the
// result. A change left waiting for its code is resumed at the code step next time.
//
//   auto changed = MyNavigator::pushToRight<bool>(context, EmailChangePage::kRouteName,
//                                                 EmailChangePage::create({.source = "profile"}));
//
// It closes with true once the address changed and with false otherwise. Every control the
// flow depends on carries a fixed identifier key ("email-change-new", "email-change-code",
// ...). One request runs at a time; results that arrive after the page closed are dropped.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/email_change/email_change_api_gateway.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// How a provider re-authentication ended.
enum class EmailChangeReauth { ok, cancelled, failed, otherAccount };

struct EmailChangePageProps {
  toolkit::ui::KeyRef key;
  // Where the flow was opened from ("profile", "typo_banner"): sent to the backend and with
  // the analytics events.
  std::string source = "profile";
  // The gateway the page talks through; unset: one with the program's account call and
  // token adoption.
  std::shared_ptr<const EmailChangeApiGateway> gateway;
};

class EmailChangePage final
    : public toolkit::ui::PropsWidget<EmailChangePage, toolkit::ui::StatefulWidget, EmailChangePageProps> {
 public:
  static constexpr const char* kRouteName = "Email Change Page";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The failure's text as the page shows it.
std::string emailChangeFailureText(const toolkit::l10n::Localizations& texts, const EmailChangeFailure& failure,
                                   const std::string& providerName);

// Whole minutes of a time in seconds, rounded up and kept within 1 and 1440.
int emailChangeMinutes(long long seconds);

}  // namespace korvel::app
