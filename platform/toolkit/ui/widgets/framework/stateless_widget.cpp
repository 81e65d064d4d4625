#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

ElementPtr StatelessWidget::createElement() const { return std::make_shared<StatelessElement>(shared_from_this()); }

void StatelessElement::update(WidgetPtr newWidget) {
  Element::update(std::move(newWidget));
  rebuild(true);
}

WidgetPtr StatelessElement::build() { return static_cast<const StatelessWidget&>(*widget()).build(*this); }

}  // namespace korvel::toolkit::ui
