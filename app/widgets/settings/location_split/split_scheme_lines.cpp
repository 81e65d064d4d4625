// The split scheme as plain lines: where the traffic entering through the service leaves.

#include <string>
#include <utility>

#include "app/models/service_location_label.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/settings/location_split/location_split_section.h"
#include "app/widgets/split_exit/badges/vpn_split_exit_mark.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::l10n::Args;

namespace {

// Sets the app's font for the heading and the rows alike; the heading alone passes a weight.
ui::TextStyle lineStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Where a line's traffic goes: directly, or the exit's title with its detail.
std::string whereOf(const SplitExit& exit, const toolkit::l10n::Localizations& texts) {
  // Settled before a label is asked for, so a direct exit reads the same whether or not it has
  // one.
  if (exit.direct) return texts.tr("split_exit_direct");
  const std::optional<ServiceLocationLabel> label = exit.label(texts.languageCode());
  // An exit without a label gives an empty place; its row is still drawn, with the mark and the
  // words around the gap.
  if (!label) return "";
  const std::optional<std::string> detail = label->detail();
  // Title and detail are joined by a middle dot; without a detail the title stands alone, as in
  // "Paris, FR".
  return detail ? label->title + " · " + *detail : label->title;
}

// A rule's name: its preset's name in the language, else its number among the rule lines.
std::string ruleNameOf(const SplitExitLine& line, int number, const std::vector<TrafficPreset>& presets,
                       const toolkit::l10n::Localizations& texts) {
  // The first preset with the line's id wins. An id that is not in the list falls through to the
  // numbered name.
  for (const TrafficPreset& preset : presets) {
    if (preset.id == line.presetId) return preset.nameFor(texts.languageCode());
  }
  return texts.tr("split_exit_rule_n", Args::positional({std::to_string(number)}));
}

}  // namespace

ui::WidgetPtr SplitSchemeLines::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string language = texts.languageCode();
  // Stays empty when the scheme has no entry; the heading is then drawn with an empty place.
  std::string entryPlace;
  if (props.scheme.entry) {
    const ServiceLocationLabel label = serviceLocationLabel(*props.scheme.entry, language);
    // The heading prefers the detail and takes the title when there is none, while whereOf shows
    // both.
    entryPlace = label.detail().value_or(label.title);
  }
  ui::WidgetList rows{ui::Text::create({.data = texts.tr("split_exit_connect", Args::positional({entryPlace})),
                                        .style = lineStyle(KorvelPalette::white, 14, ui::FontWeight::w600)})};
  // Counts the rule lines alone: lines for Russian sites and for the rest do not move it.
  int ruleNumber = 0;
  for (const SplitExitLine& line : props.scheme.lines) {
    // Taken once per line, so the row's text and its mark speak of the same exit.
    const SplitExit exit = line.splitExit();
    std::string text;
    switch (line.kind) {
      case SplitExitLine::Kind::ruSites: {
        // Uses the title without its detail; a missing label leaves the place empty.
        const std::optional<ServiceLocationLabel> label = exit.label(language);
        text = texts.tr("split_exit_ru_sites", Args::positional({label ? label->title : std::string()}));
        break;
      }
      case SplitExitLine::Kind::rule:
        // The count goes up for a named rule too. With an unknown preset, "Media" and another
        // unknown preset, the rows read "Rule 1", "Media", "Rule 3".
        text = ruleNameOf(line, ++ruleNumber, props.presets, texts) + " — " + whereOf(exit, texts);
        break;
      case SplitExitLine::Kind::rest:
        text = texts.tr("split_exit_rest_full", Args::positional({whereOf(exit, texts)}));
        break;
    }
    // The text is moved out, which is fine because a new string starts with the next line of the
    // scheme. Expanded lets a long text wrap beside the mark.
    rows.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsets::only({.top = 8}),
         .child = ui::Row::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::center,
              .children = {VpnSplitExitMark::create({.exit = exit, .size = 18}), ui::SizedBox::create({.width = 10}),
                           ui::Expanded::create({.child = ui::Text::create(
                                                     {.data = std::move(text),
                                                      .style = lineStyle(KorvelPalette::caption, 13)})})}})}));
  }
  // The default key is what the tests look the lines up by; a key from the caller takes its place.
  return ui::Column::create({.key = props.key ? props.key : ui::ValueKey<std::string>::make(kLinesKey),
                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = std::move(rows)});
}

}  // namespace korvel::app
