// What the connected home draws while nothing on it changes: the assistant's face in the top
// bar is its one motion, so the frames drawn are the face's (at most one per 25 ms), each
// repainting the face's layer alone; with the face still, no frame at all.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/pages/home/view/tests/home_screen_backend.h"
#include "app/pages/home/view/tests/home_shown.h"
#include "app/services/api/my_api.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/logos/zel_avatar/zel_avatar.h"
#include "platform/toolkit/ui/rendering/layers/retained_frame.h"
#include "platform/toolkit/ui/rendering/paint_tally.h"
#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

TEST(HomeIdleFrames, TheConnectedHomeDrawsOnlyTheFacesFramesAndNoneWhenTheFaceIsStill) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  testing::HomeProcessState process;
  struct Case {
    const char* name;
    bool faceMoves;
    std::uint64_t mostFrames;  // over 3 s
    std::uint64_t leastFrames;
  };
  const std::vector<Case> cases = {{"the face moving", true, 3 * 41, 3 * 25}, {"the face still", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZelAvatar::setAnimationsEnabled(c.faceMoves);
    screen_testing::AppScreen screen({"en", 1});
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf("customer-1");
    const ActiveServicePtr paris = testing::listedDraxoService("paris", "Paris, FR");
    testing::HomeScreenBackend backend(screen, {paris});
    testing::showHomeWith(screen, {paris}, paris, ConnectState::connect);
    screen.waitForImages();
    // What the change to connected set moving settles.
    screen.tester().pump(2s);

    ui::FrameScheduler& frames = screen.tester().binding().scheduler();
    const std::uint64_t before = frames.frameCount();
    ui::PaintTally tally;
    screen.tester().pump(3s);
    const std::uint64_t drawn = frames.frameCount() - before;
    EXPECT_LE(drawn, c.mostFrames) << "frames drawn in 3 s with nothing changing but the face";
    EXPECT_GE(drawn, c.leastFrames);
    if (c.faceMoves) {
      const ui::Rect face = screen.tester().getRect(find::byKey(ui::ValueKey<std::string>::make(ZelAvatar::kKey)));
      const std::vector<const ui::RenderObject*>& layers = tally.paintedBoundaries();
      for (std::size_t i = 1; i < layers.size(); ++i) {
        const ui::Rect where = layers[i]->getTransformTo(nullptr).mapRect(layers[i]->paintBounds());
        EXPECT_TRUE(face.inflate(1).containsRect(where)) << layers[i]->debugDescribe();
      }
      EXPECT_FALSE(screen.tester().view().lastDamage().full);
    } else {
      EXPECT_EQ(tally.totalPaints(), 0u);
    }
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
  ZelAvatar::setAnimationsEnabled(true);
}

}  // namespace
}  // namespace korvel::app
