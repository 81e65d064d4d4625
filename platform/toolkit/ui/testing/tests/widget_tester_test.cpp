#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>

#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/binding/exit_request.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {
namespace {

const Color kRed(0xFFFF0000);
const Color kWhite(0xFFFFFFFF);

KeyRef key(const std::string& name) { return ValueKey<std::string>::make(name); }

// A red 100 x 50 box in the middle of the view, under a detector with the given callbacks.
WidgetPtr centeredBox(GestureDetectorProps detector = {}) {
  detector.key = key("detector");
  detector.child = ColoredBox::create({.key = key("box"), .color = kRed});
  return Center::create({.child = SizedBox::create({.key = key("sized"), .width = 100, .height = 50,
                                                    .child = GestureDetector::create(std::move(detector))})});
}

class WidgetTesterTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }
};

TEST_F(WidgetTesterTest, PumpsATreeAndReadsGeometry) {
  WidgetTester tester;
  tester.pumpWidget(centeredBox());
  EXPECT_EQ(tester.getRect(find::byKey(key("sized"))), Rect::fromLTWH(150, 335, 100, 50));
  EXPECT_EQ(tester.getSize(find::byKey(key("box"))), Size(100, 50));
  EXPECT_EQ(tester.getCenter(find::byKey(key("box"))), Offset(200, 360));
  EXPECT_EQ(tester.getTopLeft(find::byKey(key("box"))), Offset(150, 335));
  EXPECT_EQ(find::byType<SizedBox>().count(), 1u);
  EXPECT_EQ(find::byKey(key("nothing")).count(), 0u);
  EXPECT_THROW(tester.getRect(find::byKey(key("nothing"))), std::runtime_error);

  // A new view size lays the tree out again.
  tester.pumpWidget(centeredBox(), Size(200, 100));
  EXPECT_EQ(tester.getRect(find::byKey(key("sized"))), Rect::fromLTWH(50, 25, 100, 50));
}

TEST_F(WidgetTesterTest, FindersByTextTypeAndPosition) {
  WidgetTester tester;
  tester.pumpWidget(Column::create({.children = {
                                        Text::create({.key = key("a"), .data = "Connect"}),
                                        Text::create({.key = key("b"), .data = "Disconnect"}),
                                        SizedBox::create({.key = key("c"), .child = Text::create({.data = "Connect"})}),
                                    }}));
  EXPECT_EQ(find::text("Connect").count(), 2u) << "each Text once, not again through its RichText";
  EXPECT_EQ(find::text("onnect", /*substring=*/true).count(), 3u);
  EXPECT_EQ(tester.elements(find::text("Connect").first()).front(), &tester.element(find::byKey(key("a"))));
  EXPECT_EQ(find::text("Connect").at(1).count(), 1u);
  EXPECT_EQ(find::text("Connect").at(5).count(), 0u);
  EXPECT_EQ(find::descendant(find::byKey(key("c")), find::text("Connect")).count(), 1u);
  EXPECT_EQ(find::byType<Text>().last().evaluate().front(), tester.elements(find::byType<Text>()).back());
  EXPECT_EQ(find::text("Connect").last().description(), "text \"Connect\" (last)");
  EXPECT_EQ(tester.widget<Text>(find::byKey(key("b"))).props.data, "Disconnect");
  EXPECT_GT(tester.getSize(find::byKey(key("a"))).width, 0);
}

TEST_F(WidgetTesterTest, TapAndLongPressReachTheirRecognizers) {
  WidgetTester tester;
  int taps = 0;
  int longPresses = 0;
  tester.pumpWidget(centeredBox({.onTap = [&] { ++taps; }, .onLongPress = [&] { ++longPresses; }}));

  tester.tap(find::byKey(key("box")));
  EXPECT_EQ(taps, 1);
  tester.tapAt({10, 10});
  EXPECT_EQ(taps, 1) << "outside the box";
  tester.longPress(find::byKey(key("box")));
  EXPECT_EQ(longPresses, 1);
  EXPECT_EQ(taps, 1) << "a long press is no tap";
}

TEST_F(WidgetTesterTest, HitTestPathRunsFromTheBoxToTheView) {
  WidgetTester tester;
  tester.pumpWidget(centeredBox({.onTap = [] {}}));
  const auto path = tester.hitTestPath({200, 360});
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.front().get(), &tester.renderObject(find::byKey(key("box"))));
  EXPECT_EQ(path.back().get(), tester.binding().renderView().get());
  EXPECT_TRUE(tester.isHitTestable(find::byKey(key("box"))));
  EXPECT_EQ(tester.hitTestPath({10, 10}).front().get(), tester.binding().renderView().get())
      << "nothing but the view far from the box";
}

