#pragma once

// ZelRouteObserver: follows the root navigator and keeps the name of the screen on top, the
// `screen` each message to the assistant carries. A route without a name (or the root "/")
// counts as "home". When a pushed route is one of the screens an assistant action may open,
// the observer tells its opener (in the app: the conversation's automatic confirmation of
// the device actions that asked for that screen).
//
//   auto observer = std::make_shared<ZelRouteObserver>([](std::string s) { zel.autoConfirm...; });
//   Navigator::create({.observers = {observer}});   observer->screen();   // "home", "support", ...
//
// Replacements and removals leave the screen as it is.

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/navigation/navigator_observer.h"

namespace korvel::app {

class ZelRouteObserver final : public toolkit::ui::NavigatorObserver {
 public:
  using ScreenOpened = std::function<void(std::string screen)>;

  explicit ZelRouteObserver(ScreenOpened opened = nullptr) : _opened(std::move(opened)) {}

  const std::string& screen() const { return _screen; }

  void didPush(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;
  void didPop(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;

 private:
  ScreenOpened _opened;
  std::string _screen = "home";
};

}  // namespace korvel::app
