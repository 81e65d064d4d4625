/*
 * Checks which file is picked for a locale, how a failed load is classified, and how loading
 * behaves with and without a worker pool. loadNow() returns or throws in place, while load() puts
 * the outcome, failure included, into a future. Tests write their files into the fixture's
 * temporary folder before loading from it.
 */
#include "platform/toolkit/l10n/translation_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/toolkit/async/worker_pool.h"
#include "platform/toolkit/l10n/tests/l10n_loop_fixture.h"
#include "platform/toolkit/l10n/translation_load_exception.h"

namespace korvel::toolkit::l10n {
namespace {

using Kind = TranslationLoadException::Kind;

class TranslationLoaderTest : public testing::L10nLoopTest {
 protected:
  // Gives the kind of the failure and keeps its message for the caller. A load that succeeds is
  // itself recorded as a test failure, and the kind returned then only completes the function.
  Kind failureKind(const Locale& locale) {
    try {
      AssetTranslationLoader(folder.path()).loadNow(locale);
    } catch (const TranslationLoadException& e) {
      lastMessage = e.message();
      return e.kind();
    }
    ADD_FAILURE() << "loaded " << locale.toLanguageTag();
    return Kind::unreadable;
  }
  std::string lastMessage;
};

TEST_F(TranslationLoaderTest, PrefersTheFullTagsFileThenTheLanguagesFile) {
  folder.write("pt", R"({"which": "pt"})");
  folder.write("pt-BR", R"({"which": "pt-BR"})");
  const AssetTranslationLoader loader(folder.path());
  EXPECT_EQ(*loader.loadNow(Locale("pt", "", "BR")).find("which"), "pt-BR");
  // There is no pt-PT file, so the plain language's file serves; the file of another country is
  // not used.
  EXPECT_EQ(*loader.loadNow(Locale("pt", "", "PT")).find("which"), "pt");
  EXPECT_EQ(*loader.loadNow(Locale("pt")).find("which"), "pt");
}

TEST_F(TranslationLoaderTest, NamesWhatIsWrongWithTheFile) {
  EXPECT_EQ(failureKind(Locale("ar")), Kind::missingFile);
  folder.write("ar", "{oops");
  EXPECT_EQ(failureKind(Locale("ar")), Kind::notJson);
  EXPECT_NE(lastMessage.find("ar.json"), std::string::npos) << lastMessage;
  folder.write("ar", "[]");
  EXPECT_EQ(failureKind(Locale("ar")), Kind::notObject);
  // A folder where the file should be is no file.
  std::filesystem::create_directory(folder.path() / "ur.json");
  EXPECT_EQ(failureKind(Locale("ur")), Kind::missingFile);
}

TEST_F(TranslationLoaderTest, LoadWithoutAPoolCompletesAtOnce) {
  folder.write("en", R"({"k": "v"})");
  AssetTranslationLoader loader(folder.path());
  const auto loaded = loader.load(Locale("en"));
  ASSERT_TRUE(loaded.isReady());
  EXPECT_EQ(*loaded.value().find("k"), "v");
  // ru has no file in this test. The failure waits in the future and is thrown by value(), not by
  // load().
  const auto missing = loader.load(Locale("ru"));
  ASSERT_TRUE(missing.isReady());
  EXPECT_THROW(missing.value(), TranslationLoadException);
}

TEST_F(TranslationLoaderTest, LoadOnAPoolCompletesOnTheExecutor) {
  folder.write("ru", R"({"k": "в"})");
  // Declared before the loader that is given its address, so the pool outlives it.
  async::WorkerPool pool(1);
  AssetTranslationLoader loader(folder.path(), &pool);
  const auto loaded = loader.load(Locale("ru"));
  const auto broken = loader.load(Locale("de"));
  // The read runs on another thread, so the executor can be idle before a result is handed over.
  // The test therefore pumps until both futures are ready, with ten seconds as the limit.
  ASSERT_TRUE(executor.pumpUntil([&] { return loaded.isReady() && broken.isReady(); }, std::chrono::seconds(10)));
  EXPECT_EQ(*loaded.value().find("k"), "в");
  EXPECT_THROW(broken.value(), TranslationLoadException);
}

}  // namespace
}  // namespace korvel::toolkit::l10n
