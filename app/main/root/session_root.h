#pragma once

// SessionRoot: the application's first screen: the home screen while somebody is signed in,
// the sign-in screen while nobody is. It follows the account revision: a committed sign-in
// shows the home screen, a sign-out (or an ended session) the sign-in screen again, and
// then every screen that was open above the first one is closed so the sign-in screen is
// what the user sees.
//
//   SessionRoot::create({.signedIn = [] { return MyAPI::hasAccessToken(); },
//                        .accountRevision = &MyAPI::accountRevision(),
//                        .home = homeBuilder, .signIn = signInBuilder})
//
// Without a sign-in screen (or without the signed-in test) the home screen is always shown.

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
  toolkit::ui::WidgetBuilder signIn;
};

class SessionRoot final : public toolkit::ui::PropsWidget<SessionRoot, toolkit::ui::StatefulWidget, SessionRootProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
