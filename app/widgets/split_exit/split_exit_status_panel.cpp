#include "app/widgets/split_exit/split_exit_status_panel.h"

#include <utility>

#include "app/services/support/country_names.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::WidgetPtr line(std::string text, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.data = std::move(text),
                           .style = ui::TextStyle{.color = color,
                                                  .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                  .fontSize = size,
                                                  .fontWeight = weight}});
}

}  // namespace

ui::WidgetPtr SplitExitStatusPanel::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList rows;
  const std::string heading = props.placeName.empty()
                                  ? texts.tr("split_exit_unavailable")
                                  : texts.tr("split_exit_unavailable_named", {{"names", props.placeName}});
  rows.push_back(line(heading, KorvelPalette::warning, 15, ui::FontWeight::w600));
  for (const SplitExitStep& step : props.steps) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(line(step.title, KorvelPalette::white, 14, ui::FontWeight::w600));
    rows.push_back(line(step.text, KorvelPalette::muted, 13));
    rows.push_back(ui::SizedBox::create({.height = 6}));
    rows.push_back(SecondaryTextButton::create(
        {.key = ui::ValueKey<std::string>::make(step.identifier), .label = step.buttonLabel, .onPressed = step.action}));
  }
  return ui::Container::create(
      {.key = props.key ? props.key : ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::warning.withOpacity(0.08),
                                       .border = ui::Border::all({.color = KorvelPalette::warning.withOpacity(0.35)}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(rows)})});
}

std::string splitExitPlaceName(std::string_view language, const ActiveService* service) {
  if (service == nullptr) return "";
  std::vector<LanguageName> cities;
  for (const LocalizedName& city : service->cityNames()) cities.emplace_back(city.lang, city.name);
  if (std::optional<std::string> name = localizedCatalogName(cities, language); name && !name->empty()) return *name;
  return service->location();
}

}  // namespace korvel::app