struct DragLog {
  double travelled = 0;
  int starts = 0;
  std::optional<double> endVelocity;
};

GestureDetectorProps verticalDrag(DragLog& log) {
  return {.onVerticalDragStart = [&log](const DragStartDetails&) { ++log.starts; },
          .onVerticalDragUpdate = [&log](const DragUpdateDetails& d) { log.travelled += d.primaryDelta.value_or(0); },
          .onVerticalDragEnd = [&log](const DragEndDetails& d) { log.endVelocity = d.primaryVelocity.value_or(0); }};
}

TEST_F(WidgetTesterTest, DragReachesADragRecognizerWithoutAFling) {
  WidgetTester tester;
  DragLog log;
  tester.pumpWidget(centeredBox(verticalDrag(log)));
  tester.drag(find::byKey(key("box")), {0, -200});
  EXPECT_EQ(log.starts, 1);
  EXPECT_NEAR(log.travelled, -200, 1e-6) << "alone in the arena, the drag wins at the down";
  ASSERT_TRUE(log.endVelocity.has_value());
  EXPECT_EQ(*log.endVelocity, 0.0);
}

TEST_F(WidgetTesterTest, DragCompetingWithATapWinsPastTheSlop) {
  WidgetTester tester;
  DragLog log;
  int taps = 0;
  GestureDetectorProps props = verticalDrag(log);
  props.onTap = [&] { ++taps; };
  tester.pumpWidget(centeredBox(std::move(props)));
  tester.drag(find::byKey(key("box")), {0, -200});
  EXPECT_EQ(log.starts, 1);
  EXPECT_EQ(taps, 0);
  // The default start behaviour drops the movement up to the slop.
  EXPECT_NEAR(log.travelled, -200 + (kTouchSlop + 1), 1e-6);
}

TEST_F(WidgetTesterTest, FlingEndsWithAboutTheGivenVelocity) {
  WidgetTester tester;
  DragLog log;
  tester.pumpWidget(centeredBox(verticalDrag(log)));
  const time::MonoTime before = tester.now();
  tester.fling(find::byKey(key("box")), {0, -300}, 1500);
  EXPECT_EQ(log.starts, 1);
  ASSERT_TRUE(log.endVelocity.has_value());
  EXPECT_NEAR(*log.endVelocity, -1500, 75);
  // 300 px at 1500 px/s takes 200 ms of virtual time.
  EXPECT_NEAR(std::chrono::duration<double>(tester.now() - before).count(), 0.2, 0.02);
}

TEST_F(WidgetTesterTest, TimedDragSpreadsTheMovesOverTheDuration) {
  WidgetTester tester;
  DragLog log;
  tester.pumpWidget(centeredBox(verticalDrag(log)));
  const time::MonoTime before = tester.now();
  tester.timedDrag(find::byKey(key("box")), {0, 100}, std::chrono::milliseconds(500));
  EXPECT_NEAR(std::chrono::duration<double>(tester.now() - before).count(), 0.5, 1e-3);
  EXPECT_GT(log.travelled, 100 - 2 * kTouchSlop);
  EXPECT_LE(log.travelled, 100);
  ASSERT_TRUE(log.endVelocity.has_value());
  EXPECT_NEAR(*log.endVelocity, 200, 20) << "an even 100 px over 0.5 s";
}

TEST_F(WidgetTesterTest, KeysReachTheFocusedNode) {
  WidgetTester tester;
  std::vector<LogicalKey> seen;
  tester.pumpWidget(Focus::create({.autofocus = true,
                                   .onKeyEvent = [&](FocusNode&, const KeyEvent& e) {
                                     if (!e.isDown()) return KeyEventResult::ignored;
                                     seen.push_back(e.logicalKey);
                                     return e.logicalKey == LogicalKey::select ? KeyEventResult::handled
                                                                               : KeyEventResult::ignored;
                                   },
                                   .child = SizedBox::create({.width = 10, .height = 10})}));
  tester.pump();
  EXPECT_TRUE(tester.sendKeyEvent(LogicalKey::select));
  EXPECT_FALSE(tester.sendKeyEvent(LogicalKey::character(U'x')));
  EXPECT_EQ(seen, (std::vector<LogicalKey>{LogicalKey::select, LogicalKey::character(U'x')}));
  EXPECT_FALSE(tester.binding().service<FocusManager>().keyboard().anyPressed()) << "every down had its up";
}

