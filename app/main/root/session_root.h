#pragma once

// SessionRoot: the application's first screen, the home screen, signed in or not (a guest's
// home offers sign-in, sign-up and the test drive). It follows the account revision: after a
// sign-out (or an ended session) every screen that was open above the home screen is closed,
// so no screen of the account that went stays on show.
//
//   SessionRoot::create({.signedIn = [] { return MyAPI::hasAccessToken(); },
//                        .accountRevision = &MyAPI::accountRevision(),
//                        .home = homeBuilder})

#include <functional>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct SessionRootProps {
  toolkit::ui::KeyRef key;
  std::function<bool()> signedIn;
  // Told of every change of the signed-in account or its session.
  toolkit::async::ChangeNotifier* accountRevision = nullptr;
  toolkit::ui::WidgetBuilder home;
};

class SessionRoot final : public toolkit::ui::PropsWidget<SessionRoot, toolkit::ui::StatefulWidget, SessionRootProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
