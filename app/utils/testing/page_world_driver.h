#pragma once

// The driver a page's tests over real TLS build their world on: one page type pushed onto a
// navigator in the program's look (its fonts, theme and shipped texts) as the app's openers
// push it (from the right, under the page's route name), and a loop that runs the page's
// frames and the network together. Timers of the page run on the tester's virtual clock:
// `advance` moves it (and so do the first tap after open and a screenshot).
//
//   class MyPageWorld : public screen_testing::PageWorldDriver<MyPage, MyPageState, bool> {
//    public:
//     using PageWorldDriver::PageWorldDriver;
//     void open(MyPageProps props) { openWidget(MyPage::create(std::move(props))); }
//   };
//
//   MyPageWorld world;                     // English, phone-sized
//   world.open({});
//   ASSERT_TRUE(world.settle([&] { return world.shows("my-page-ready"); }));
//   world.tap("my-page-pay");
//   world.screenshot("my_page");           // test_output/screens/my_page_narrow_en_1x.png
//
// `Result` is what the page closes with (`closed` completes with it, nullopt when closed
// without one); void keeps the navigator's untyped result.


#include <algorithm>
#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/scrollable.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::screen_testing {

// The names a page world and its tests use, for `using namespace screen_testing::page_world_names;`.
namespace page_world_names {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The phone-sized and the desktop-sized window a page is drawn in.
inline constexpr ui::Size kNarrow{400, 720};
inline constexpr ui::Size kWide{1280, 900};

}  // namespace page_world_names

using page_world_names::key;
using page_world_names::kNarrow;
using page_world_names::kWide;

// How a world drives its page where pages differ.
struct PageWorldOptions {
  // The bound of `settle` (a safety bound, not a timing) and the frames drawn once it is done.
  std::chrono::milliseconds settleLimit{std::chrono::seconds(20)};
  int settledFrames = 4;
  // The virtual time the page's slide-in is given: before the first tap after open, or right
  // when it opens (`slideInOnOpen`). A route still coming in takes no taps.
  std::chrono::milliseconds slideIn{350};
  bool slideInOnOpen = false;
  // Whether a tap first scrolls the control into view inside the scrolling body around it.
  bool tapScrollsIntoView = true;
  // A control counts as in view when its top is this far below the top of its scrolling body
  // (a pinned header covers that band) and it ends inside it; otherwise it is scrolled to
  // `scrollToBelowTop` below that top.
  double visibleBelowTop = 0;
  double scrollToBelowTop = 24;
  // What the app's root puts around the navigator (none: the navigator is the root).
  std::function<toolkit::ui::WidgetPtr(toolkit::ui::WidgetPtr navigator)> aroundNavigator;
};

template <class T>
struct PageResult {
  using Type = std::optional<T>;
};
template <>
struct PageResult<void> {
  using Type = std::any;
};

template <class Page, class State, class Result = void>
class PageWorldDriver {
 public:
  explicit PageWorldDriver(const ScreenLook& look = {"en", 1}, toolkit::ui::Size size = kNarrow,
                           PageWorldOptions options = {})
      : _options(std::move(options)), _size(size), _screen(std::make_unique<AppScreen>(look, size)) {
    _screen->showBare(root());
  }
  ~PageWorldDriver() { takeDown(); }
  PageWorldDriver(const PageWorldDriver&) = delete;
  PageWorldDriver& operator=(const PageWorldDriver&) = delete;

  // Pushes `page` as its openers do (MyNavigator's route under the page's route name) and
  // draws its first frame; `closed` completes with what the page closed with.
  void openWidget(toolkit::ui::WidgetPtr page) {
    if (!_options.slideInOnOpen) _slidIn = false;
    auto route = MyNavigator::rightRoute(Page::kRouteName, std::move(page));
    if constexpr (std::is_void_v<Result>) {
      closed = navigator().push(std::move(route));
    } else {
      closed = navigator().template pushFor<Result>(std::move(route));
    }
    tester().pump();
    if (_options.slideInOnOpen) advance(_options.slideIn);
    if (isOpen()) _opened.push_back(newestPage().weak_from_this());
  }
  // Pops the top route (the page's back button does the same) and draws the frames.
  void closeTop() {
    navigator().pop();
    advance(std::chrono::milliseconds(400));
  }

  toolkit::ui::WidgetTester& tester() { return _screen->tester(); }
  AppScreen& screen() { return *_screen; }
  toolkit::ui::NavigatorState& navigator() {
    return *navigatorKey->template currentState<toolkit::ui::NavigatorState>();
  }

