/*
 * Connects the page widget to its state class, which does the page's work.
 */
#include "app/pages/protocol_configs/protocol_configs_page.h"

#include "app/pages/protocol_configs/protocol_configs_page_state.h"

namespace korvel::app {

std::shared_ptr<toolkit::ui::StateBase> ProtocolConfigsPage::createState() const {
  return std::make_shared<detail::ProtocolConfigsPageState>();
}

}  // namespace korvel::app
