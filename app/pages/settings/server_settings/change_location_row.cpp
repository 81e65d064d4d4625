#include "app/pages/settings/server_settings/change_location_row.h"

#include <any>
#include <string>
#include <utility>

#include "app/pages/settings/change_location/change_location_page.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/text_by_icon_button.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class ChangeLocationRowState final : public ui::State<ChangeLocationRow> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return TextByIconButton::create({.key = ui::ValueKey<std::string>::make(ChangeLocationRow::kKey),
                                     .label = ui::Localizations::of(context).tr("change_location"),
                                     .onPressed =
                                         [weak] {
                                           std::shared_ptr<ui::StateBase> row = weak.lock();
                                           if (row && row->mounted())
                                             open(std::static_pointer_cast<ChangeLocationRowState>(row)).ignore();
                                         },
                                     .height = 48,
                                     .fontSize = 15});
  }

 private:
  static toolkit::async::Task<void> open(std::shared_ptr<ChangeLocationRowState> row) {
    const ChangeLocationRowProps& props = row->widget().props;
    // The scope the service was read under, while it still holds; else the page captures one.
    std::optional<AccountRequestScope> scope = props.fetchedScope;
    if (scope && !scope->isCurrentNativeSession()) scope.reset();
    ui::WidgetPtr page = ChangeLocationPage::create({.service = props.service, .accountScope = std::move(scope)});
    toolkit::async::Future<std::optional<bool>> moved =
        MyNavigator::pushToRight<bool>(row->context(), ChangeLocationPage::kRouteName, std::move(page));
    const std::optional<bool> answer = co_await moved;
    if (answer == true && row->mounted())
      MyNavigator::pop(row->context(), std::any(std::string(ChangeLocationRow::kLocationChanged)));
  }
};

}  // namespace

std::shared_ptr<ui::StateBase> ChangeLocationRow::createState() const { return std::make_shared<ChangeLocationRowState>(); }

}  // namespace korvel::app
