#include "platform/toolkit/ui/material/text_input/search_field.h"

#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"

namespace korvel::toolkit::ui {

namespace {

class SearchFieldState final : public State<SearchField> {
 public:
  void initState() override {
    if (!widget().props.controller) _ownController = std::make_shared<TextEditingController>();
    listen();
  }
  void didUpdateWidget(const SearchField& old) override {
    if (!widget().props.controller && !_ownController) _ownController = std::make_shared<TextEditingController>();
    if (old.props.controller != widget().props.controller) listen();
  }
  void dispose() override {
    _listener.reset();
    if (_ownController) _ownController->dispose();
  }

  WidgetPtr build(BuildContext& context) override {
    const auto& p = widget().props;
    const ColorScheme& scheme = Theme::of(context).colorScheme;
    auto c = controller();
    WidgetPtr clear;
    if (!c->text().empty()) {
      auto onChanged = p.onChanged;
      clear = GestureDetector::create({
          .onTap = [c, onChanged] {
            c->clear();
            if (onChanged) onChanged({});
          },
          .behavior = HitTestBehavior::opaque,
          .child = Icon::create({.icon = Icons::close, .size = 20, .color = scheme.onSurfaceVariant}),
      });
    }
    return TextField::create({
        .controller = c,
        .focusNode = p.focusNode,
        .decoration = {.hintText = p.hintText,
                       .prefixIcon = Icons::search,
                       .suffixIcon = clear,
                       .border = InputBorderKind::none,
                       .fillColor = scheme.surfaceVariant},
        .autofocus = p.autofocus,
        .textInputAction = TextInputAction::search,
        .onChanged = p.onChanged,
        .onSubmitted = p.onSubmitted,
    });
  }

 private:
  std::shared_ptr<TextEditingController> controller() const {
    return widget().props.controller ? widget().props.controller : _ownController;
  }
  void listen() {
    std::weak_ptr<StateBase> weak = weak_from_this();
    _listener = controller()->addScopedListener([weak] {
      if (auto s = weak.lock(); s && s->mounted()) s->setState();
    });
  }

  std::shared_ptr<TextEditingController> _ownController;
  async::ListenerHandle _listener;
};

}  // namespace

std::shared_ptr<StateBase> SearchField::createState() const { return std::make_shared<SearchFieldState>(); }

}  // namespace korvel::toolkit::ui
