// What the connection telemetry reads of the tunnel engine's diagnostic journal: excerpts of
// recent harmless lines, the stop reason, the cause of the last carrier drop, and whether the
// engine closed the tunnel itself so that the app starts it again. Journal lines never leave
// whole: a line that looks secret is never part of any of them.

#include <regex>
#include <string_view>

#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/events/connection_events_send.h"
#include "app/services/quality/diagnostics/diagnostic_redaction.h"
#include "app/services/quality/events/engine_journal_time.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using namespace connection_events_detail;

namespace {

constexpr std::string_view kRestartLine = "carrier retry closed: profile exchange kept failing temporarily";
constexpr std::string_view kReadyLine = "carrier ready";
constexpr std::string_view kCarrierDown = "carrier down, cause ";
constexpr std::size_t kLineChars = 400;
constexpr std::size_t kFallbackLines = 30;
constexpr std::size_t kReasonChars = 160;
// Passed to journalExcerpt as its character budget. Lines are at most 400 characters plus a
// separator, so at least 2614 of them fit and the budget does not hide a recent cause in practice.
constexpr std::size_t kCauseBudget = 1048576;
// Stamps have whole seconds: a line written at 10:00:05.900 is stamped 10:00:05 and would fall
// before a start of 10:00:05.500 without this slack.
constexpr time::Duration kStampSlack = std::chrono::seconds(2);
constexpr time::Duration kRestartWindow = std::chrono::seconds(300);

// Words that mark a line as carrying a credential, a cookie, an address with a scheme or
// key material.
const std::regex& secretWords() {
  // Compiled once, on first use, because it runs over every journal line. Case is ignored, and
  // "key" counts only as a word of its own followed by "=" or ":", so "Key: x" matches and
  // "monkey: x" does not.
  static const std::regex pattern(
      R"(private|secret|passw|token|bearer|cookie|authoriz|seed|://|-----begin|\bkey\s*[=:])",
      std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
  return pattern;
}

// A line is given up as a whole, not masked, when it has one of the words above or a long run of
// characters that isKeyLikeText takes for a key.
bool looksSecret(const std::string& line) {
  if (std::regex_search(line, secretWords())) return true;
  const std::regex& longRun = diagnosticLongRunPattern();
  for (auto run = std::sregex_iterator(line.begin(), line.end(), longRun); run != std::sregex_iterator(); ++run) {
    if (isKeyLikeText(run->str())) return true;
  }
  return false;
}

// "MM-DD HH:MM:SS " in front of a line.
const std::regex& stampPattern() {
  static const std::regex stamp(R"(^\d\d-\d\d \d\d:\d\d:\d\d )", std::regex::ECMAScript | std::regex::optimize);
  return stamp;
}

// Gives 15 for a stamped line and 0 otherwise, so callers can cut at the result without asking
// whether there was a stamp.
std::size_t stampLength(const std::string& line) {
  std::smatch match;
  if (!std::regex_search(line, match, stampPattern())) return 0;
  return static_cast<std::size_t>(match.length(0));
}

std::string withoutStamp(const std::string& line) { return std::string(text::trim(line.substr(stampLength(line)))); }

// The line redacted past its stamp (the stamp's digits are no address or key).
std::string scrubbed(const std::string& line) {
  const std::size_t stamp = stampLength(line);
  return line.substr(0, stamp) + scrubDiagnosticText(std::string_view(line).substr(stamp));
}

std::string cut(std::string_view textIn, std::size_t n) {
  // Invalid bytes are replaced or removed before counting, and the cut goes by code points, so a
  // character of several bytes is not split.
  const std::string valid = text::validUtf8(text::trim(textIn));
  return std::string(text::firstCodePoints(valid, n));
}

async::Task<bool> restartRequestedTask() {
  bool requested = false;
  try {
    const async::Future<std::vector<std::string>> reading = journal();
    const std::vector<std::string> lines = co_await reading;
    const std::string excerpt = ConnectionEvents::journalExcerpt(lines, now() - kRestartWindow);
    const std::size_t closed = excerpt.rfind(kRestartLine);
    if (closed != std::string::npos) {
      const std::size_t ready = excerpt.rfind(kReadyLine);
      // Only the order of the two newest marks counts: a restart line with a later "carrier ready"
      // has been dealt with, while "ready, closed" means the restart is still due. A ready line
      // that has left the 300 s window counts as absent.
      requested = ready == std::string::npos || ready < closed;
    }
  } catch (...) {
    requested = false;
  }
  co_return requested;
}

}  // namespace

// A stamp has neither year nor zone, so the helper gets a reference time and an offset source: the
// one set in sources(), else that of the process.
std::optional<time::WallTime> ConnectionEvents::_lineTime(std::string_view line, time::WallTime at) {
  return engineJournalLineTime(line, at, sources().utcOffset ? sources().utcOffset : time::processUtcOffset);
}

// Works in three steps: filter and redact the lines, choose the time window, then take as many of
// the newest as fit maxChars. The result keeps the journal's order, oldest first.
std::string ConnectionEvents::journalExcerpt(const std::vector<std::string>& lines,
                                             std::optional<time::WallTime> since, std::size_t maxChars) {
  std::vector<std::string> kept;
  kept.reserve(lines.size());
  for (const std::string& raw : lines) {
    std::string line = text::validUtf8(text::trim(raw));
    if (line.empty() || looksSecret(line)) continue;
    // Redaction comes before the cut to 400 characters; the other way round, a cut through an
    // address or key could leave a piece that redaction no longer recognises.
    line = scrubbed(line);
    if (text::codePointCount(line) > kLineChars) line = std::string(text::firstCodePoints(line, kLineChars));
    kept.push_back(std::move(line));
  }

  std::vector<const std::string*> window;
  const time::WallTime current = now();
  bool stamped = false;
  if (since) {
    for (const std::string& line : kept) {
      if (_lineTime(line, current)) {
        stamped = true;
        break;
      }
    }
  }
  // Without a start time, or when no kept line has a readable stamp, a time filter would have
  // nothing to go by, so the last 30 kept lines are used.
  if (!stamped) {
    const std::size_t first = kept.size() > kFallbackLines ? kept.size() - kFallbackLines : 0;
    for (std::size_t i = first; i < kept.size(); ++i) window.push_back(&kept[i]);
  } else {
    for (const std::string& line : kept) {
      const std::optional<time::WallTime> at = _lineTime(line, current);
      // Once one stamp is readable, lines without a readable stamp are left out, since their time
      // is unknown.
      if (at && *at >= *since - kStampSlack) window.push_back(&line);
    }
  }

  // From the newest line back, while the lines and their separators fit the budget.
  std::size_t total = 0;
  std::size_t taken = 0;
  // Stops at the first line that doesn't fit instead of skipping it, so the excerpt has no gaps.
  // With lines of 5, 4 and 3 characters and a budget of 8, the last two are taken: 3, then 4 plus
  // 1 for the separator.
  for (auto line = window.rbegin(); line != window.rend(); ++line) {
    const std::size_t length = text::codePointCount(**line) + (taken > 0 ? 1 : 0);
    if (total + length > maxChars) break;
    total += length;
    ++taken;
  }
  std::string excerpt;
  for (std::size_t i = window.size() - taken; i < window.size(); ++i) {
    if (!excerpt.empty()) excerpt += '\n';
    excerpt += *window[i];
  }
  return excerpt;
}

// Walks from the newest line back and returns at the first match of either kind, so a recent
// "carrier down" wins over an older "stopping: ".
std::optional<std::string> ConnectionEvents::stopReason(const std::vector<std::string>& lines) {
  for (auto raw = lines.rbegin(); raw != lines.rend(); ++raw) {
    if (looksSecret(*raw)) continue;
    const std::string line = scrubDiagnosticText(withoutStamp(text::validUtf8(*raw)));
    const std::size_t stopping = line.find("stopping: ");
    if (stopping != std::string::npos) {
      std::string reason = line.substr(stopping + std::string_view("stopping: ").size());
      // Drops the memory figures after the reason: "stopping: idle, memory 40" gives "idle".
      const std::size_t memory = reason.find(", memory ");
      if (memory != std::string::npos) reason.resize(memory);
      return cut(reason, kReasonChars);
    }
    if (line.find("revoked") != std::string::npos || line.find("carrier down") != std::string::npos) {
      return cut(line, kReasonChars);
    }
  }
  return std::nullopt;
}

std::optional<std::string> ConnectionEvents::carrierCause(const std::vector<std::string>& lines,
                                                          std::optional<time::WallTime> since) {
  const std::string excerpt = journalExcerpt(lines, since, kCauseBudget);
  if (excerpt.empty()) return std::nullopt;
  std::size_t end = excerpt.size();
  // Reads the excerpt backwards, line by line: "a\nb" gives "b", then "a". A start of npos marks
  // the oldest line, after which the loop ends.
  while (true) {
    const std::size_t start = end == 0 ? std::string::npos : excerpt.rfind('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    const std::string_view line(excerpt.data() + from, end - from);
    const std::size_t at = line.find(kCarrierDown);
    if (at != std::string_view::npos) {
      std::string_view cause = line.substr(at + kCarrierDown.size());
      // Keeps the latest cause only: "carrier down, cause eof, first cause reset" gives "eof".
      const std::size_t first = cause.find(", first cause");
      if (first != std::string_view::npos) cause = cause.substr(0, first);
      return std::string(cause);
    }
    if (start == std::string::npos) break;
    end = start;
  }
  return std::nullopt;
}

// Same decision as draxoRestartRequested, but on lines the caller already has and without a time
// window. The raw lines are searched unfiltered, since only a yes or no leaves this method.
bool ConnectionEvents::draxoRestartRequestedIn(const std::vector<std::string>& lines) {
  // Newest line last: walk back to the last start of a carrier.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->find(kRestartLine) != std::string::npos) return true;
    if (line->find(kReadyLine) != std::string::npos) return false;
  }
  return false;
}

async::Future<bool> ConnectionEvents::draxoRestartRequested() {
  try {
    return restartRequestedTask().future();
  } catch (...) {
    return async::makeReadyFuture(false);
  }
}

}  // namespace korvel::app
