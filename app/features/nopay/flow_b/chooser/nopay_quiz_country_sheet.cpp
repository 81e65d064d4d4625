/*
 * Opens the chooser sheet and runs it through two nested stateful widgets. The outer one loads the
 * catalogue once after its first frame, merges it with the exits and passes the result down; until
 * then it passes no list. The inner one holds the search text and the selected code, and builds
 * its rows from the full list again when either changes. A tap on the button closes the sheet with
 * the selected country as its answer. The load, search and row callbacks hold weak pointers and
 * check mounted(), because they can outlast the sheet.
 */
#include "app/features/nopay/flow_b/chooser/nopay_quiz_country_sheet.h"

#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/flow_b/chooser/nopay_quiz_countries.h"
#include "app/features/nopay/flow_b/chooser/nopay_quiz_country_row.h"
#include "app/features/nopay/flow_b/quiz/nopay_exit_order.h"
#include "app/features/nopay/flow_bc/kit/nopay_big_button.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/text_input/search_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace nopay_kit;

namespace {

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// The catalogue's countries from the engine's flow B/C kit; the empty list without a kit.
async::Future<std::vector<NopayQuizCountry>> catalogueCountries(const std::shared_ptr<NopayEngine>& engine,
                                                                std::string language) {
  // An engine of another type casts to null. Whenever of() gives no kit, the ready empty list
  // below is returned, so the caller handles both cases through the same future.
  if (std::shared_ptr<NopayBcLive> kit = NopayBcLive::of(std::dynamic_pointer_cast<NopayLiveEngine>(engine))) {
    return kit->countries(std::move(language));
  }
  return async::makeReadyFuture(std::vector<NopayQuizCountry>{});
}

class BodyState final : public ui::State<NopayQuizCountryBody> {
 public:
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // The callback keeps only a weak pointer: it does not prolong the state's life, and the load
    // is skipped if the body is gone by the time the frame ends.
    ui::WidgetsBinding::of(context()).addPostFrameCallback([weak](ui::MonoTime) {
      auto self = std::static_pointer_cast<BodyState>(weak.lock());
      if (self && self->mounted()) self->_load();
    });
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    return NopayQuizCountryList::create({.countries = _countries,
                                         .exits = widget().props.exits,
                                         .countryWanted = widget().props.countryWanted});
  }

 private:
  void _load() {
    std::string language;
    // The lookup may give null; language then stays empty and gets the fallback below, just as an
    // empty language code does.
    if (std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context())) {
      language = texts->languageCode();
    }
    if (language.empty()) language = NopayQuizCountryBody::kFallbackLanguage;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    catalogueCountries(widget().props.engine, std::move(language))
        .onComplete([weak](const async::Future<std::vector<NopayQuizCountry>>& done) {
          auto self = std::static_pointer_cast<BodyState>(weak.lock());
          // A failed catalogue counts as an empty one: the exits' countries are still listed.
          std::vector<NopayQuizCountry> loaded;
          if (!done.hasError()) loaded = done.value();
          // The sheet may have been closed while the catalogue was loading; the result is then
          // dropped and setState is not called on an unmounted state.
          if (!self || !self->mounted()) return;
          // The merge uses the exits the widget holds now, when the load ends, not those it held
          // when the load began.
          self->setState([&] { self->_countries = nopayQuizCountryMerge(loaded, self->widget().props.exits); });
        });
  }

  // No value means still loading, which shows the spinner. An empty vector means loaded with
  // nothing to list, so the two must stay distinct.
  std::optional<std::vector<NopayQuizCountry>> _countries;
};

