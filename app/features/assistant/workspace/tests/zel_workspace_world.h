/*
 * Runs the workspace on fakes that all share the tester's executor, so work moves on when a test
 * pumps. A request goes from the API client to the fake adapter and on to answer, which notes its
 * route and fetches the backend's reply. The constructor points services of the whole process at
 * this world and the destructor clears them, so only one world may live at a time. A test adds its
 * messages through routes first, then calls show, then openPanel, which loads them.
 */
#pragma once

// The world of the assistant workspace's tests: the app's screen setup (theme, fonts and the
// shipped texts of one language) at a window size the case picks, the workspace around the
// root navigator with the assistant's key and route observer, the signed-in API client
// answered in process by the test backend's assistant routes, the process's conversation
// (reset between cases), a connection controller of its own and the voice engine on the fake recorder and player.
//
//   ZelWorkspaceWorld world({"en", 1}, {1200, 800});
//   world.routes().addMessage(world.state(), world.message("m1"));
//   world.openPanel();                     // as the trigger does: toggle, then the first load
//   world.tester().enterText(find::byKey(key(ZelWorkspace::kInputKey)), "hi");

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/features/assistant/voice/engine/tests/voice_fakes.h"
#include "app/features/assistant/voice/engine/zel_voice.h"
#include "app/features/assistant/zel_workspace.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/in_process_backend.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/files/private_scratch.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/assistant_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/speech_routes.h"

namespace korvel::app::testing {

class ZelWorkspaceWorld {
 public:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";
  static inline const std::string kOwner = "client-7";
  static inline const std::string kHomeText = "the home screen";

  explicit ZelWorkspaceWorld(const screen_testing::ScreenLook& look, toolkit::ui::Size size = {1200, 800})
      : _screen(look, size) {
    Preferences::setStorage(nullptr);
    std::error_code ec;
    _scratch = files::makePrivateFolder(std::filesystem::temp_directory_path(), "korvel-zel-panel-", ec);
    MyAPI::reset();
    // Set before the sign-in below, so a request that the account change sets off already meets
    // the fake adapter.
    ApiEndpoint::setContext(fakeEndpointContext(tester().executor(), _http));
    _http->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    signInForTest(kOwner);
    // Every player the engine asks for is the same fake. The lambdas hold copies of the pointer
    // and the path instead of this, because the engine is installed outside this object.
    _engine = &installZelVoiceEngine(ZelVoiceContext{
        .recorder = _recorder,
        .makePlayer = [p = _player]() -> std::shared_ptr<audio::AudioPlayer> { return p; },
        .temporaryDirectory = [dir = _scratch] { return dir; },
    });
    zelController().reset();
    // Asked first because toggle would open a closed panel. An earlier case may have left it open.
    if (zelController().isOpen()) zelController().toggle();
  }
  ~ZelWorkspaceWorld() {
    // The order matters: voice work is cancelled first, then the tree is unmounted so that no
    // widget reacts to the controller's reset.
    _engine->cancel().ignore();
    tester().pumpWidget(toolkit::ui::SizedBox::create({}));
    zelController().reset();
    if (zelController().isOpen()) zelController().toggle();
    // Lets the cancelled work finish while the fakes it uses still exist; the members are
    // destroyed only after this body.
    tester().executor().runUntilIdle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
    // Last, when nothing queued can still write a recording there.
    std::filesystem::remove_all(_scratch);
  }

  toolkit::ui::WidgetTester& tester() { return _screen.tester(); }
  screen_testing::AppScreen& screen() { return _screen; }
  korvel::testing::backend::AssistantRoutes& routes() {
    return _backend.module<korvel::testing::backend::AssistantRoutes>();
  }
  korvel::testing::backend::ServiceApiState& state() { return _backend.state(); }
  korvel::testing::backend::SpeechRoutes& speech() { return _backend.module<korvel::testing::backend::SpeechRoutes>(); }
  // Entries are the method and the route, such as "GET /assistant/history", in the order the
  // requests came.
  const std::vector<std::string>& requests() const { return _requests; }

  static toolkit::ui::KeyRef key(const std::string& name) { return toolkit::ui::ValueKey<std::string>::make(name); }
  static toolkit::ui::Finder byKey(const std::string& name) { return toolkit::ui::find::byKey(key(name)); }
  // Has no actions; a case that needs some overwrites the "actions" entry of the result.
  static json::Json message(const std::string& id, const std::string& text, const std::string& role = "assistant") {
    return json::Json{{"id", id}, {"role", role}, {"text", text}, {"actions", json::Json::array()}};
  }

