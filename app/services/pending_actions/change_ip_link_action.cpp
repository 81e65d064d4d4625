#include "app/services/pending_actions/change_ip_link_action.h"

#include <any>
#include <optional>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/utils/navigation/root_navigator.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

std::function<Future<void>(std::string serviceId)> changeIpEnqueue = [](std::string serviceId) {
  return ChangeIpAction::enqueue(std::move(serviceId));
};

namespace {

constexpr const char* kDialogKey = "change-ip-pick-service";
constexpr const char* kOptionKeyPrefix = "change-ip-pick-";

struct Option {
  std::string id;
  std::string text;
};

ui::WidgetPtr choiceDialog(ui::BuildContext& context, const std::string& title, const std::vector<Option>& options) {
  ui::WidgetList rows;
  for (const Option& option : options) {
    rows.push_back(ui::TextButton::create(
        {.key = ui::ValueKey<std::string>::make(kOptionKeyPrefix + option.id),
         .onPressed = [&context, id = option.id] { ui::Navigator::of(context).pop(std::any(id)); },
         .child = ui::Text::create({.data = option.text, .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 15}})}));
  }
  return ui::AlertDialog::create(
      {.key = ui::ValueKey<std::string>::make(kDialogKey),
       .title = ui::Text::create(
           {.data = title,
            .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 18, .fontWeight = ui::FontWeight::w600}}),
       .content = ui::SingleChildScrollView::create(
           {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                         .children = std::move(rows)})}),
       .backgroundColor = KorvelPalette::darkSurface});
}

// The id the user chose over the root navigator; none when the dialog closed without a
// choice. Throws nothing; an absent navigator is the caller's test.
Future<std::any> pickService(ui::BuildContext& context, const ActiveServiceList& services) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::vector<ServiceLocationLabel> labels = serviceLocationLabels(services, texts.languageCode());
  std::vector<Option> options;
  for (std::size_t i = 0; i < services.size(); ++i) {
    options.push_back({services[i]->id(), changeIpServiceOptionText(labels[i], *services[i])});
  }
  const std::string title = texts.tr("change_ip_pick_service");
  return ui::showDialog(context, {.builder = [title, options](ui::BuildContext& dialogContext) {
                                    return choiceDialog(dialogContext, title, options);
                                  }});
}

Task<bool> openTask(std::string target) {
  std::string serviceId = target;
  if (target == "auto") {
    if (!MyAPI::auth()) co_return false;
    Task<DataOrFailure<ActiveServiceList>> fetching = getActiveServices();
    const DataOrFailure<ActiveServiceList> fetched = co_await fetching;
    const ActiveServiceList services = fetched.data().value_or(ActiveServiceList{});
    if (services.empty()) co_return false;
    if (services.size() == 1) {
      serviceId = services.front()->id();
    } else {
      ui::BuildContext* context = rootNavigatorKey()->currentContext();
      if (context == nullptr || !context->mounted()) co_return false;
      const Future<std::any> choosing = pickService(*context, services);
      const std::any chosen = co_await choosing;
      const std::string* id = std::any_cast<std::string>(&chosen);
      if (id == nullptr) co_return true;  // dismissed: nothing is queued
      serviceId = *id;
    }
  }
  const Future<void> queueing = changeIpEnqueue(serviceId);
  co_await queueing;
  co_return true;
}

}  // namespace

std::string changeIpServiceOptionText(const ServiceLocationLabel& label, const ActiveService& service) {
  std::vector<std::string> parts;
  parts.push_back(label.city ? label.title + ", " + *label.city : label.title);
  if (label.badge) parts.push_back(*label.badge);
  if (!service.ipv4().empty()) parts.push_back(service.ipv4());
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += " \u00B7 ";
    text += part;
  }
  return text;
}

Future<bool> openChangeIpFromLink(std::string target) { return openTask(std::move(target)).future(); }

}  // namespace korvel::app
