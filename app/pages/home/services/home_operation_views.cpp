// The services' running operations and suspended services as the home screen shows them.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void HomePageState::_recordOperationSnapshot(const ActiveServiceList&, const ActiveServiceList&, int,
                                             const std::string&, const AccountRequestScope&) {}

ui::WidgetPtr HomePageState::_operationHomeCard(ui::BuildContext&) { return nullptr; }

ui::WidgetPtr HomePageState::_operationRowNotice(ui::BuildContext&, const ActiveServicePtr&) { return nullptr; }

ui::WidgetPtr HomePageState::_suspendedServicesNotice(ui::BuildContext&) { return nullptr; }

ui::WidgetPtr HomePageState::_suspendedServicesSection(ui::BuildContext&) { return nullptr; }

}  // namespace korvel::app
