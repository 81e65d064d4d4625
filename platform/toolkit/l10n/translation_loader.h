#pragma once

#include <cstddef>
#include <filesystem>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::toolkit::async {
class WorkerPool;
}

namespace korvel::toolkit::l10n {

// Where a language's texts come from. The future fails with TranslationLoadException
// when the language has no usable file.
class TranslationLoader {
 public:
  virtual ~TranslationLoader() = default;
  virtual async::Future<Translations> load(const Locale& locale) = 0;
};

// One JSON file per language in an asset folder: "<folder>/<tag>.json" for the locale's
// full tag ("pt-BR.json"), else "<folder>/<language>.json" ("pt.json").
class AssetTranslationLoader final : public TranslationLoader {
 public:
  // With a pool, files are read and parsed on its workers and the future completes on
  // the calling executor; without one, the work happens inside load() and the future is
  // already complete. The pool must outlive the loader's pending loads.
  explicit AssetTranslationLoader(std::filesystem::path folder, async::WorkerPool* pool = nullptr);

  // Caller's executor must be current (the future's home).
  async::Future<Translations> load(const Locale& locale) override;

  // The same work, synchronously; throws TranslationLoadException.
  Translations loadNow(const Locale& locale) const;

  // No translation file of ours comes near this; a bigger one is refused unread.
  static constexpr std::size_t kMaxFileBytes = 8 * 1024 * 1024;

  const std::filesystem::path& folder() const { return _folder; }

 private:
  static Translations read(const std::filesystem::path& folder, const Locale& locale);

  std::filesystem::path _folder;
  async::WorkerPool* _pool;
};

}  // namespace korvel::toolkit::l10n
