#pragma once

// The consent asked before joining a company: what the company sees of its work VPN and what
// it never sees, with "Cancel" and "Join". While it is open it follows the account: once the
// account revision differs from the one it was opened for, it says the account changed
// ("Reopen the invitation") and offers only "OK", which answers no.
//
//   std::optional<bool> yes = co_await showCompanyConsentDialog(context, revision);
//   // true: join; false: cancel or "OK"; none: dismissed (a tap outside it)
//
// Its wording is built in (Russian for a Russian app, English otherwise).

#include <optional>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

toolkit::async::Future<std::optional<bool>> showCompanyConsentDialog(toolkit::ui::BuildContext& context,
                                                                     int accountRevision);

}  // namespace korvel::app