TEST_F(WidgetTesterTest, PumpAndSettleStopsWhenFramesStopAndFailsOnEndlessOnes) {
  WidgetTester tester;
  tester.pumpWidget(centeredBox());
  FrameScheduler& frames = tester.binding().scheduler();
  int left = 5;
  std::function<void(MonoTime)> again = [&](MonoTime) {
    if (--left > 0) frames.scheduleFrameCallback(again);
  };
  frames.scheduleFrameCallback(again);
  tester.pumpAndSettle();
  EXPECT_EQ(left, 0);
  EXPECT_FALSE(tester.hasScheduledFrame());

  std::function<void(MonoTime)> endless = [&](MonoTime) { frames.scheduleFrameCallback(endless); };
  frames.scheduleFrameCallback(endless);
  EXPECT_THROW(tester.pumpAndSettle(100ms, std::chrono::seconds(2)), std::runtime_error);
}

TEST_F(WidgetTesterTest, PumpAdvancesVirtualTimeAndDrawsTheRequestedFrame) {
  WidgetTester tester;
  tester.pumpWidget(centeredBox());
  const std::uint64_t drawn = tester.binding().scheduler().frameCount();
  const time::MonoTime before = tester.now();
  tester.pump(std::chrono::milliseconds(250));
  EXPECT_EQ(tester.now() - before, std::chrono::milliseconds(250)) << "no frame asked for: time moves by d only";
  EXPECT_EQ(tester.binding().scheduler().frameCount(), drawn);
  tester.binding().scheduleFrame();
  tester.pump();
  EXPECT_EQ(tester.binding().scheduler().frameCount(), drawn + 1);
  EXPECT_LE(tester.now() - before, std::chrono::milliseconds(250) + FrameScheduler::kDefaultFrameInterval);
}

TEST_F(WidgetTesterTest, HeadlessFramesAtTheDevicePixelRatio) {
  WidgetTester tester({.devicePixelRatio = 2.0, .platform = {.textScaleFactor = 1.5}});
  tester.pumpWidget(centeredBox());
  const QImage& frame = tester.view().frame();
  EXPECT_EQ(frame.size(), QSize(800, 1440));
  EXPECT_EQ(frame.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(frame.devicePixelRatio(), 2.0);
  EXPECT_EQ(tester.view().pixel({200, 360}), kRed);
  EXPECT_EQ(tester.view().pixel({149, 360}), kWhite);
  EXPECT_EQ(tester.view().pixel({150, 360}), kRed);
  EXPECT_EQ(tester.view().pixel({1000, 10}), Color()) << "outside the frame";
  EXPECT_EQ(tester.view().mediaQueryData().textScaleFactor, 1.5);
  EXPECT_EQ(tester.view().mediaQueryData().size, Size(400, 720));
}

TEST_F(WidgetTesterTest, HiddenViewsDrawNoFramesUntilShownAgain) {
  WidgetTester tester;
  tester.pumpWidget(centeredBox());
  std::vector<AppLifecycleState> seen;
  struct Recorder : WidgetsBindingObserver {
    std::vector<AppLifecycleState>* seen;
    void didChangeAppLifecycleState(AppLifecycleState s) override { seen->push_back(s); }
  } recorder;
  recorder.seen = &seen;
  tester.binding().addObserver(&recorder);

  tester.view().setLifecycleState(AppLifecycleState::hidden);
  const auto painted = tester.view().framesPainted();
  tester.binding().scheduleFrame();
  tester.pump(std::chrono::seconds(1));
  EXPECT_EQ(tester.view().framesPainted(), painted);
  tester.view().setLifecycleState(AppLifecycleState::resumed);
  tester.pump();
  EXPECT_EQ(tester.view().framesPainted(), painted + 1) << "the kept request is drawn once visible";
  EXPECT_EQ(seen, (std::vector<AppLifecycleState>{AppLifecycleState::inactive, AppLifecycleState::hidden,
                                                  AppLifecycleState::inactive, AppLifecycleState::resumed}));
  tester.binding().removeObserver(&recorder);
}

TEST_F(WidgetTesterTest, ExitRequestAsksTheBindingsCoordinator) {
  WidgetTester tester;
  tester.pumpWidget(centeredBox());
  auto& exits = tester.binding().service<AppExitCoordinator>();
  const auto refuse = exits.addHook([] { return async::makeReadyFuture(AppExitResponse::cancel); });
  std::optional<AppExitResponse> decided;
  EXPECT_TRUE(tester.view().requestExit([&](AppExitResponse r) { decided = r; }));
  tester.idle();
  EXPECT_EQ(decided, AppExitResponse::cancel);
  EXPECT_EQ(tester.binding().lifecycleState(), AppLifecycleState::resumed);

  exits.removeHook(refuse);
  decided.reset();
  tester.view().requestExit([&](AppExitResponse r) { decided = r; });
  tester.idle();
  EXPECT_EQ(decided, AppExitResponse::exit);
  EXPECT_EQ(tester.binding().lifecycleState(), AppLifecycleState::detached);
}

TEST_F(WidgetTesterTest, ScreenshotIsWrittenUnderTheScreenshotDirectory) {
  WidgetTester tester;
  tester.pumpWidget(centeredBox());
  const auto path = tester.screenshot("tester_centered_box");
  EXPECT_EQ(path, screenshotDirectory() / "tester_centered_box.png");
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  QImage back(QString::fromStdString(path.string()));
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), QSize(400, 720));
  EXPECT_EQ(Color(back.pixel(200, 360)), kRed);
  EXPECT_THROW(tester.screenshot("../escape"), std::invalid_argument);
}

}  // namespace
}  // namespace korvel::toolkit::ui

