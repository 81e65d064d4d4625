/*
 * Turns a build context into a page handle that holds its element weakly, so keeping the handle
 * does not keep the page alive.
 */
#include "app/features/nopay/flow_c/controller/nopay_page_of.h"

#include <memory>

#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::app {

namespace ui = toolkit::ui;

NopayPage nopayPageOf(ui::BuildContext& context) {
  auto* element = dynamic_cast<ui::Element*>(&context);
  // A context that is no element gets a handle that gives null from the start.
  if (element == nullptr) return [] { return static_cast<ui::BuildContext*>(nullptr); };
  const std::weak_ptr<ui::Element> weak = element->weak_from_this();
  return [weak]() -> ui::BuildContext* {
    const std::shared_ptr<ui::Element> live = weak.lock();
    return live && live->mounted() ? live.get() : nullptr;
  };
}

}  // namespace korvel::app
