#pragma once

// What the detail page's and the port sheet's tests share: a service's plan with slots that
// clash in useful ways, and a screen that opens the sheet or the page from a plain home and
// keeps what they answer.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/settings/protocol_ports/detail/protocol_detail_page.h"
#include "app/pages/settings/protocol_ports/detail/sheet/port_edit_sheet.h"
#include "app/pages/settings/protocol_ports/views/port_fix_option.h"
#include "app/pages/settings/protocol_ports/views/port_notice.h"
#include "app/pages/settings/protocol_ports/views/port_primary_button.h"
#include "app/services/port_plans/tests/port_slots_for_tests.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail_testing {

using namespace port_plans_testing;

// The kinds whose slots clash in useful ways, then IKEv2 fixed on UDP 500 and 4500.
inline PortPlan servicePlan() {
  return plan(clashingEntries(), {entry(ProtocolKind::ikev2, {fixedSlot(udp(500)), fixedSlot(udp(4500))})});
}

inline toolkit::ui::KeyRef key(const std::string& name) { return toolkit::ui::ValueKey<std::string>::make(name); }
// The outermost widget of the key: the port views hand their key on to the control inside.
inline toolkit::ui::Finder keyed(const std::string& name) { return toolkit::ui::find::byKey(key(name)).first(); }

// A screen whose home is a blank box; the sheet or the page is opened over it.
class DetailScreen {
 public:
  explicit DetailScreen(const screen_testing::ScreenLook& look = {"en", 1}, toolkit::ui::Size size = {400, 900})
      : screen(look, size) {
    screen.show(toolkit::ui::SizedBox::create({.key = key("home")}));
  }

  toolkit::ui::WidgetTester& tester() { return screen.tester(); }
  const std::shared_ptr<const toolkit::l10n::Localizations>& texts() const { return screen.texts(); }
  toolkit::ui::BuildContext& home() { return tester().element(toolkit::ui::find::byKey(key("home"))); }
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) {
    return screen.texts()->tr(k, args);
  }

  void openSheet(const PortPlan& p, ProtocolKind kind, std::size_t index) {
    sheetResult = PortEditSheet::show(home(), p, kind, index);
    tester().pumpAndSettle();
  }
  void openPage(ProtocolDetailPageProps props) {
    pageResult = MyNavigator::pushToRight<PortPlan>(home(), ProtocolDetailPage::kRouteName,
                                                    ProtocolDetailPage::create(std::move(props)));
    tester().pumpAndSettle();
  }

  bool shows(const std::string& k) { return toolkit::ui::find::byKey(key(k)).exists(); }
  void tap(const std::string& k) {
    ASSERT_TRUE(shows(k)) << k;
    tester().tap(keyed(k));
    tester().pumpAndSettle();
  }
  void type(const std::string& k, const std::string& text) {
    tester().enterText(keyed(k), text);
    tester().pumpAndSettle();
  }
  std::string field(const std::string& k) {
    return tester().widget<toolkit::ui::TextField>(keyed(k)).props.controller->text();
  }
  bool doneEnabled() {
    return static_cast<bool>(
        tester().widget<PortPrimaryButton>(keyed(PortEditSheet::kDoneKey)).props.onPressed);
  }
  // The title of the status notice; "" when the status is no notice.
  std::string noticeTitle() {
    const auto found = toolkit::ui::find::byWidgetPredicate([](const toolkit::ui::Widget& w) {
      return dynamic_cast<const PortNotice*>(&w) != nullptr;
    });
    if (found.count() == 0) return {};
    return tester().widget<PortNotice>(found).props.title;
  }
  const PortFixOptionProps& option(const std::string& k) {
    return tester().widget<PortFixOption>(keyed(k)).props;
  }
  // Every text shown inside the keyed widget, joined by new lines.
  std::string textsIn(const std::string& k) {
    std::string all;
    for (toolkit::ui::Element* e :
         toolkit::ui::find::descendant(keyed(k), toolkit::ui::find::byType<toolkit::ui::Text>())
             .evaluate()) {
      all += toolkit::ui::readElementText(*e).value_or("") + "\n";
    }
    return all;
  }
  void shot(const std::string& name) {
    screen.waitForImages();
    screen.screenshot(name);
  }

  screen_testing::AppScreen screen;
  std::optional<toolkit::async::Future<std::optional<PortPlan>>> sheetResult;
  std::optional<toolkit::async::Future<std::optional<PortPlan>>> pageResult;
};

}  // namespace korvel::app::detail_testing
