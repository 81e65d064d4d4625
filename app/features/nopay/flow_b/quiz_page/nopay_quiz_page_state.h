#pragma once

// The quiz page's state: the step on screen, the answers so far, the measure once the pick
// has it, the mode chosen on the result step, and the one submit. Its logic lives in
// nopay_quiz_page.cpp, the question steps in nopay_quiz_questions.cpp, the result step in
// nopay_quiz_result.cpp. Only the page's own files include this.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_b5_plan.h"
#include "app/features/nopay/flow_b/quiz_page/nopay_quiz_page.h"
#include "app/features/nopay/flow_bc/events/nopay_bc_events.h"
#include "app/features/nopay/flow_bc/live/nopay_quiz_country.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app::nopay_quiz_page {

// Steps: 1 purpose, 2 direct sites, 3 networks, 4 home entry, 5 result.
inline constexpr int kPurpose = 1;
inline constexpr int kDirect = 2;
inline constexpr int kNetworks = 3;
inline constexpr int kEntry = 4;
inline constexpr int kResult = 5;

// `child` at most the content column's width, centred at the top.
toolkit::ui::WidgetPtr centredColumn(toolkit::ui::WidgetPtr child);

class QuizPageState final : public toolkit::ui::State<NopayQuizPage> {
 public:
  void initState() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

 private:
  // The start's facts, the defaults while the session has none.
  const NopayQuizStarted& started() const;
  NopayHomeView view() const;
  NopayQuizSession& session() const { return *widget().props.session; }
  const NopayBcEvents& _logger();
  // Mounted and not closed by a submit: later waits end here.
  bool live() const { return mounted() && !_submitted; }

  bool _askEntry() const;
  bool _askDirect() const;
  std::vector<int> _order() const;
  int _next(int step) const;
  std::int64_t _sinceShown() const;

  void _go(int step);
  void _shown(int step);
  // After the answer pause, the step after `step`; a newer answer in the pause wins.
  void advanceFrom(int step);
  void answerPurpose(NopayQuizPurpose purpose);
  void chooseCountry();
  void countryChosen(const NopayQuizCountry& country, const std::vector<NopayQuizExit>& exits);
  void answerDirect(NopayQuizDirect direct);
  void answerNet(NopayQuizNet net);
  void answerEntry(NopayQuizEntry entry);
  void _submit(bool pair, bool skipped = false);
  void _skip();
  void backToQuestions();
  void closeWithPlan();
  // The exits the chooser names: the measured ones when there is a measure.
  std::vector<NopayQuizExit> exits() const;
  // The result step's mode: true for the pair route.
  bool pairSelected(const std::optional<NopayB5Plan>& plan) const;

  toolkit::ui::WidgetPtr questionStep(toolkit::ui::BuildContext& context, const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetList purposeStep(const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetList directStep(const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetList networksStep(const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetList entryStep(const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetPtr resultStep(toolkit::ui::BuildContext& context, const toolkit::l10n::Localizations& texts);

  std::optional<NopayBcEvents> _log;
  int _step = kPurpose;
  NopayQuizAnswers _answers = kNopayInitialQuizAnswers;
  std::optional<NopayQuizMeasure> _measurement;
  std::optional<bool> _pairChoice;
  std::int64_t _shownAtMs = 0;
  bool _submitted = false;
  // Counts answers, so that only the newest one moves on after the pause.
  int _answerSeq = 0;
};

}  // namespace korvel::app::nopay_quiz_page
