#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel::toolkit::l10n {

// The preference under which the app keeps the user's language choice.
inline constexpr std::string_view kLocalePreferenceKey = "locale";

// Where the user's language choice is kept between runs, as a locale text ("pt_BR", "ar");
// the app backs it with its preferences under kLocalePreferenceKey.
class LocaleStore {
 public:
  virtual ~LocaleStore() = default;
  // The remembered choice, or null when the user never chose.
  virtual std::optional<std::string> read() = 0;
  virtual void write(const std::string& locale) = 0;
};

// A store in memory: tests, and a process without preferences.
class MemoryLocaleStore final : public LocaleStore {
 public:
  explicit MemoryLocaleStore(std::optional<std::string> value = std::nullopt) : _value(std::move(value)) {}
  std::optional<std::string> read() override { return _value; }
  void write(const std::string& locale) override { _value = locale; }
  const std::optional<std::string>& value() const { return _value; }

 private:
  std::optional<std::string> _value;
};

}  // namespace korvel::toolkit::l10n
