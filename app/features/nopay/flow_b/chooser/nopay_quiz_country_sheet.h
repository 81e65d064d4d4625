#pragma once

// The quiz's country chooser: a tall bottom sheet listing the location catalogue's countries
// together with the countries of the test's own exits (those the test can exit in first),
// searchable by country or city name, each row naming the exit the test would use for it.
// It answers the chosen country, or none when closed without a choice; it records nothing
// (the quiz page records the choice).
//
//   std::optional<NopayQuizCountry> c = co_await showNopayQuizCountrySheet(context, engine, exits, "DE");

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_exit.h"
#include "app/features/nopay/flow_bc/live/nopay_quiz_country.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayQuizCountryBodyProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
  std::vector<NopayQuizExit> exits;
  // The code chosen before; selected at first.
  std::optional<std::string> countryWanted;
};

// The sheet's body: loads the catalogue's countries (in the app's language; "ru" when it
// cannot be read) from the live engine's flow B/C kit after its first frame, and shows them
// merged with the exits' countries. An engine without the kit, or a failed catalogue, leaves
// the exits' countries alone.
class NopayQuizCountryBody final
    : public toolkit::ui::PropsWidget<NopayQuizCountryBody, toolkit::ui::StatefulWidget, NopayQuizCountryBodyProps> {
 public:
  static constexpr const char* kKey = "nopay-quiz-countries";
  static constexpr const char* kSearchKey = "nopay-quiz-country-search";
  static constexpr const char* kChooseKey = "nopay-quiz-country-choose";
  static constexpr const char* kLoadingKey = "nopay-quiz-countries-loading";
  // The language asked for when the app's cannot be read.
  static constexpr const char* kFallbackLanguage = "ru";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

struct NopayQuizCountryListProps {
  toolkit::ui::KeyRef key;
  // The merged list; none while loading.
  std::optional<std::vector<NopayQuizCountry>> countries;
  std::vector<NopayQuizExit> exits;
  std::optional<std::string> countryWanted;
};

// The chooser's content over a loaded (or loading) list: the title, the search field, the
// rows the search shows and the choose button, which closes the sheet with the selected
// country, also when the search hides it, and has no action while nothing listed is
// selected.
class NopayQuizCountryList final
    : public toolkit::ui::PropsWidget<NopayQuizCountryList, toolkit::ui::StatefulWidget, NopayQuizCountryListProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

toolkit::async::Future<std::optional<NopayQuizCountry>> showNopayQuizCountrySheet(
    toolkit::ui::BuildContext& context, std::shared_ptr<NopayEngine> engine, std::vector<NopayQuizExit> exits,
    std::optional<std::string> countryWanted);

}  // namespace korvel::app
