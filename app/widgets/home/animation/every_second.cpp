/*
 * Keeps a one-second Ticking in step with the phase: creation and updates both go through sync(),
 * and each tick redraws the state, which runs the builder again.
 */
#include "app/widgets/home/animation/every_second.h"

#include <chrono>

#include "app/widgets/home/animation/ticking.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class EverySecondState final : public ui::State<EverySecond> {
 public:
  void initState() override { sync(); }
  void didUpdateWidget(const EverySecond&) override { sync(); }
  void dispose() override { _ticking.stop(); }
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& builder = widget().props.builder;
    return builder ? builder(context) : nullptr;
  }

 private:
  void sync() {
    if (widget().props.phase != ConnectLabelPhase::on) {
      _ticking.stop();
    } else if (!_ticking.running()) {
      // start() cancels the present timer first, so restarting on each update would push the next
      // tick back.
      _ticking.start(weak_from_this(), std::chrono::seconds(1));
    }
  }

  Ticking _ticking;
};

}  // namespace

std::shared_ptr<ui::StateBase> EverySecond::createState() const { return std::make_shared<EverySecondState>(); }

}  // namespace korvel::app
