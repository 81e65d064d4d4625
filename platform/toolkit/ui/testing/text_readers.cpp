#include "platform/toolkit/ui/testing/text_readers.h"

#include <mutex>

#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/rich_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {

void registerBuiltInTextReaders() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerTextReader(typeid(Text), [](const Element& e) -> std::optional<std::string> {
      const auto& text = static_cast<const Text&>(*e.widget());
      return text.props.span ? text.props.span->toPlainText() : text.props.data;
    });
    registerTextReader(typeid(RichText), [](const Element& e) -> std::optional<std::string> {
      // The RichText a Text builds is the same text: the Text already matched.
      for (const Element* up = e.parent(); up != nullptr; up = up->parent()) {
        if (up->widget() && typeid(*up->widget()) == typeid(Text)) return std::nullopt;
        // Only the Text that built this RichText counts, not one further up.
        if (up->renderObjectForChildModel() != e.renderObjectForChildModel()) break;
      }
      return static_cast<const RichText&>(*e.widget()).props.text.toPlainText();
    });
    registerTextReader(typeid(EditableText), [](const Element& e) -> std::optional<std::string> {
      const auto& controller = static_cast<const EditableText&>(*e.widget()).props.controller;
      if (!controller) return std::nullopt;
      return controller->text();
    });
  });
}

}  // namespace korvel::toolkit::ui
