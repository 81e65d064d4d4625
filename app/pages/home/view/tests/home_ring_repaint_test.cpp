// What one frame of the home page repaints while its ring turns (a connect under way): the
// turning border's layer alone, counted, with the pixels of a whole repaint; the top bar,
// the sheet and the rest of the page keep theirs.

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/pages/home/view/tests/home_screen_backend.h"
#include "app/pages/home/view/tests/home_shown.h"
#include "app/services/api/my_api.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/rotating_image.h"
#include "app/widgets/logos/zel_avatar/zel_avatar.h"
#include "platform/toolkit/ui/rendering/paint_tally.h"
#include "platform/toolkit/ui/rendering/layers/retained_frame.h"
#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
    }
  }
  return true;
}

struct RingCase {
  const char* name;
  VpnStatusDesign design;
  double devicePixelRatio;
};

TEST(HomeRingRepaint, AFrameOfTheTurningRingRepaintsTheRingsLayersAlone) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  testing::HomeProcessState process;
  // The assistant's face in the top bar moves on its own layer; here it stands still so that
  // every repaint counted is the ring's.
  ZelAvatar::setAnimationsEnabled(false);
  const std::vector<RingCase> cases = {{"gearC", VpnStatusDesign::gearC, 1},
                                       {"gearC", VpnStatusDesign::gearC, 2},
                                       {"current", VpnStatusDesign::current, 1}};
  for (const RingCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(c.devicePixelRatio)) + "x");
    VpnStatusDesignFlag::design().setValue(c.design);
    screen_testing::AppScreen screen({"en", c.devicePixelRatio});
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf("customer-1");
    const ActiveServicePtr paris = testing::listedDraxoService("paris", "Paris, FR");
    testing::HomeScreenBackend backend(screen, {paris});
    testing::showHomeWith(screen, {paris}, paris, ConnectState::connecting);
    screen.waitForImages();
    // The ring settles into its slot (its size animates over 300 ms) and turns.
    screen.tester().pump(std::chrono::milliseconds(500));

    const ui::Rect ring = screen.tester().getRect(find::byType<RotatingImage>());
    const ui::RenderObject& turning = screen.tester().renderObject(find::byType<RotatingImage>());
    // The turned border reaches past its box by its corners, plus a pixel of anti-aliasing.
    const double reach = ring.width() * (std::numbers::sqrt2 - 1) / 2 + 3;
    const double dpr = c.devicePixelRatio;
    const QRect ringRegion = QRectF((ring.left - reach) * dpr, (ring.top - reach) * dpr, (ring.width() + 2 * reach) * dpr,
                                    (ring.height() + 2 * reach) * dpr)
                                 .toAlignedRect();
    for (int frame = 0; frame < 3; ++frame) {
      ui::PaintTally tally;
      screen.tester().pump(std::chrono::milliseconds(16));
      const ui::FrameDamage& damage = screen.tester().view().lastDamage();
      ASSERT_FALSE(damage.full) << "frame " << frame << " repainted the whole page";
      EXPECT_TRUE(ringRegion.contains(damage.region().boundingRect())) << "frame " << frame;
      // The view, clipped to the damage, and layers inside the ring: the border.
      const std::vector<const ui::RenderObject*>& layers = tally.paintedBoundaries();
      ASSERT_GE(layers.size(), 2u);
      EXPECT_EQ(layers.front(), screen.tester().binding().renderView().get());
      bool border = false;
      for (std::size_t i = 1; i < layers.size(); ++i) {
        border = border || layers[i]->isDescendantOf(turning);
        const ui::Rect where = layers[i]->getTransformTo(nullptr).mapRect(layers[i]->paintBounds());
        EXPECT_TRUE(ring.inflate(reach).containsRect(where)) << layers[i]->debugDescribe();
      }
      EXPECT_TRUE(border) << "the turning border was not painted as a layer of its own";
      EXPECT_TRUE(samePixels(screen.tester().view().frame(), screen.tester().paintWhole())) << "frame " << frame;
    }
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
  ZelAvatar::setAnimationsEnabled(true);
}

}  // namespace
}  // namespace korvel::app
