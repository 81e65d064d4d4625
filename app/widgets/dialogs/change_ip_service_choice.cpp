/*
 * Turns the services into pairs of id and text, shows them as a dialog of text buttons and carries
 * the tapped id back through the navigator in a std::any. askChangeIpService joins the two halves:
 * pickService opens the dialog, then askTask awaits its result and unwraps it. The type that the
 * button pops and the type that askTask casts to have to stay the same, since the compiler does
 * not check one against the other.
 */
#include "app/widgets/dialogs/change_ip_service_choice.h"

#include <any>
#include <vector>

#include "app/models/service_location_label.h"
#include "app/services/pending_actions/change_ip_link_action.h"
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

namespace {

constexpr const char* kDialogKey = "change-ip-pick-service";
constexpr const char* kOptionKeyPrefix = "change-ip-pick-";

// Owns its strings, so the open dialog does not depend on the caller's service list.
struct Option {
  std::string id;
  std::string text;
};

ui::WidgetPtr choiceDialog(ui::BuildContext& context, const std::string& title, const std::vector<Option>& options) {
  ui::WidgetList rows;
  for (const Option& option : options) {
    // Each button copies its id, because `options` need not outlive this build; id "42" gets the
    // key "change-ip-pick-42" and pops "42".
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

// The id the user chose; none when the dialog closed without a choice.
Future<std::any> pickService(ui::BuildContext& context, const ActiveServiceList& services) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::vector<ServiceLocationLabel> labels = serviceLocationLabels(services, texts.languageCode());
  std::vector<Option> options;
  // Labels are matched to services by index, so both lists must have the same length and order.
  for (std::size_t i = 0; i < services.size(); ++i) {
    options.push_back({services[i]->id(), changeIpServiceOptionText(labels[i], *services[i])});
  }
  const std::string title = texts.tr("change_ip_pick_service");
  // Captured by value: the builder can run after this function's locals are gone.
  return ui::showDialog(context, {.builder = [title, options](ui::BuildContext& dialogContext) {
                                    return choiceDialog(dialogContext, title, options);
                                  }});
}

Task<std::optional<std::string>> askTask(Future<std::any> choosing) {
  const std::any chosen = co_await choosing;
  // The pointer form of any_cast gives null instead of throwing when the any is empty or holds
  // another type, so a dialog closed without an id ends as nullopt.
  const std::string* id = std::any_cast<std::string>(&chosen);
  if (id == nullptr) co_return std::nullopt;
  co_return *id;
}

}  // namespace

Future<std::optional<std::string>> askChangeIpService(ui::BuildContext& context, const ActiveServiceList& services) {
  return askTask(pickService(context, services)).future();
}

}  // namespace korvel::app
