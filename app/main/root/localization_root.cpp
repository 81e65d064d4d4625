#include "app/main/root/localization_root.h"

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class LocalizationRootState final : public ui::State<LocalizationRoot> {
 public:
  void initState() override { listen(); }

  void didUpdateWidget(const LocalizationRoot& old) override {
    if (old.props.controller != widget().props.controller) listen();
  }

  void dispose() override { _listening.reset(); }

  ui::WidgetPtr build(ui::BuildContext&) override {
    ui::WidgetPtr child = widget().props.child ? widget().props.child : ui::SizedBox::shrink();
    toolkit::l10n::LocalizationController* controller = widget().props.controller;
    if (controller == nullptr) return child;
    return ui::Localizations::create({.localizations = controller->current(), .child = std::move(child)});
  }

 private:
  void listen() {
    _listening.reset();
    if (widget().props.controller == nullptr) return;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listening = widget().props.controller->changes().addScopedListener([weak] {
      if (std::shared_ptr<ui::StateBase> me = weak.lock(); me && me->mounted()) me->setState();
    });
  }

  toolkit::async::ListenerHandle _listening;
};

}  // namespace

std::shared_ptr<ui::StateBase> LocalizationRoot::createState() const {
  return std::make_shared<LocalizationRootState>();
}

}  // namespace korvel::app
