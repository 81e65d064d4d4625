#include "platform/toolkit/ui/widgets/framework/state.h"

#include <stdexcept>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

StateBase::StateBase() = default;
StateBase::~StateBase() = default;

BuildContext& StateBase::context() const {
  if (_element == nullptr) throw std::logic_error("the context of a state that is not mounted");
  return *_element;
}

void StateBase::setState(const std::function<void()>& fn) {
  if (_disposed) throw std::logic_error("setState() called after dispose() of " + _widget->typeName());
  if (_element == nullptr) throw std::logic_error("setState() called before the state was mounted");
  if (fn) fn();
  _element->markNeedsBuild();
}

ElementPtr StatefulWidget::createElement() const { return std::make_shared<StatefulElement>(shared_from_this()); }

StatefulElement::StatefulElement(WidgetPtr widget) : ComponentElement(std::move(widget)) {
  _state = static_cast<const StatefulWidget&>(*this->widget()).createState();
  if (!_state) throw std::logic_error(this->widget()->typeName() + "::createState returned null");
  _state->_element = this;
  _state->_widget = this->widget();
}

StatefulElement::~StatefulElement() {
  // An element dropped without unmounting (a failed mount) still detaches its state.
  if (_state) _state->_element = nullptr;
}

void StatefulElement::firstBuild() {
  _state->initState();
  _state->didChangeDependencies();
  rebuild(true);
}

WidgetPtr StatefulElement::build() { return _state->build(*this); }

void StatefulElement::performRebuild() {
  if (_didChangeDependencies) {
    _didChangeDependencies = false;
    _state->didChangeDependencies();
  }
  ComponentElement::performRebuild();
}

void StatefulElement::update(WidgetPtr newWidget) {
  WidgetPtr old = widget();
  Element::update(std::move(newWidget));
  _state->_widget = widget();
  _state->didUpdateWidgetBase(*old);
  rebuild(true);
}

void StatefulElement::didChangeDependencies() {
  ComponentElement::didChangeDependencies();
  _didChangeDependencies = true;
}

void StatefulElement::activate() {
  ComponentElement::activate();
  _state->activate();
  markNeedsBuild();
}

void StatefulElement::deactivate() {
  _state->deactivate();
  ComponentElement::deactivate();
}

void StatefulElement::unmount() {
  ComponentElement::unmount();
  try {
    _state->dispose();
  } catch (...) {
    async::reportUnhandledError(std::current_exception(), "dispose of " + widget()->typeName());
  }
  _state->_disposed = true;
  _state->_element = nullptr;
}

}  // namespace korvel::toolkit::ui
