/*
 * Turns flow B/C screen moments into named analytics records. Every recorder builds a JSON object,
 * fills its properties in a fixed order and ends in log(), the one place that touches the sink.
 * The object holds no state besides that sink, so the recorders can be called in any order.
 * Optional properties and country codes of the wrong length are left out rather than sent as null
 * or empty.
 */
#include "app/features/nopay/flow_bc/events/nopay_bc_events.h"

#include <utility>

#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

// Country codes go out only in their two-letter form; anything else is left out.
bool twoLetters(const std::string& code) { return code.size() == 2; }

}  // namespace

// The recorders hand over finished properties, so a missing or throwing sink is dealt with here
// once and none of them needs its own guard.
void NopayBcEvents::log(const char* name, json::Json props) const {
  // An empty sink returns before the call, so a page built without recording runs the same code.
  if (!_sink) return;
  try {
    // The sink runs inside the call, on the caller's thread; whatever it throws ends at the catch
    // below.
    _sink(name, std::move(props));
  } catch (...) {
    // An event that cannot be recorded is dropped; the screen goes on.
  }
}

void NopayBcEvents::screen(std::string screenId, NopayScreenShownExtras extras) const {
  json::Json p = json::Json::object();
  p["screen"] = std::move(screenId);
  // Tests on the optional, not on its value: compact set to false is still written, while an unset
  // compact leaves no key.
  if (extras.state) p["state"] = std::move(*extras.state);
  if (extras.compact) p["compact"] = *extras.compact;
  if (extras.variant) p["variant"] = std::move(*extras.variant);
  log("nopay_screen_shown", std::move(p));
}

void NopayBcEvents::planChosen(bool pair, bool recommended) const {
  json::Json p = json::Json::object();
  p["mode"] = pair ? "pair" : "single";
  p["recommended"] = recommended;
  log("nopay_plan_chosen", std::move(p));
}

void NopayBcEvents::quizShown(int question) const {
  json::Json p = json::Json::object();
  p["q"] = question;
  log("nopay_quiz_shown", std::move(p));
}

// validUtf8 runs before the cut, so the code points are counted on well-formed text. With a limit
// of 24, the 26 letters a to z end at x, and 26 two-byte letters become 24 letters in 48 bytes.
void NopayBcEvents::quizAnswered(int question, std::string answer, std::int64_t ms) const {
  json::Json p = json::Json::object();
  p["q"] = question;
  // Cut on a character boundary, so the property stays valid UTF-8.
  p["answer"] = std::string(text::firstCodePoints(text::validUtf8(answer), kAnswerChars));
  p["ms"] = ms;
  log("nopay_quiz_answered", std::move(p));
}

void NopayBcEvents::entryInQuiz(std::string entryCountry, bool home, bool on) const {
  json::Json p = json::Json::object();
  p["on"] = on;
  // Fixed at true here; this recorder has no parameter for a failed toggle.
  p["ok"] = true;
  // "ru" is written as entry_country; "rus" or an empty code drops the key and the rest of the
  // event still goes out.
  if (twoLetters(entryCountry)) p["entry_country"] = std::move(entryCountry);
  p["home"] = home;
  p["place"] = "quiz";
  log("nopay_pair_toggled", std::move(p));
}

void NopayBcEvents::ruDirectInQuiz(std::string directCountry, bool on) const {
  json::Json p = json::Json::object();
  p["on"] = on;
  if (twoLetters(directCountry)) p["direct_country"] = std::move(directCountry);
  p["place"] = "quiz";
  log("nopay_ru_direct_toggled", std::move(p));
}

void NopayBcEvents::countryChosen(std::string country, std::optional<std::string> testExitCountry) const {
  json::Json p = json::Json::object();
  if (twoLetters(country)) p["country"] = std::move(country);
  // Presence is tested before the length, since reading an empty optional is undefined. The two
  // countries are judged apart, so a bad one does not remove the other.
  if (testExitCountry && twoLetters(*testExitCountry)) p["test_exit"] = std::move(*testExitCountry);
  p["place"] = "quiz";
  log("nopay_order_country_chosen", std::move(p));
}

void NopayBcEvents::quizSkipped(int question) const {
  json::Json p = json::Json::object();
  p["at_q"] = question;
  log("nopay_quiz_skipped", std::move(p));
}

void NopayBcEvents::endShown(std::string reason, bool unseen) const {
  json::Json p = json::Json::object();
  p["reason"] = std::move(reason);
  p["unseen"] = unseen;
  log("nopay_end_shown", std::move(p));
}

void NopayBcEvents::endAction(std::string action) const {
  json::Json p = json::Json::object();
  p["action"] = std::move(action);
  log("nopay_end_action", std::move(p));
}

void NopayBcEvents::registerGate() const {
  json::Json p = json::Json::object();
  p["reason"] = "gate";
  log("nopay_register_shown", std::move(p));
}

// Sends an empty object rather than null, so the sink gets an object from every recorder.
void NopayBcEvents::gateShown() const { log("nopay_gate_shown", json::Json::object()); }

void NopayBcEvents::gateAction(std::string action) const {
  json::Json p = json::Json::object();
  p["action"] = std::move(action);
  log("nopay_gate_action", std::move(p));
}

void NopayBcEvents::authAttempt(std::string method) const {
  json::Json p = json::Json::object();
  p["method"] = std::move(method);
  log("nopay_auth_attempt", std::move(p));
}

void NopayBcEvents::stage2Snackbar() const {
  json::Json p = json::Json::object();
  p["kind"] = "stage2";
  log("nopay_snackbar_shown", std::move(p));
}

}  // namespace korvel::app
