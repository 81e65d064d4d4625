// The quiz page's life: the steps it moves through, the answers and the events they record,
// the one plan it submits, and the page's frame with its top bar and back handling.

#include "app/features/nopay/flow_b/quiz_page/nopay_quiz_page.h"

#include <algorithm>
#include <any>
#include <utility>

#include "app/features/nopay/flow_b/chooser/nopay_quiz_country_sheet.h"
#include "app/features/nopay/flow_b/quiz/nopay_exit_order.h"
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_quiz_icons.h"
#include "app/features/nopay/flow_b/quiz_page/nopay_quiz_page_state.h"
#include "app/features/nopay/flow_bc/kit/np_bc_app_bar.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace nopay_quiz_page {

namespace {

// The result step has no case of its own and takes the default, so a new question step needs a
// case here or it is reported as B5.
const char* screenId(int step) {
  switch (step) {
    case kPurpose: return "B2";
    case kDirect: return "B3";
    case kNetworks: return "B4";
    case kEntry: return "B2e";
    default: return "B5";
  }
}

// Runs `fn` on the state when it is still there.
template <class F>
auto onState(const std::weak_ptr<ui::StateBase>& weak, F fn) {
  return [weak, fn = std::move(fn)](auto&&... args) {
    if (auto self = std::static_pointer_cast<QuizPageState>(weak.lock())) fn(*self, args...);
  };
}

}  // namespace

void QuizPageState::initState() {
  // Takes a measure that is already there, so the first build can use it without waiting for the
  // future.
  _measurement = session().measure;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The measure may come at any time; a result step showing its stand-in then shows the plan.
  session().measureFuture().onComplete([weak](const async::Future<std::optional<NopayQuizMeasure>>& done) {
    auto self = std::static_pointer_cast<QuizPageState>(weak.lock());
    // A failed measure leaves _measurement as it was, and the page goes on without one. The check
    // must come before value() is read.
    if (done.hasError()) {
      done.ignore();
      return;
    }
    const std::optional<NopayQuizMeasure>& measure = done.value();
    // An empty result is dropped as well. A state that is no longer live must not reach setState.
    if (!self || !self->live() || !measure) return;
    self->setState([&] { self->_measurement = *measure; });
  });
  // The first step isn't entered through _go, so its report and the start of its clock are
  // arranged here, once the first frame is drawn.
  ui::WidgetsBinding::of(context()).addPostFrameCallback([weak](ui::MonoTime) {
    if (auto self = std::static_pointer_cast<QuizPageState>(weak.lock())) self->_shown(kPurpose);
  });
}

const NopayQuizStarted& QuizPageState::started() const {
  const std::optional<NopayQuizStarted>& facts = session().started;
  return facts ? *facts : kNopayDefaultQuizStarted;
}

NopayHomeView QuizPageState::view() const {
  const std::shared_ptr<NopayEngine>& engine = widget().props.engine;
  return engine ? engine->view() : NopayHomeView::hidden();
}

// Created on first use and then kept. Without an engine it gets an empty sink, so callers can log
// without checking for one.
const NopayBcEvents& QuizPageState::_logger() {
  if (!_log) _log.emplace(widget().props.engine ? widget().props.engine->sink() : NopayEventSink());
  return *_log;
}

bool QuizPageState::_askEntry() const { return started().entryHome(); }

// An entry at home already sets direct to yes in answerEntry, so asking again would be pointless.
bool QuizPageState::_askDirect() const {
  return !started().directCountry.empty() && _answers.entry != NopayQuizEntry::yes;
}

// Worked out anew on each call, because the answers change it. With an entry at home and a direct
// country set, the order is purpose, entry, direct, networks; answering yes to the entry takes
// direct out.
std::vector<int> QuizPageState::_order() const {
  std::vector<int> order = {kPurpose};
  if (_askEntry()) order.push_back(kEntry);
  if (_askDirect()) order.push_back(kDirect);
  order.push_back(kNetworks);
  return order;
}

// The last question leads to the result, and so does a step that is no longer in the order, which
// keeps the quiz from getting stuck.
int QuizPageState::_next(int step) const {
  const std::vector<int> order = _order();
  const auto at = std::find(order.begin(), order.end(), step);
  if (at == order.end() || std::next(at) == order.end()) return kResult;
  return *std::next(at);
}

std::int64_t QuizPageState::_sinceShown() const { return session().elapsedMs() - _shownAtMs; }

// Reporting waits for the frame after the change, so _shownAtMs starts when the step is on screen
// and the answer times leave out the build.
void QuizPageState::_go(int step) {
  setState([&] { _step = step; });
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetsBinding::of(context()).addPostFrameCallback(
      onState(weak, [step](QuizPageState& self, ui::MonoTime) { self._shown(step); }));
}

void QuizPageState::_shown(int step) {
  // A step left again before its frame was drawn is not reported.
  if (!live() || _step != step) return;
  _shownAtMs = session().elapsedMs();
  if (step == kResult) {
    _logger().screen(screenId(step), {.state = _measurement ? std::nullopt : std::optional<std::string>("measuring")});
    return;
  }
  _logger().screen(screenId(step));
  _logger().quizShown(step);
}

