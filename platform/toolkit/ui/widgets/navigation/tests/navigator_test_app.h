#pragma once

// A small app for the navigation tests: a Navigator (reached through its GlobalKey) whose
// pages are coloured boxes keyed by name that count their taps, inside a snack-bar
// messenger, on a WidgetTester.

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <string>

#include "platform/toolkit/ui/rendering/visibility/render_offstage.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::toolkit::ui::navtest {

inline KeyRef key(const std::string& name) { return ValueKey<std::string>::make(name); }

// A full-size box keyed `name` that counts taps in `taps[name]`.
inline WidgetPtr page(const std::string& name, std::map<std::string, int>& taps, Color color = Color(0xFF2050A0)) {
  return GestureDetector::create({.onTap = [&taps, name] { ++taps[name]; },
                                  .behavior = HitTestBehavior::opaque,
                                  .child = ColoredBox::create({.key = key(name), .color = color, .child = SizedBox::expand()})});
}

// A small box keyed `name` that calls `onTap`.
inline WidgetPtr button(const std::string& name, std::function<void()> onTap, double size = 60) {
  return GestureDetector::create(
      {.onTap = std::move(onTap),
       .behavior = HitTestBehavior::opaque,
       .child = SizedBox::create({.key = key(name), .width = size, .height = size,
                                  .child = ColoredBox::create({.color = Color(0xFFE0A020)})})});
}

class NavigatorApp : public ::testing::Test {
 protected:
  // Mounts a navigator with `routes` pages named after their routes (plus `extra` props).
  void show(std::vector<std::string> names = {"/", "/details", "/settings"}, NavigatorProps props = {},
            std::optional<Size> viewSize = std::nullopt) {
    for (const std::string& name : names) {
      props.routes[name] = [this, name](BuildContext&) { return page(name, taps); };
    }
    props.key = navKey;
    tester.pumpWidget(SnackBarMessenger::create({.key = messengerKey, .child = Navigator::create(std::move(props))}),
                      viewSize);
  }
  NavigatorState& nav() { return *navKey->currentState<NavigatorState>(); }
  SnackBarMessengerState& messenger() { return *messengerKey->currentState<SnackBarMessengerState>(); }
  // The context of the top route's page (for showDialog and friends).
  BuildContext& topContext(const std::string& name) { return tester.element(find::byKey(key(name))); }
  bool shown(const std::string& name) { return find::byKey(key(name)).count() == 1; }
  // Mounted and not under an offstage ancestor (a covered opaque route's pages are offstage).
  bool painted(const std::string& name) {
    if (!shown(name)) return false;
    for (const RenderObject* r = &tester.renderObject(find::byKey(key(name))); r != nullptr; r = r->parent()) {
      if (const auto* off = dynamic_cast<const RenderOffstage*>(r); off != nullptr && off->offstage()) return false;
    }
    return true;
  }
  bool tappable(const std::string& name) { return shown(name) && tester.isHitTestable(find::byKey(key(name))); }

  WidgetTester tester;
  GlobalKeyRef navKey = GlobalKey::make("navigator");
  GlobalKeyRef messengerKey = GlobalKey::make("messenger");
  std::map<std::string, int> taps;
};

}  // namespace korvel::toolkit::ui::navtest