  bool isOpen() { return toolkit::ui::find::byType<Page>().count() > 0; }
  State& page() { return tester().template state<State>(toolkit::ui::find::byType<Page>()); }
  // The newest page of the type (the one on top when several are open).
  State& newestPage() {
    const toolkit::ui::Finder pages = toolkit::ui::find::byType<Page>();
    return tester().template state<State>(pages.at(static_cast<int>(pages.count()) - 1));
  }
  bool shows(const std::string& k) { return toolkit::ui::find::byKey(key(k)).count() > 0; }
  bool showsText(const std::string& text) { return toolkit::ui::find::text(text).count() > 0; }
  std::string textOf(const std::string& k) {
    return tester().template widget<toolkit::ui::Text>(toolkit::ui::find::byKey(key(k))).props.data;
  }
  double top(const std::string& k) { return tester().getRect(toolkit::ui::find::byKey(key(k))).top; }
  // The shipped text of `k` in the world's language.
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return _screen->texts()->tr(k, args); }
  // Every line logged while the world stands.
  log::ScopedLogCapture& logs() { return _screen->logs(); }

  // Runs frames and the network together until done (a safety bound, not a timing); then a
  // few frames so that what changed settles. Virtual time never runs ahead of real time.
  bool settle(const std::function<bool()>& done) { return settle(done, _options.settleLimit); }
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return screen_testing::settleWithNetwork(tester(), done, {.limit = limit, .settledFrames = _options.settledFrames});
  }
  // Moves the virtual clock by `by` (the page's timers fire on the way) and draws the frames.
  void advance(std::chrono::milliseconds by) {
    constexpr std::chrono::milliseconds kStep{100};
    for (std::chrono::milliseconds done{0}; done < by; done += kStep) tester().pump(std::min(kStep, by - done));
    tester().idle();
  }

  // Brings the control into view inside the scrolling body around it, taps it, draws a frame.
  // The first tap after open lets the page's slide-in end first.
  void tap(const std::string& k) {
    if (!_slidIn) {
      advance(_options.slideIn);
      _slidIn = true;
    }
    if (_options.tapScrollsIntoView) ensureVisible(k);
    tester().tap(toolkit::ui::find::byKey(key(k)));
    tester().pump();
  }
  void ensureVisible(const std::string& k) { ensureVisible(toolkit::ui::find::byKey(key(k))); }
  void ensureVisible(const toolkit::ui::Finder& target) {
    namespace ui = toolkit::ui;
    if (target.count() == 0) return;
    // The innermost scrollable that holds the control.
    const ui::Finder scrollables = ui::find::byType<ui::Scrollable>();
    std::optional<ui::Finder> around;
    for (int i = 0; i < static_cast<int>(scrollables.count()); ++i) {
      if (ui::find::descendant(scrollables.at(i), target).count() > 0) around = scrollables.at(i);
    }
    if (!around) return;
    ui::ScrollPosition& position = tester().template state<ui::ScrollableState>(*around).position();
    const ui::Rect view = tester().getRect(*around);
    const ui::Rect rect = tester().getRect(target);
    if (rect.top >= view.top + _options.visibleBelowTop && rect.bottom <= view.bottom) return;
    const double wanted = position.pixels() + (rect.top - view.top) - _options.scrollToBelowTop;
    position.jumpTo(std::clamp(wanted, 0.0, position.maxScrollExtent()));
    tester().pump();
  }

  // Writes the frame as <name>_<narrow|wide>_<look>.png under the build folder's
  // test_output/screens and answers its path; moves the virtual clock by a second first (the
  // page's slide-in has ended) and lets the artwork decode.
  std::filesystem::path screenshot(const std::string& name) {
    advance(std::chrono::seconds(1));
    _screen->waitForImages();
    return _screen->screenshot(name + (_size.width > kNarrow.width ? "_wide" : "_narrow"));
  }

  toolkit::ui::GlobalKeyRef navigatorKey = toolkit::ui::GlobalKey::make("navigator");
  toolkit::async::Future<typename PageResult<Result>::Type> closed;

 protected:
  // The app's root as this world draws it: the navigator with a blank home page, inside what
  // the options put around it.
  toolkit::ui::WidgetPtr root() {
    namespace ui = toolkit::ui;
    ui::WidgetPtr navigatorWidget = ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}});
    return _options.aroundNavigator ? _options.aroundNavigator(std::move(navigatorWidget)) : navigatorWidget;
  }

  // Work of the page still waiting on the network resumes on this tester's loop: takes the
  // pages down and runs that loop (and the network) until the pages opened are gone, before
  // the loop goes. A world whose own members must outlive this calls it from its destructor.
  void takeDown() {
    if (_takenDown) return;
    _takenDown = true;
    _screen->showBare(toolkit::ui::SizedBox::create({}));
    tester().idle();
    settle([&] {
      return std::all_of(_opened.begin(), _opened.end(),
                         [](const std::weak_ptr<toolkit::ui::StateBase>& p) { return p.expired(); });
    });
  }

 private:
  PageWorldOptions _options;
  toolkit::ui::Size _size;
  std::unique_ptr<AppScreen> _screen;
  std::vector<std::weak_ptr<toolkit::ui::StateBase>> _opened;
  bool _slidIn = true;
  bool _takenDown = false;
};

// The world of a page's test fixture: made in SetUp (English, phone-sized), replaced by a test
// that wants another look or size, dropped in TearDown before what it runs against goes.
template <class World>
class PageWorldSlot {
 protected:
  World& world() { return *_world; }
  // A new world in another look or size (the old one goes first).
  World& useWorld(const ScreenLook& look, toolkit::ui::Size size = kNarrow) {
    _world.reset();
    _world = std::make_unique<World>(look, size);
    return *_world;
  }
  void makeWorld() { _world = std::make_unique<World>(); }
  void dropWorld() { _world.reset(); }

 private:
  std::unique_ptr<World> _world;
};

// A fixture's world with a fresh tunnel controller under it (the one the page's flows read):
// the controller is made before the world and goes after it.
template <class World>
class ConnectedPageWorldSlot : public PageWorldSlot<World> {
 protected:
  void makeWorld() {
    connection.emplace();
    PageWorldSlot<World>::makeWorld();
  }
  void dropWorld() {
    PageWorldSlot<World>::dropWorld();
    connection.reset();
  }

  std::optional<app::testing::ScopedConnectionState> connection;
};

}  // namespace korvel::app::screen_testing