void QuizPageState::advanceFrom(int step) {
  // Two quick answers start two delays, but just the later one still matches _answerSeq, so the
  // page moves once. The step check below stops a delay that ends after the page has moved
  // elsewhere.
  const int seq = ++_answerSeq;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  async::delay(NopayQuizPage::kAnswerPause).onComplete(onState(weak, [step, seq](QuizPageState& self, const async::Future<void>&) {
    if (!self.live() || seq != self._answerSeq || self._step != step) return;
    self._go(self._next(step));
  }));
}

void QuizPageState::answerPurpose(NopayQuizPurpose purpose) {
  if (!live()) return;
  // Nothing is recorded yet: the country counts as an answer once the sheet returns one, in
  // countryChosen.
  if (purpose == NopayQuizPurpose::country) {
    chooseCountry();
    return;
  }
  // A new purpose starts the answers over, keeping only the direct and network answers.
  NopayQuizAnswers answers = kNopayInitialQuizAnswers;
  answers.purpose = purpose;
  answers.direct = _answers.direct;
  answers.net = _answers.net;
  _answers = answers;
  _logger().quizAnswered(kPurpose, _answers.purposeWire(), _sinceShown());
  setState();
  advanceFrom(kPurpose);
}

std::vector<NopayQuizExit> QuizPageState::exits() const { return _measurement ? _measurement->exits : started().exits; }

void QuizPageState::chooseCountry() {
  _logger().screen("B2a");
  // The list is kept for the callback, so the test exit is looked up among the exits the sheet was
  // given even if a measure arrives while it is open.
  const std::vector<NopayQuizExit> offered = exits();
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  showNopayQuizCountrySheet(context(), widget().props.engine, offered, _answers.countryWanted)
      .onComplete(onState(weak, [offered](QuizPageState& self,
                                          const async::Future<std::optional<NopayQuizCountry>>& done) {
        if (done.hasError()) {
          done.ignore();
          return;
        }
        // No value means no country was chosen; the earlier answers stay and the page doesn't
        // advance.
        if (!self.live() || !done.value()) return;
        self.countryChosen(*done.value(), offered);
      }));
}

void QuizPageState::countryChosen(const NopayQuizCountry& country, const std::vector<NopayQuizExit>& offered) {
  std::optional<std::string> testExit;
  if (std::optional<NopayQuizExit> exit = nopayTestExitFor(country.code, offered)) testExit = exit->country;
  _logger().countryChosen(country.code, testExit);
  // Unlike a plain purpose, a country keeps the entry, direct and network answers given before.
  // The update comes before the event, because purposeWire reads the new code.
  _answers = _answers.copyWith(
      {.purpose = NopayQuizPurpose::country, .countryWanted = country.code, .countryWantedName = country.name});
  _logger().quizAnswered(kPurpose, _answers.purposeWire(), _sinceShown());
  setState();
  advanceFrom(kPurpose);
}

void QuizPageState::answerDirect(NopayQuizDirect direct) {
  if (!live()) return;
  _answers = _answers.copyWith({.direct = direct});
  _logger().quizAnswered(kDirect, std::string(wireName(direct)), _sinceShown());
  // Sent next to the general answer event; anything other than yes, a skipped question included,
  // is reported as false.
  _logger().ruDirectInQuiz(started().directCountry, direct == NopayQuizDirect::yes);
  setState();
  advanceFrom(kDirect);
}

void QuizPageState::answerNet(NopayQuizNet net) {
  if (!live()) return;
  _answers = _answers.copyWith({.net = net});
  _logger().quizAnswered(kNetworks, std::string(wireName(net)), _sinceShown());
  setState();
  advanceFrom(kNetworks);
}

void QuizPageState::answerEntry(NopayQuizEntry entry) {
  if (!live()) return;
  const bool yes = entry == NopayQuizEntry::yes;
  NopayQuizAnswers::Changes changes{.entry = entry};
  // An entry at home routes the direct country's sites past the tunnel as well.
  if (yes && !started().directCountry.empty()) changes.direct = NopayQuizDirect::yes;
  _answers = _answers.copyWith(changes);
  // pairSelected reads _pairChoice before the entry answer, so a choice left from an earlier visit
  // to the result would override the new answer.
  _pairChoice.reset();
  _logger().quizAnswered(kEntry, std::string(wireName(entry)), _sinceShown());
  _logger().entryInQuiz(started().entryCountry, started().entryHome(), yes);
  setState();
  advanceFrom(kEntry);
}

// The user's own choice comes first, then a yes to the entry question, then pairOnly. When no pair
// can be built the answer is false if there is an exit, and true only when there is nothing else,
// the same fallback _submit applies.
bool QuizPageState::pairSelected(const std::optional<NopayB5Plan>& plan) const {
  if (!plan) return false;
  if (plan->pairOk) {
    if (_pairChoice) return *_pairChoice;
    if (_answers.entry == NopayQuizEntry::yes) return true;
    return plan->pairOnly;
  }
  return !plan->exit;
}

