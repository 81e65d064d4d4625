#include "app/pages/settings/location_split/location_split_page.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/models/service_location_label.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/split_intent/location_split_request.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

class LocationSplitPageState final : public ui::State<LocationSplitPage> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList body{BodySimpleText::create({.key = key(LocationSplitPage::kEntryKey), .text = entryText(texts)})};
    body.push_back(ui::SizedBox::create({.height = 24}));
    if (_saving) {
      body.push_back(ui::Center::create({.child = ui::CircularProgressIndicator::create({.color = KorvelPalette::accent})}));
    } else {
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      body.push_back(ui::Center::create({.child = PrimaryTextButton::create({.key = key(LocationSplitPage::kSaveKey),
                                                                             .label = texts.tr("save"),
                                                                             .onPressed = [weak] {
                                                                               if (auto self = mountedSelf(weak)) {
                                                                                 save(self).ignore();
                                                                               }
                                                                             }})}));
      body.push_back(ui::SizedBox::create({.height = 12}));
      body.push_back(ui::Center::create({.child = SecondaryTextButton::create({.label = texts.tr("close"), .onPressed = [weak] {
                                                                                 if (auto self = mountedSelf(weak)) {
                                                                                   MyNavigator::pop(self->context());
                                                                                 }
                                                                               }})}));
    }
    if (_error) {
      body.push_back(ui::SizedBox::create({.height = 16}));
      body.push_back(BodySimpleText::create({.key = key(LocationSplitPage::kErrorKey), .text = *_error, .color = ui::Colors::redAccent}));
    }
    return PrimaryBackground::create(
        {.child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = "Split tunneling"})}),
                           ui::Expanded::create({.child = ui::Padding::create(
                                                     {.padding = ui::EdgeInsets::all(24),
                                                      .child = ui::Column::create({.children = std::move(body)})})})}})});
  }

 private:
  static std::shared_ptr<LocationSplitPageState> mountedSelf(const std::weak_ptr<ui::StateBase>& weak) {
    auto state = std::static_pointer_cast<LocationSplitPageState>(weak.lock());
    return state && state->mounted() ? state : nullptr;
  }

  // Where the split traffic enters, or what the split does while it has no entry.
  std::string entryText(const toolkit::l10n::Localizations& texts) const {
    const LocationSplitPageProps& p = widget().props;
    for (const ActiveServicePtr& service : p.services) {
      if (!service || p.config.entryServiceId.empty() || service->id() != p.config.entryServiceId) continue;
      const ServiceLocationLabel label = serviceLocationLabel(*service, texts.languageCode());
      return texts.tr("split_exit_connect", toolkit::l10n::Args::positional({label.detail().value_or(label.title)}));
    }
    return texts.tr("location_split_summary");
  }

  static async::Task<> save(std::shared_ptr<LocationSplitPageState> self) {
    if (self->_saving) co_return;
    self->setState([&] {
      self->_saving = true;
      self->_error.reset();
    });
    const LocationSplitPageProps& p = self->widget().props;
    const AccountRequestScope scope =
        p.accountScope ? *p.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
    const std::weak_ptr<ui::StateBase> weak = self->weak_from_this();
    const CurrencyTest opener = p.isCurrent;
    const CurrencyTest current = [weak, opener] { return mountedSelf(weak) && (!opener || opener()); };
    std::optional<LocationSplitConfig> saved;
    std::optional<std::string> error;
    try {
      async::Task<json::Json> writing =
          locationSplitRequest("", scope, current, {.body = p.config.toJson(), .method = std::string("PUT")});
      const json::Json reply = co_await writing;
      auto data = reply.find("data");
      saved = LocationSplitConfig::fromJson(data != reply.end() ? *data : json::Json());
    } catch (...) {
      error = async::messageOf(std::current_exception());
    }
    if (!self->mounted()) co_return;
    if (saved) {
      MyNavigator::pop(self->context(), std::any(*saved));
      co_return;
    }
    self->setState([&] {
      self->_saving = false;
      self->_error = error && !error->empty() ? *error : std::string(kRoutingUnavailable);
    });
  }

  bool _saving = false;
  std::optional<std::string> _error;
};

}  // namespace

std::shared_ptr<ui::StateBase> LocationSplitPage::createState() const { return std::make_shared<LocationSplitPageState>(); }

}  // namespace korvel::app
