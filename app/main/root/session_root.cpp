#include "app/main/root/session_root.h"

#include <memory>

#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class SessionRootState final : public ui::State<SessionRoot> {
 public:
  void initState() override {
    _signedIn = signedInNow();
    listen();
  }
  void didUpdateWidget(const SessionRoot& old) override {
    if (old.props.accountRevision != widget().props.accountRevision) listen();
  }
  void dispose() override { _listener = {}; }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const SessionRootProps& p = widget().props;
    if (p.home) return p.home(context);
    return ui::SizedBox::expand();
  }

 private:
  bool signedInNow() const {
    const SessionRootProps& p = widget().props;
    return !p.signedIn || p.signedIn();
  }

  void listen() {
    _listener = {};
    toolkit::async::ChangeNotifier* notifier = widget().props.accountRevision;
    if (notifier == nullptr) return;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = notifier->addScopedListener([weak] {
      if (auto self = std::static_pointer_cast<SessionRootState>(weak.lock()); self && self->mounted()) {
        self->accountChanged();
      }
    });
  }

  void accountChanged() {
    const bool now = signedInNow();
    if (now == _signedIn) return;
    const bool signedOut = _signedIn && !now;
    _signedIn = now;
    if (!signedOut) return;
    // The screens of the account that went are closed: the home screen is the first one.
    if (ui::NavigatorState* navigator = ui::Navigator::maybeOf(context())) {
      navigator->popUntil([](const ui::Route& route) { return route.isFirst(); });
    }
  }

  bool _signedIn = false;
  toolkit::async::ListenerHandle _listener;
};

}  // namespace

std::shared_ptr<ui::StateBase> SessionRoot::createState() const { return std::make_shared<SessionRootState>(); }

}  // namespace korvel::app
