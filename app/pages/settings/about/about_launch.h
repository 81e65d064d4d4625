#pragma once

// How the about page opens its links, through the app's outbound-link opener:
//
// - guarded (the web sites and the public profiles): asks whether the system can open the
//   link, then tries an outside application, then the platform's default handler, and
//   tells the user with an alert ("Error", the reason, what to check) when nothing opened
//   it; every step writes a debug line under the tag "URL LAUNCH";
// - quiet (legal pages, support bot): opens in an outside application only when the system
//   can open the link; shows nothing otherwise;
// - by default (e-mail): opens in the system's default way only when the system can.
//
//   aboutLaunchGuarded(weakPage, "https://korvelvpn.test/ru").ignore();
//
// Nothing is locked or debounced: every press starts its own task.

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// The alert of a guarded launch is shown over the page while it is mounted.
toolkit::async::Task<> aboutLaunchGuarded(std::weak_ptr<toolkit::ui::StateBase> page, std::string url);
toolkit::async::Task<> aboutLaunchQuiet(std::string url);
toolkit::async::Task<> aboutLaunchDefault(std::string url);

}  // namespace korvel::app
