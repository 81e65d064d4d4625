#include "platform/toolkit/ui/widgets/overlay/overlay.h"

#include <gtest/gtest.h>

#include "platform/toolkit/ui/widgets/overlay/banner.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/tests/navigator_test_app.h"

namespace korvel::toolkit::ui {
namespace {

using navtest::key;

// A stateful leaf that counts its builds and states, so tests can tell kept state from new.
struct ProbeProps {
  KeyRef key;
  int* states = nullptr;
};
class Probe final : public PropsWidget<Probe, StatefulWidget, ProbeProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};
class ProbeState final : public State<Probe> {
 public:
  void initState() override { ++*widget().props.states; }
  WidgetPtr build(BuildContext&) override { return SizedBox::expand(); }
};
std::shared_ptr<StateBase> Probe::createState() const { return std::make_shared<ProbeState>(); }

class OverlayTest : public navtest::NavigatorApp {
 protected:
  OverlayEntryPtr entry(const std::string& name, bool opaque = false, bool maintainState = false) {
    return OverlayEntry::make({.builder = [this, name](BuildContext&) -> WidgetPtr {
                                 ++builds[name];
                                 return Probe::create({.key = key(name), .states = &states[name]});
                               },
                               .opaque = opaque,
                               .maintainState = maintainState});
  }
  OverlayState& overlay() { return *overlayKey->currentState<OverlayState>(); }

  GlobalKeyRef overlayKey = GlobalKey::make("overlay");
  std::map<std::string, int> builds;
  std::map<std::string, int> states;
};

TEST_F(OverlayTest, EntriesAreInsertedRemovedAndRebuiltInPlace) {
  auto a = entry("a");
  auto b = entry("b");
  tester.pumpWidget(Overlay::create({.key = overlayKey, .initialEntries = {a}}));
  overlay().insert(b);
  auto c = entry("c");
  overlay().insert(c, /*below=*/b);
  tester.pump();
  EXPECT_EQ(overlay().entries(), (std::vector<OverlayEntryPtr>{a, c, b}));
  EXPECT_TRUE(shown("a") && shown("b") && shown("c"));

  b->markNeedsBuild();
  tester.pump();
  EXPECT_EQ(builds["b"], 2);
  EXPECT_EQ(builds["a"], 1);

  a->remove();
  tester.pump();
  EXPECT_FALSE(a->mounted());
  EXPECT_FALSE(shown("a"));
  // The others kept their states through the change.
  EXPECT_EQ(states["b"], 1);
  EXPECT_EQ(states["c"], 1);
  EXPECT_THROW(overlay().insert(c), std::logic_error);
  EXPECT_THROW(overlay().insert(entry("d"), a), std::invalid_argument);
}

TEST_F(OverlayTest, AnOpaqueEntryHidesTheOnesBelowKeepingOnlyThoseThatMaintainState) {
  auto kept = entry("kept", false, true);
  auto dropped = entry("dropped");
  auto cover = entry("cover", true);
  tester.pumpWidget(Overlay::create({.key = overlayKey, .initialEntries = {kept, dropped}}));
  overlay().insert(cover);
  tester.pump();
  EXPECT_TRUE(shown("kept"));
  EXPECT_FALSE(painted("kept"));
  EXPECT_FALSE(shown("dropped"));
  EXPECT_TRUE(painted("cover"));

  cover->setOpaque(false);
  tester.pump();
  EXPECT_TRUE(painted("kept"));
  EXPECT_TRUE(painted("dropped"));
  EXPECT_EQ(states["kept"], 1);
  EXPECT_EQ(states["dropped"], 2);
}

TEST_F(OverlayTest, ABannerStaysOverRoutesPushedLater) {
  show();
  int bannerTaps = 0;
  auto banner = showBanner(topContext("/"), {.builder = [&](BuildContext&) -> WidgetPtr {
                             return GestureDetector::create({.onTap = [&] { ++bannerTaps; },
                                                             .behavior = HitTestBehavior::opaque,
                                                             .child = SizedBox::create({.key = key("banner"), .height = 40})});
                           }});
  nav().pushNamed("/details").ignore();
  tester.pump();
  showDialog(topContext("/details"), {.builder = [](BuildContext&) { return SizedBox::square(50); }}).ignore();
  tester.pumpAndSettle();
  EXPECT_EQ(tester.getRect(find::byKey(key("banner"))), Rect::fromLTRB(0, 0, 400, 40));
  // Over the dialog's barrier: the tap reaches the banner and the dialog stays.
  tester.tapAt({200, 20});
  tester.pumpAndSettle();
  EXPECT_EQ(bannerTaps, 1);
  EXPECT_EQ(nav().history().size(), 3u);
  banner->remove();
  tester.pump();
  EXPECT_FALSE(shown("banner"));
}

}  // namespace
}  // namespace korvel::toolkit::ui
