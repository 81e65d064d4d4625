#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"

#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::toolkit::ui {

namespace {

class PopScopeState final : public State<PopScope>, public PopEntry {
 public:
  void didChangeDependencies() override {
    ModalRoute* route = ModalRoute::of(context());
    if (route == _route.lock().get() && route != nullptr) return;
    leave();
    if (route != nullptr) {
      route->addPopEntry(this);
      _route = std::static_pointer_cast<ModalRoute>(route->shared_from_this());
    }
  }
  void dispose() override { leave(); }
  WidgetPtr build(BuildContext& context) override {
    (void)context;
    return widget().props.child;
  }

  bool canPop() const override { return widget().props.canPop; }
  void onPopInvoked(bool didPop) override {
    if (widget().props.onPopInvoked) widget().props.onPopInvoked(didPop);
  }

 private:
  // The route may be gone before this state (it is disposed when its exit ends, the page's
  // elements at the end of that frame).
  void leave() {
    if (auto route = _route.lock()) route->removePopEntry(this);
    _route.reset();
  }

  std::weak_ptr<ModalRoute> _route;
};

}  // namespace

std::shared_ptr<StateBase> PopScope::createState() const { return std::make_shared<PopScopeState>(); }

}  // namespace korvel::toolkit::ui
