#include "app/widgets/home/animation/every_second.h"

#include <chrono>
#include <optional>

#include "platform/toolkit/async/timer.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class EverySecondState final : public ui::State<EverySecond> {
 public:
  void initState() override { sync(); }
  void didUpdateWidget(const EverySecond&) override { sync(); }
  void dispose() override { cancel(); }
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& builder = widget().props.builder;
    return builder ? builder(context) : nullptr;
  }

 private:
  void sync() {
    if (widget().props.phase != ConnectLabelPhase::on) {
      cancel();
      return;
    }
    if (_timer) return;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _timer = toolkit::async::Timer::periodic(std::chrono::seconds(1), [weak] {
      if (auto alive = weak.lock(); alive && alive->mounted()) alive->setState({});
    });
  }
  void cancel() {
    if (_timer) _timer->cancel();
    _timer.reset();
  }

  std::optional<toolkit::async::Timer> _timer;
};

}  // namespace

std::shared_ptr<ui::StateBase> EverySecond::createState() const { return std::make_shared<EverySecondState>(); }

}  // namespace korvel::app
