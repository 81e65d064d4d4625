#pragma once

// NopayBcEvents: the analytics events of flows B and C (screens shown, quiz answers, the plan
// chosen, the gate and the end), written to the test drive's event sink, the same one the
// engine's UI events go to. Recording never fails its caller: a missing or failing sink is
// ignored.
//
//   NopayBcEvents events(sink);
//   events.screen("B7", {.state = "pair"});       // "nopay_screen_shown" {screen: "B7", state: "pair"}
//   events.quizAnswered(2, "Somewhere far", 1450); // "nopay_quiz_answered" {q: 2, answer, ms: 1450}

#include <cstdint>
#include <optional>
#include <string>

#include "app/features/nopay/engine/sink/nopay_event_sink.h"

namespace korvel::app {

struct NopayScreenShownExtras {
  std::optional<std::string> state;
  std::optional<bool> compact;
  std::optional<std::string> variant;
};

class NopayBcEvents {
 public:
  // Quiz answers are cut to this many characters (code points).
  static constexpr std::size_t kAnswerChars = 24;

  explicit NopayBcEvents(NopayEventSink sink) : _sink(std::move(sink)) {}

  void screen(std::string screenId, NopayScreenShownExtras extras = {}) const;
  void planChosen(bool pair, bool recommended) const;
  void quizShown(int question) const;
  void quizAnswered(int question, std::string answer, std::int64_t ms) const;
  void entryInQuiz(std::string entryCountry, bool home, bool on) const;
  void ruDirectInQuiz(std::string directCountry, bool on) const;
  void countryChosen(std::string country, std::optional<std::string> testExitCountry) const;
  void quizSkipped(int question) const;
  void endShown(std::string reason, bool unseen) const;
  void endAction(std::string action) const;
  void registerGate() const;
  void gateShown() const;
  void gateAction(std::string action) const;
  void authAttempt(std::string method) const;
  void stage2Snackbar() const;

 private:
  void log(const char* name, json::Json props) const;

  NopayEventSink _sink;
};

}  // namespace korvel::app