class ListState final : public ui::State<NopayQuizCountryList> {
 public:
  void initState() override {
    // Merged codes are upper-cased and compared exactly later on, so an earlier choice of "de" has
    // to become "DE" here to match its row.
    if (const std::optional<std::string>& wanted = widget().props.countryWanted) _selected = text::asciiUpper(*wanted);
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const NopayQuizCountryListProps& p = widget().props;

    ui::WidgetPtr list;
    if (!p.countries) {
      list = ui::Padding::create(
          {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 24})),
           .child = ui::Center::create({.child = ui::CircularProgressIndicator::create(
                                            {.key = keyed(NopayQuizCountryBody::kLoadingKey),
                                             .color = kAccent, .strokeWidth = 2.5, .size = 24})})});
    } else {
      ui::WidgetList rows;
      // Filters the full list on each build, so deleting part of the query brings rows back
      // without any stored copy to restore.
      for (const NopayQuizCountry& country : nopayQuizCountriesShown(*p.countries, _query)) {
        rows.push_back(row(country));
        rows.push_back(ui::SizedBox::create({.height = 4}));
      }
      list = ui::SingleChildScrollView::create(
          {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                        .children = std::move(rows)})});
    }

    std::function<void()> choose;
    // Looked up on each build, so the action follows the current selection. If nothing is found,
    // choose stays an empty function and the button has no action.
    if (std::optional<NopayQuizCountry> chosen = selectedCountry()) {
      ui::BuildContext* at = &context;
      // The country is copied into the closure, so the answer does not depend on the list this
      // build read it from.
      choose = [at, chosen = *chosen] { closeNopaySheet(*at, chosen); };
    }
    // The list sits in a Flexible, so it gets the height left by the title, the search field and
    // the button, and scrolls within it while those three stay in place.
    return ui::Column::create({
        .key = keyed(NopayQuizCountryBody::kKey),
        .mainAxisSize = ui::MainAxisSize::min,
        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
        .children = {
            ui::Text::create({.data = npBcTr(texts, "q1a_title"), .style = kitText(19, kText, ui::FontWeight::w700)}),
            ui::SizedBox::create({.height = 14}),
            ui::SearchField::create({.key = keyed(NopayQuizCountryBody::kSearchKey),
                                     .controller = _search,
                                     .hintText = npBcTr(texts, "q1a_search"),
                                     .onChanged = [weak = weak_from_this()](const std::string& typed) {
                                       auto self = std::static_pointer_cast<ListState>(weak.lock());
                                       if (self && self->mounted()) self->setState([&] { self->_query = typed; });
                                     }}),
            ui::SizedBox::create({.height = 10}),
            ui::Flexible::create({.child = std::move(list)}),
            ui::SizedBox::create({.height = 14}),
            NopayBigButton::create({.key = keyed(NopayQuizCountryBody::kChooseKey),
                                    .label = npBcTr(texts, "q1a_choose"),
                                    .onTap = std::move(choose)}),
        },
    });
  }

 private:
  ui::WidgetPtr row(const NopayQuizCountry& country) {
    const std::string code = country.code;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // The key carries the country's code, so a row stays tied to its country when the search
    // changes its position in the list.
    return NopayQuizCountryRow::create({.key = keyed(NopayQuizCountryRow::kKeyPrefix + code),
                                        .country = country,
                                        .testExit = nopayTestExitFor(code, widget().props.exits),
                                        .selected = _selected && *_selected == code,
                                        .onTap = [weak, code] {
                                          auto self = std::static_pointer_cast<ListState>(weak.lock());
                                          if (self && self->mounted()) self->setState([&] { self->_selected = code; });
                                        }});
  }

  // The first country of the whole list (not only the shown part) with the selected code.
  std::optional<NopayQuizCountry> selectedCountry() const {
    const std::optional<std::vector<NopayQuizCountry>>& countries = widget().props.countries;
    // While the list is loading there is no chosen country, even if countryWanted has already set
    // a code, so the button waits for the merged list.
    if (!_selected || !countries) return std::nullopt;
    for (const NopayQuizCountry& country : *countries) {
      if (country.code == *_selected) return country;
    }
    return std::nullopt;
  }

  // Held in the state, so the typed text survives the rebuild that each keystroke causes.
  std::shared_ptr<ui::TextEditingController> _search = std::make_shared<ui::TextEditingController>();
  // The text last reported by onChanged, kept as typed; trimming and lower-casing happen in
  // nopayQuizCountriesShown.
  std::string _query;
  // A code rather than a row position, so the selection holds while a search hides or moves its
  // row.
  std::optional<std::string> _selected;
};

}  // namespace

std::shared_ptr<ui::StateBase> NopayQuizCountryBody::createState() const { return std::make_shared<BodyState>(); }

std::shared_ptr<ui::StateBase> NopayQuizCountryList::createState() const { return std::make_shared<ListState>(); }

async::Future<std::optional<NopayQuizCountry>> showNopayQuizCountrySheet(ui::BuildContext& context,
                                                                        std::shared_ptr<NopayEngine> engine,
                                                                        std::vector<NopayQuizExit> exits,
                                                                        std::optional<std::string> countryWanted) {
  // The builder copies its captures into the body instead of moving them, so it can run more than
  // once. The sheet's own scrolling is turned off because the list brings its own scroll view.
  return showNopaySheet<NopayQuizCountry>(
      context,
      [engine = std::move(engine), exits = std::move(exits), countryWanted = std::move(countryWanted)](
          ui::BuildContext&) -> ui::WidgetPtr {
        return NopayQuizCountryBody::create({.engine = engine, .exits = exits, .countryWanted = countryWanted});
      },
      {.scrolls = false, .tall = true});
}

}  // namespace korvel::app
