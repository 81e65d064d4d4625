#pragma once

// What the shared widgets' tests share: a tester on virtual time with the app's texts from a
// small table, and recorders for the diagnostic events and shown notices the widgets report.

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/notice_impression.h"
#include "lib/json/json.h"
#include "app/widgets/ui_diagnostics.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::widget_testing {

inline std::shared_ptr<const toolkit::l10n::Localizations> texts(
    std::initializer_list<std::pair<const std::string, std::string>> entries, const std::string& language = "en") {
  json::Json object = json::Json::object();
  for (const auto& [key, text] : entries) object[key] = text;
  const toolkit::l10n::Translations table = toolkit::l10n::Translations::parse(object.dump());
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale(language), table,
                                                              toolkit::l10n::Locale("en"), table);
}

// Records every "ui_action" and every shown notice while it lives.
class Reports {
 public:
  Reports() {
    _previousRecorder = UiDiagnostics::setRecorder([this](const UiDiagnosticEvent& e) { events.push_back(e); });
    _previousReporter = NoticeReports::setReporter([this](const NoticeReport& n) { notices.push_back(n); });
  }
  ~Reports() {
    UiDiagnostics::setRecorder(std::move(_previousRecorder));
    NoticeReports::setReporter(std::move(_previousReporter));
  }
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;

  std::vector<UiDiagnosticEvent> events;
  std::vector<NoticeReport> notices;

 private:
  UiDiagnostics::Recorder _previousRecorder;
  NoticeReports::Reporter _previousReporter;
};

// `page` as the home route of a navigator, under the given texts.
inline toolkit::ui::WidgetPtr app(toolkit::ui::WidgetPtr page,
                                  std::shared_ptr<const toolkit::l10n::Localizations> localizations,
                                  toolkit::ui::GlobalKeyRef navigatorKey = nullptr) {
  using namespace toolkit::ui;
  return Localizations::create({
      .localizations = std::move(localizations),
      .child = Navigator::create({.key = navigatorKey,
                                  .routes = {{"/", [page](BuildContext&) { return page; }}}}),
  });
}

}  // namespace korvel::app::widget_testing