namespace korvel::toolkit::ui {
namespace {

// Text at ratio 2 through the whole headless path: fonts, layout, painting, PNG.
TEST(WidgetTesterScreenshotTest, TextPageAtRatioTwo) {
  KORVEL_REQUIRE_RALEWAY();
  WidgetTester tester({.size = {400, 240}, .devicePixelRatio = 2.0, .fonts = text_testing::testFontRegistry()});
  const TextStyle title{.color = Color(0xFF0B1730), .fontFamily = "Raleway", .fontSize = 28, .fontWeight = FontWeight::w700};
  const TextStyle body{.color = Color(0xFF3A4660), .fontFamily = "Raleway", .fontSize = 16};
  tester.pumpWidget(ColoredBox::create(
      {.color = Color(0xFFF2F5FA),
       .child = Center::create({.child = Column::create(
                                    {.mainAxisSize = MainAxisSize::min,
                                     .children = {
                                         Text::create({.key = ValueKey<std::string>::make("title"), .data = "Protected", .style = title}),
                                         SizedBox::create({.height = 12}),
                                         Text::create({.data = "Your connection is private", .style = body}),
                                         SizedBox::create({.height = 12}),
                                         Text::create({.data = "الاتصال آمن", .style = body}),
                                     }})})}));
  const Rect titleRect = tester.getRect(find::byKey(ValueKey<std::string>::make("title")));
  EXPECT_GT(titleRect.width(), 100);
  EXPECT_NEAR(titleRect.center().dx, 200, 1);
  const auto path = tester.screenshot("tester_text_page_2x");
  QImage back(QString::fromStdString(path.string()));
  ASSERT_EQ(back.size(), QSize(800, 480));
  // Some of the title's pixels are ink, not background.
  int ink = 0;
  const QRect device(int(titleRect.left * 2), int(titleRect.top * 2), int(titleRect.width() * 2), int(titleRect.height() * 2));
  for (int y = device.top(); y < device.bottom(); ++y) {
    for (int x = device.left(); x < device.right(); ++x) {
      if (qRed(back.pixel(x, y)) < 100) ++ink;
    }
  }
  EXPECT_GT(ink, 500);
}

}  // namespace
}  // namespace korvel::toolkit::ui

namespace korvel::toolkit::ui {
namespace {

TEST(HeadlessTextInputTest, TheTesterPlaysTheInputMethodForTheAttachedClient) {
  backend_testing::ensureGui();
  WidgetTester tester;
  TextInputService* service = tester.binding().findService<TextInputService>();
  ASSERT_EQ(service, &tester.textInput()) << "the view installs its text input in the binding";
  EXPECT_FALSE(tester.textInput().compose({.commitText = "x"})) << "nobody attached";

  auto field = std::make_shared<backend_testing::FakeTextInputClient>();
  service->attach(field);
  EXPECT_TRUE(tester.textInput().compose({.preeditText = "ni", .preeditCursor = 2}));
  EXPECT_TRUE(tester.textInput().compose({.commitText = "你"}));
  ASSERT_EQ(field->compositions.size(), 2u);
  EXPECT_EQ(field->compositions[0].preeditText, "ni");
  EXPECT_EQ(field->compositions[1].commitText, "你");
  service->updateState(*field);
  EXPECT_EQ(tester.textInput().updateCount(), 1);

  auto other = std::make_shared<backend_testing::FakeTextInputClient>();
  service->attach(other);
  EXPECT_EQ(field->closed, 1);
  service->detach(*other);
  EXPECT_EQ(service->client(), nullptr);
}

}  // namespace
}  // namespace korvel::toolkit::ui
