#include "platform/toolkit/l10n/translation_loader.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/toolkit/async/worker_pool.h"
#include "platform/toolkit/l10n/translation_load_exception.h"

namespace korvel::toolkit::l10n {

namespace {

using Kind = TranslationLoadException::Kind;

std::string readFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) throw TranslationLoadException(Kind::unreadable, "cannot read " + path.string() + ": " + error.message());
  if (size > AssetTranslationLoader::kMaxFileBytes) {
    throw TranslationLoadException(Kind::tooLarge, path.string() + " has " + std::to_string(size) + " bytes");
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !in.is_open()) throw TranslationLoadException(Kind::unreadable, "cannot read " + path.string());
  return text;
}

}  // namespace

AssetTranslationLoader::AssetTranslationLoader(std::filesystem::path folder, async::WorkerPool* pool)
    : _folder(std::move(folder)), _pool(pool) {}

Translations AssetTranslationLoader::read(const std::filesystem::path& folder, const Locale& locale) {
  std::vector<std::string> names{locale.toLanguageTag()};
  if (locale.language() != names.front()) names.push_back(locale.language());
  for (const std::string& name : names) {
    const std::filesystem::path path = folder / (name + ".json");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    try {
      return Translations::parse(readFile(path));
    } catch (const TranslationLoadException& e) {
      if (e.kind() == Kind::notJson || e.kind() == Kind::notObject) {
        throw TranslationLoadException(e.kind(), path.string() + ": " + e.message());
      }
      throw;
    }
  }
  throw TranslationLoadException(Kind::missingFile,
                                 "no translation file for " + locale.toLanguageTag() + " in " + folder.string());
}

Translations AssetTranslationLoader::loadNow(const Locale& locale) const { return read(_folder, locale); }

async::Future<Translations> AssetTranslationLoader::load(const Locale& locale) {
  if (_pool != nullptr) {
    return _pool->run([folder = _folder, locale] { return read(folder, locale); });
  }
  async::Completer<Translations> done;
  try {
    done.complete(read(_folder, locale));
  } catch (...) {
    done.completeError(std::current_exception());
  }
  return done.future();
}

}  // namespace korvel::toolkit::l10n
