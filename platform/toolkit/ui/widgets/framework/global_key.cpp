#include "platform/toolkit/ui/widgets/framework/global_key.h"

#include <sstream>

#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::toolkit::ui {

std::string GlobalKey::describe() const {
  std::ostringstream out;
  out << "GlobalKey(";
  if (_debugLabel.empty()) {
    out << static_cast<const void*>(this);
  } else {
    out << _debugLabel;
  }
  out << ")";
  return out.str();
}

BuildContext* GlobalKey::currentContext() const { return _element; }

const Widget* GlobalKey::currentWidget() const { return _element != nullptr ? _element->widget().get() : nullptr; }

StateBase* GlobalKey::currentStateBase() const { return _element != nullptr ? _element->stateBase() : nullptr; }

RenderObject* GlobalKey::currentRenderObject() const {
  return _element != nullptr ? _element->findRenderObject() : nullptr;
}

RenderBox* GlobalKey::currentRenderBox() const { return dynamic_cast<RenderBox*>(currentRenderObject()); }

std::optional<Rect> GlobalKey::currentGlobalRect() const {
  const RenderBox* box = currentRenderBox();
  if (box == nullptr || !box->attached() || !box->hasSize()) return std::nullopt;
  return box->globalRect();
}

const GlobalKey* asGlobalKey(const KeyRef& key) { return dynamic_cast<const GlobalKey*>(key.get()); }

}  // namespace korvel::toolkit::ui