void QuizPageState::_submit(bool pair, bool skipped) {
  // The session gets one plan from this page: a second tap or a back press while it closes ends
  // here.
  if (_submitted) return;
  _submitted = true;
  NopayQuizSession& s = session();
  s.answers = _answers;
  // With no measure there are no exits to plan from, so even an unskipped submit takes the skip
  // plan.
  if (skipped || !_measurement) {
    s.submit(nopaySkipPlan(_answers, _measurement));
  } else {
    const NopayB5Plan plan = nopayPlanB5(_answers, *_measurement);
    // pickPlan takes the flag as given, so it is settled here. Asking for a pair while pairOk is
    // false gives the single exit if there is one; with no exit it is a pair whatever was asked.
    const bool finalPair = (pair && plan.pairOk) || !plan.exit;
    _logger().planChosen(finalPair, finalPair == plan.pairOnly);
    s.submit(plan.pickPlan(_answers, finalPair));
  }
  closeWithPlan();
}

void QuizPageState::_skip() {
  if (_submitted) return;
  // Logged before the answers change and after the _submitted check, so a late back press adds no
  // second event.
  _logger().quizSkipped(_step);
  _answers = nopaySkippedAnswers(_answers, _step, _askEntry());
  _submit(false, /*skipped=*/true);
}

void QuizPageState::backToQuestions() {
  if (!live()) return;
  // The last question in the order is the networks step, so going back from the result lands there
  // and the answers stay as given.
  _go(_order().back());
}

void QuizPageState::closeWithPlan() {
  if (!mounted()) return;
  ui::ModalRoute* route = ui::ModalRoute::of(context());
  ui::NavigatorState* navigator = ui::Navigator::maybeOf(context());
  // A route that is no longer active has been closed by other means, and popping then would take
  // away some other page.
  if (route == nullptr || navigator == nullptr || !route->isActive()) return;
  // Whatever lies over the page goes with it.
  if (!route->isCurrent()) navigator->popUntil([route](const ui::Route& r) { return &r == route; });
  navigator->pop(std::any(true));
}

ui::WidgetPtr QuizPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool result = _step == kResult;
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The bar's button does the same as the back gesture below: it returns to the questions from the
  // result and skips the quiz from a question. Change both together.
  const std::function<void()> lead = result ? std::function<void()>(onState(weak, [](QuizPageState& s) { s.backToQuestions(); }))
                                            : std::function<void()>(onState(weak, [](QuizPageState& s) { s._skip(); }));
  ui::WidgetPtr bar = npBcAppBar(
      result ? (rtl ? NopayQuizIcons::arrowForward : NopayQuizIcons::arrowBack) : NopayQuizIcons::close, lead,
      npBcTr(texts, "quiz_header"),
      {.leadingKey = ui::ValueKey<std::string>::make(NopayQuizPage::kCloseKey),
       .leadingTooltip = result ? std::nullopt : std::optional<std::string>(npBcTr(texts, "quiz_skip_auto"))});
  ui::WidgetPtr body = result ? resultStep(context, texts) : questionStep(context, texts);
  // canPop is false so that going back can't close the page without a plan; the callback turns it
  // into a step back or a skip. When didPop is true the page is already closing and must not be
  // skipped again.
  return ui::PopScope::create(
      {.canPop = false,
       .onPopInvoked = onState(weak, [](QuizPageState& s, bool didPop) {
         if (didPop || !s.live()) return;
         if (s._step == kResult) {
           s.backToQuestions();
         } else {
           s._skip();
         }
       }),
       .child = PrimaryBackground::create(
           {.type = BgType::simple,
            .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                         .children = {bar, ui::Expanded::create({.child = body})}})})});
}

}  // namespace nopay_quiz_page

std::shared_ptr<ui::StateBase> NopayQuizPage::createState() const {
  return std::make_shared<nopay_quiz_page::QuizPageState>();
}

// The future gives true when the page closed itself with a plan. A close without a result, or with
// one that isn't a bool, gives false.
NopayQuizPageOpened showNopayQuizPage(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine,
                                      std::shared_ptr<NopayQuizSession> session) {
  std::shared_ptr<ui::PageRoute> route = MyNavigator::rightRoute(
      NopayQuizPage::kRouteName, NopayQuizPage::create({.engine = std::move(engine), .session = std::move(session)}));
  ui::NavigatorState& navigator = ui::Navigator::of(context);
  async::Future<bool> submitted = navigator.push(route).then([](const std::any& result) {
    const std::optional<bool> planned = ui::routeResultAs<bool>(result);
    return planned.value_or(false);
  });
  // Weak pointers keep remove from holding the page or the navigator alive. Calling it late or
  // twice does nothing, since it checks that the route is still active.
  std::weak_ptr<ui::Route> weakRoute = route;
  std::weak_ptr<ui::StateBase> weakNavigator = navigator.weak_from_this();
  return {.submitted = std::move(submitted), .remove = [weakRoute, weakNavigator] {
            auto open = weakRoute.lock();
            auto nav = std::static_pointer_cast<ui::NavigatorState>(weakNavigator.lock());
            if (open && nav && nav->mounted() && open->isActive()) nav->removeRoute(open);
          }};
}

}  // namespace korvel::app
