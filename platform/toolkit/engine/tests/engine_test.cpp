#include "platform/toolkit/engine/engine.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/engine/engine_view.h"
#include "platform/toolkit/ui/backend/gui_application.h"
#include "platform/toolkit/ui/backend/headless_view.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::engine {
namespace {

using namespace std::chrono_literals;

// What a disposing state saw.
struct DisposeRecord {
  bool disposed = false;
  bool guardOpen = false;
  async::Executor* current = nullptr;
  int lateRuns = 0;
};

struct DisposeProbeProps {
  ui::KeyRef key;
  GuardedExecutor* guard = nullptr;
  DisposeRecord* record = nullptr;
};

class DisposeProbe final : public ui::PropsWidget<DisposeProbe, ui::StatefulWidget, DisposeProbeProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

class DisposeProbeState final : public ui::State<DisposeProbe> {
 public:
  ui::WidgetPtr build(ui::BuildContext&) override { return ui::ColoredBox::create({.color = ui::Color(0xFF102030)}); }
  void dispose() override {
    DisposeRecord& record = *widget().props.record;
    record.disposed = true;
    record.guardOpen = widget().props.guard->isOpen();
    record.current = async::Executor::current();
    // Work a disposing state leaves behind never runs: the guard closes right after.
    record.current->postAfter(1s, [&record] { ++record.lateRuns; });
    record.current->post([&record] { ++record.lateRuns; });
  }
};

std::shared_ptr<ui::StateBase> DisposeProbe::createState() const { return std::make_shared<DisposeProbeState>(); }

TEST(EngineStopTest, DisposesTheTreeWhileTheGuardIsOpenThenClosesIt) {
  ui::ensureGuiApplication();
  time::VirtualClock clock;
  async::VirtualExecutor uiExecutor(clock);
  Engine engine(uiExecutor, EngineProject{});
  std::unique_ptr<EngineView> view =
      EngineView::makeHeadless(engine.executor(), ui::MediaQueryData{.size = {100, 100}}, ui::FrameScheduler::kDefaultFrameInterval);
  engine.attachView(*view);
  DisposeRecord record;
  engine.binding().attachRootWidget(DisposeProbe::create({.guard = &engine.guard(), .record = &record}));
  uiExecutor.advance(20ms);
  ASSERT_GE(view->headlessView()->framesPainted(), 1u);

  engine.stop(view);
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(engine.view(), nullptr);
  EXPECT_TRUE(record.disposed);
  EXPECT_TRUE(record.guardOpen);
  EXPECT_EQ(record.current, &engine.executor());
  EXPECT_FALSE(engine.guard().isOpen());
  EXPECT_FALSE(engine.running());

  uiExecutor.advance(5s);
  EXPECT_EQ(record.lateRuns, 0);
  EXPECT_EQ(uiExecutor.pendingTimers(), 0u);
}

}  // namespace
}  // namespace korvel::toolkit::engine
