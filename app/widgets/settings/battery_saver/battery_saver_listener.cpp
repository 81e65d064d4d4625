#include "app/widgets/settings/battery_saver/battery_saver_listener.h"

#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class BatterySaverListenerState final : public ui::State<BatterySaverListener> {
 public:
  void initState() override { listen(); }

  void didUpdateWidget(const BatterySaverListener& oldWidget) override {
    if (oldWidget.props.notifier != widget().props.notifier) listen();
  }

  void dispose() override { _handle.reset(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& props = widget().props;
    if (!props.builder) return ui::SizedBox::shrink();
    const BatterySaverState state = props.notifier ? props.notifier->value() : BatterySaverState{};
    return props.builder(context, state);
  }

 private:
  void listen() {
    _handle.reset();
    const auto& notifier = widget().props.notifier;
    if (!notifier || notifier->isDisposed()) return;
    _handle = notifier->addScopedListener([this] {
      if (mounted()) setState();
    });
  }

  toolkit::async::ListenerHandle _handle;
};

}  // namespace

std::shared_ptr<ui::StateBase> BatterySaverListener::createState() const {
  return std::make_shared<BatterySaverListenerState>();
}

}  // namespace korvel::app
