// The focus ring must not cost a label its legibility: the app's main call to action, drawn
// with the app's theme and typeface, is screenshotted at rest, focused and pressed (at ratio
// 1 and 2), and its label's contrast is measured from the pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <QImage>

#include "app/main/theme/app_theme.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/tv/tv_focus.h"
#include "app/widgets/tv/tv_shell.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/control_states.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/material/theme/tonal_palette.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

constexpr double kLeastContrast = 4.5;

// The label's contrast as a reader sees it: its strongest text pixel against the face right
// beside the label (the most common colour of two thin bands left and right of it).
struct LabelContrast {
  Color text;
  Color face;
  double ratio = 1;
};

LabelContrast measureLabel(const QImage& frame, const Rect& label, double ratio) {
  const int top = int(std::floor(label.top * ratio));
  const int bottom = int(std::ceil(label.bottom * ratio));
  const int left = int(std::floor(label.left * ratio));
  const int right = int(std::ceil(label.right * ratio));
  const int gap = int(std::ceil(2 * ratio));
  const int band = int(std::ceil(4 * ratio));
  std::map<unsigned, int> faces;
  for (int y = top; y < bottom; ++y) {
    for (int d = gap; d < gap + band; ++d) {
      ++faces[frame.pixel(left - 1 - d, y)];
      ++faces[frame.pixel(right + d, y)];
    }
  }
  const auto common = std::max_element(faces.begin(), faces.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
  LabelContrast result{.text = Color(common->first), .face = Color(common->first), .ratio = 1};
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const Color pixel(frame.pixel(x, y));
      const double r = contrastRatio(pixel, result.face);
      if (r > result.ratio) result = {.text = pixel, .face = result.face, .ratio = r};
    }
  }
  return result;
}

class SignInContrastTest : public ::testing::TestWithParam<double> {
 protected:
  SignInContrastTest() { TvDeviceTesting::reset(); }
  ~SignInContrastTest() override { TvDeviceTesting::reset(); }

  void show() {
    ASSERT_TRUE(TvDevice::adoptLaunchArguments({"korvel_vpn", "--television"}));
    tester.pumpWidget(Theme::create({
        .data = appThemeData(),
        .child = Localizations::create({
            .localizations = widget_testing::texts({}),
            .child = TvShell::create({.child = ColoredBox::create({
                                          .color = KorvelPalette::base,
                                          .child = Center::create({.child = PrimaryTextButton::create({
                                                                       .label = "Sign in",
                                                                       .onPressed = [this] { ++presses; },
                                                                   })}),
                                      })}),
        }),
    }));
    tester.pumpAndSettle();
  }

  // Screenshots the frame as `state` and measures the label in it.
  LabelContrast shoot(const std::string& state) {
    tester.pump();
    const double ratio = GetParam();
    tester.screenshot("tv_focus_sign_in_" + state + "_" + std::to_string(int(ratio)) + "x");
    return measureLabel(tester.view().frame(), tester.getRect(find::text("SIGN IN")), ratio);
  }

  Color pixelAt(Offset logical) {
    const double ratio = GetParam();
    return Color(tester.view().frame().pixel(int(logical.dx * ratio), int(logical.dy * ratio)));
  }

  WidgetTester tester{WidgetTesterOptions{.size = {400, 240},
                                          .devicePixelRatio = GetParam(),
                                          .fonts = text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
  int presses = 0;

  // The label in each state, shot and measured: at rest, focused by the remote's arrow (the
  // ring's border then shows on the button's edge) and pressed.
  std::vector<std::pair<std::string, LabelContrast>> shootStates() {
    const Rect button = tester.getRect(find::byType<PrimaryTextButton>());
    std::vector<std::pair<std::string, LabelContrast>> seen;
    seen.emplace_back("rest", shoot("rest"));
    EXPECT_NE(pixelAt({button.left + 1, button.center().dy}), TvFocus::kColor);
    tester.sendKeyEvent(LogicalKey::arrowDown);
    seen.emplace_back("focused", shoot("focused"));
    EXPECT_EQ(pixelAt({button.left + 1, button.center().dy}), TvFocus::kColor);
    TestGesture press = tester.startGesture(button.center());
    seen.emplace_back("pressed", shoot("pressed"));
    press.up();
    tester.pump();
    EXPECT_EQ(presses, 1);
    return seen;
  }
};

// Within one step of each channel (the face is blended, so rounding may differ).
bool near(Color a, Color b) {
  return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
         std::abs(a.blue() - b.blue()) <= 1;
}

// The ring adds nothing over the label or the face beside it: in every state the label's
// pixels are the button's white and the face is the button's own colour for that state, so
// the label reads exactly as the button alone draws it.
TEST_P(SignInContrastTest, TheRingLeavesTheLabelAndItsFaceAsTheButtonDrawsThem) {
  KORVEL_REQUIRE_RALEWAY();
  show();
  const std::map<std::string, Color> faces{
      {"rest", KorvelPalette::accentFace},
      {"focused", ControlStates{.focused = true}.overlay(KorvelPalette::accentFace, KorvelPalette::white)},
      {"pressed", ControlStates{.pressed = true, .focused = true}.overlay(KorvelPalette::accentFace, KorvelPalette::white)},
  };
  for (const auto& [state, contrast] : shootStates()) {
    EXPECT_EQ(contrast.text, KorvelPalette::white) << state << " at ratio " << GetParam();
    EXPECT_TRUE(near(contrast.face, faces.at(state))) << state << ": face " << contrast.face << ", the button's "
                                                      << faces.at(state) << " at ratio " << GetParam();
    EXPECT_NEAR(contrast.ratio, contrastRatio(KorvelPalette::white, faces.at(state)), 0.02) << state;
  }
}

// The label reads at 4.5 : 1 or better in every state. Off until the button's face is dark
// enough for it: white on the accent reads 3.84 : 1 at rest and 3.22 : 1 under the focus and
// press state layer, whatever the ring does (the test above shows the ring adds nothing).
TEST_P(SignInContrastTest, TheLabelReadsAtLeastFourAndAHalfToOneInEveryState) {
  KORVEL_REQUIRE_RALEWAY();
  show();
  for (const auto& [state, contrast] : shootStates()) {
    EXPECT_GE(contrast.ratio, kLeastContrast)
        << state << ": text " << contrast.text << " on " << contrast.face << " at ratio " << GetParam();
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, SignInContrastTest, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "x" + std::to_string(int(info.param));
                         });

}  // namespace
}  // namespace korvel::app