  // The app's frame: the workspace around the root navigator, under one messenger; with
  // `reduceMotion` the platform asks for no animations.
  void show(bool reduceMotion = false) {
    using namespace toolkit::ui;
    WidgetPtr frame = SnackBarMessenger::create(
        {.child = ZelWorkspace::create(
             {.child = Navigator::create({.key = zelNavigatorKey(),
                                          .routes = {{"/", [](BuildContext&) { return Text::create({.data = kHomeText}); }}},
                                          .observers = {zelRouteObserver()}})})});
    // The builder gives a context below the screen's own MediaQuery. Its data is copied and only
    // the motion setting changes, so size and the rest stay as the screen set them.
    _screen.showBare(Builder::create({.builder = [frame, reduceMotion](BuildContext& context) -> WidgetPtr {
      MediaQueryData data = MediaQuery::of(context);
      data.disableAnimations = reduceMotion;
      return MediaQuery::create({.data = data, .child = frame});
    }}));
    settle();
  }
  // The next n posts of a message never reach the server.
  void failMessagePosts(int n) {
    for (int i = 0; i < n; ++i) {
      // Each call covers a single post, hence the loop; after n failures the posts reach the
      // backend again.
      _http->once("POST", kBase + "/assistant/messages",
                  toolkit::http::FakeReply::failure(toolkit::http::FailureKind::connectionError,
                                                    toolkit::http::FailureCause::socket));
    }
  }
  // What the trigger does: open, then the first load when signed in.
  void openPanel() {
    // Toggles, so the panel must be closed when this is called.
    zelController().toggle();
    // Opening again does not load again, and a signed-out user loads nothing.
    if (MyAPI::auth() && !zelController().loaded()) zelController().load().future().ignore();
    settle();
  }
  void push(const std::string& name) {
    using namespace toolkit::ui;
    // Needs show first, since the navigator has a state only while it is mounted. The page's text,
    // "screen " and the name, lets a case check which page is visible.
    zelNavigatorKey()->currentState<NavigatorState>()->push(PageRoute::make(
        {.settings = {.name = name}, .builder = [name](BuildContext&) { return Text::create({.data = "screen " + name}); }}))
        .ignore();
    settle();
  }
  void pop() {
    zelNavigatorKey()->currentState<toolkit::ui::NavigatorState>()->pop();
    settle();
  }
  void settle(int steps = 8) {
    // Several short pumps instead of one long one, so that work started by one frame can go on in
    // the next. The default of 8 passes 800 ms.
    for (int i = 0; i < steps; ++i) tester().pump(std::chrono::milliseconds(100));
  }
  // The message bodies the app posted.
  std::vector<json::Json> postedMessages() const {
    std::vector<json::Json> out;
    // Reads the adapter's own list and not _requests, which holds only what came through answer.
    for (const toolkit::http::FakeRequest& r : _http->requests()) {
      if (r.method == "POST" && r.url == kBase + "/assistant/messages") out.push_back(json::Json::parse(r.body));
    }
    return out;
  }

 private:
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    using toolkit::http::FakeReply;
    std::optional<korvel::testing::backend::ReceivedRequest> in = backendRequestOf(r, kBase);
    if (!in) return FakeReply::json(404, json::Json::object());
    // Noted before the backend answers, so a route it does not know is counted too and then gets a
    // 404.
    _requests.push_back(r.method + " " + in->route);
    std::optional<korvel::testing::backend::BackendAnswer> a = _backend.answer(*in);
    return a ? FakeReply::json(a->status, a->body) : FakeReply::json(404, json::Json::object());
  }

  ScopedConnectionState _vpn;
  // Has to stay above the members below: they are initialised in this order and take the executor
  // from its tester.
  screen_testing::AppScreen _screen;
  toolkit::async::Executor::Scope _scope{tester().executor()};
  std::filesystem::path _scratch;
  std::shared_ptr<toolkit::http::FakeHttpAdapter> _http = toolkit::http::FakeHttpAdapter::create(tester().executor());
  std::shared_ptr<FakeRecorder> _recorder = std::make_shared<FakeRecorder>(tester().executor());
  std::shared_ptr<FakePlayer> _player = std::make_shared<FakePlayer>(tester().executor());
  korvel::testing::backend::ServiceApi _backend{korvel::testing::backend::BackendSettings{}};
  std::vector<std::string> _requests;
  // Not owned: it points at the engine that installZelVoiceEngine returned.
  ZelVoiceEngine* _engine = nullptr;
};

}  // namespace korvel::app::testing
