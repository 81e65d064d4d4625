#pragma once

// The action cards' test screen: the cards drawn as the app draws them (its theme, fonts and
// shipped texts, in English or Arabic) on the widget tester's virtual time, a signed-in API
// client whose assistant requests the test backend's own assistant routes answer in process,
// and a conversation controller of the test's own whose history comes from those routes.
//
//   ZelCardScreen screen("en");
//   screen.routes().addMessage(screen.state(), ZelCardScreen::message("m1", {screen.action("a1", kind)}));
//   screen.load();
//   screen.showCard("a1");
//   screen.tap(ZelActionCard::kMainKey, "a1");

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/assistant/cards/zel_action_card.h"
#include "app/features/assistant/cards/zel_message_bubble.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/in_process_backend.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "testing/backend/service_api/assistant_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::testing {

class ZelCardScreen {
 public:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";
  static inline const std::string kOwner = "client-9";

  explicit ZelCardScreen(const std::string& language)
      : screen(screen_testing::ScreenLook{language, 1}, toolkit::ui::Size{420, 560}) {
    MyAPI::reset();
    ApiEndpoint::setContext(fakeEndpointContext(tester().executor(), http));
    http->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    signInForTest(kOwner);
  }
  ~ZelCardScreen() {
    zel.reset();
    tester().pumpWidget(toolkit::ui::SizedBox::create({}));
    tester().executor().runUntilIdle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  toolkit::ui::WidgetTester& tester() { return screen.tester(); }
  korvel::testing::backend::AssistantRoutes& routes() {
    return backend.module<korvel::testing::backend::AssistantRoutes>();
  }
  korvel::testing::backend::ServiceApiState& state() { return backend.state(); }

  // An action as the backend sends it, expiring in an hour.
  json::Json action(const std::string& id, std::string_view kind, json::Json parameters = json::Json::object(),
                    std::string status = "pending", std::string title = "") {
    return json::Json{{"id", id},
                      {"kind", std::string(kind)},
                      {"title", title.empty() ? "Do " + id : title},
                      {"description", "What " + id + " does"},
                      {"status", std::move(status)},
                      {"requires_confirmation", !isZelDeviceKind(kind)},
                      {"parameters", std::move(parameters)},
                      {"expires_at", time::formatIso8601(tester().clock().wallNow() + std::chrono::hours(1))},
                      {"result", nullptr}};
  }
  static json::Json message(const std::string& id, json::Json actions) {
    return json::Json{{"id", id}, {"role", "assistant"}, {"text", "text of " + id}, {"actions", std::move(actions)}};
  }
  // The action in a message of its own.
  void add(json::Json action) {
    routes().addMessage(state(), message("m-" + action["id"].get<std::string>(), {action}));
  }

  void settle(int steps = 10) {
    for (int i = 0; i < steps; ++i) tester().pump(std::chrono::milliseconds(100));
  }
  void load() {
    zel.load().future().ignore();
    settle();
  }
  ZelActionPtr loaded(const std::string& id) const {
    for (const ZelMessage& m : zel.messages()) {
      for (const ZelActionPtr& a : m.actions) {
        if (a->id == id) return a;
      }
    }
    ADD_FAILURE() << "no action " << id;
    return nullptr;
  }

  // What every card shares: the controller and the panel's callbacks and flags.
  ZelActionCardProps cardProps() {
    return {.controller = &zel,
            .noticeIds = &noticeIds,
            .onOpenScreen = [this](ZelActionPtr a) { opened.push_back(a->id); },
            .onCheckout = [this](ZelActionPtr a) { checkouts.push_back(a->id); },
            .onPay = [this](text::Url url) { paid.push_back(url.text()); },
            .onHelpWithConnection = [this] { ++helpRequests; },
            .onDeviceDone = [this] { ++devicesDone; },
            .paying = paying,
            .checkingConnection = checkingConnection};
  }
  // The cards of these loaded actions, one under the other.
  void showCards(const std::vector<std::string>& ids) {
    toolkit::ui::WidgetList cards;
    for (const std::string& id : ids) {
      ZelActionCardProps props = cardProps();
      props.action = loaded(id);
      cards.push_back(ZelActionCard::create(std::move(props)));
    }
    showList(std::move(cards));
  }
  // The loaded conversation as the panel's list shows it.
  void showMessages() {
    toolkit::ui::WidgetList bubbles;
    for (const ZelMessage& m : zel.messages()) {
      bubbles.push_back(ZelMessageBubble::create({.message = m, .card = cardProps()}));
    }
    showList(std::move(bubbles));
  }
  void showList(toolkit::ui::WidgetList children) {
    using namespace toolkit::ui;
    // A new navigator each time, so the cards are built afresh with the new props.
    WidgetPtr page = Container::create(
        {.padding = EdgeInsets::all(12),
         .color = Color(0xFF111A26),
         .child = SingleChildScrollView::create({.child = Column::create(
                                                     {.crossAxisAlignment = CrossAxisAlignment::stretch,
                                                      .children = std::move(children)})})});
    screen.showBare(Navigator::create(
        {.key = ValueKey<int>::make(++_shown), .routes = {{"/", [page](BuildContext&) { return page; }}}}));
    settle(3);
  }

  static toolkit::ui::KeyRef key(const char* part, const std::string& id) {
    return toolkit::ui::ValueKey<std::string>::make(std::string(part) + "_" + id);
  }
  bool shows(const char* part, const std::string& id) const { return toolkit::ui::find::byKey(key(part, id)).exists(); }
  // Whether the button is there and can be pressed.
  bool enabled(const char* part, const std::string& id) {
    std::vector<toolkit::ui::Element*> found = toolkit::ui::find::byKey(key(part, id)).evaluate();
    if (found.empty()) return false;
    const toolkit::ui::Widget* w = found.front()->widget().get();
    if (auto* filled = dynamic_cast<const toolkit::ui::FilledButton*>(w)) return filled->enabled();
    if (auto* plain = dynamic_cast<const toolkit::ui::TextButton*>(w)) return plain->enabled();
    ADD_FAILURE() << part << " is not a button";
    return false;
  }
  void tap(const char* part, const std::string& id) {
    tester().tap(toolkit::ui::find::byKey(key(part, id)));
    settle();
  }
  // The texts shown inside the card of the action, in tree order.
  std::vector<std::string> cardTexts(const std::string& id) {
    std::vector<std::string> out;
    toolkit::ui::Finder texts = toolkit::ui::find::descendant(
        toolkit::ui::find::byKey(key(ZelActionCard::kCardKey, id)),
        toolkit::ui::find::byType<toolkit::ui::Text>());
    for (toolkit::ui::Element* e : texts.evaluate()) {
      if (std::optional<std::string> t = toolkit::ui::readElementText(*e)) out.push_back(*t);
    }
    return out;
  }
  std::string tr(const std::string& key, const toolkit::l10n::Args& args = {}) { return screen.texts()->tr(key, args); }

  screen_testing::AppScreen screen;
  std::shared_ptr<toolkit::http::FakeHttpAdapter> http = toolkit::http::FakeHttpAdapter::create(tester().executor());
  korvel::testing::backend::ServiceApi backend{korvel::testing::backend::BackendSettings{}};
  ZelController zel;
  ZelNoticeIds noticeIds;
  std::vector<std::string> opened, checkouts, paid;
  int helpRequests = 0;
  int devicesDone = 0;
  bool paying = false;
  bool checkingConnection = false;
  // How long the backend takes to answer.
  time::Duration replyDelay{};

 private:
  int _shown = 0;
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    std::optional<korvel::testing::backend::ReceivedRequest> received = backendRequestOf(r, kBase);
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    std::optional<korvel::testing::backend::BackendAnswer> a = backend.answer(*received);
    if (!a) return toolkit::http::FakeReply::json(404, json::Json::object());
    return toolkit::http::FakeReply::json(a->status, a->body).after(replyDelay);
  }
};

}  // namespace korvel::app::testing
