/*
 * Checks the wording of the blocked-site notice in twelve languages, and the step that puts a host
 * and a rule into it. The text tests ask for a language by its code and look at three results: the
 * rule body, the body for a company rule, and the history page's texts. One test walks the whole
 * language list for completeness and distinctness, and two others pin exact strings and the way a
 * code is cut down to its language. The last test works on plain strings without the language
 * table.
 */
#include "app/services/notifications/blocked/notices/blocked_os_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace korvel::app {
namespace {

const char* const kLanguages[] = {"ar", "de", "en", "es", "fr", "id", "it", "pt", "ru", "tr", "ur", "zh"};

TEST(BlockedOsTextTest, EveryLanguageHasItsOwnCompleteTexts) {
  // One set per kind of text. A set keeps equal strings once, so two languages sharing a text
  // leave it a member short.
  std::set<std::string> titles, bodies, companyBodies, actions, waiting, unavailable, explanations;
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    const BlockedOsText text = BlockedOsText::forLanguage(language);
    const BlockedOsText company = BlockedOsText::forSource(language, true);
    const BlockedOsText::History history = BlockedOsText::historyForLanguage(language);
    EXPECT_FALSE(text.title.empty());
    EXPECT_FALSE(text.actionTitle.empty());
    // Both bodies put the host on a line of its own; the rule body names the rule.
    EXPECT_TRUE(text.body.starts_with("{site}\n")) << text.body;
    EXPECT_TRUE(company.body.starts_with("{site}\n")) << company.body;
    EXPECT_NE(text.body.find("{rule}"), std::string::npos) << text.body;
    EXPECT_EQ(company.body.find("{rule}"), std::string::npos) << company.body;
    // A company rule changes the body only.
    EXPECT_EQ(company.title, text.title);
    EXPECT_EQ(company.actionTitle, text.actionTitle);
    // forSource with false has to give the same body as forLanguage, so a caller may use forSource
    // for both kinds of rule.
    EXPECT_EQ(BlockedOsText::forSource(language, false).body, text.body);
    EXPECT_FALSE(history.waiting.empty());
    EXPECT_FALSE(history.unavailable.empty());
    EXPECT_FALSE(history.notifySubtitle.empty());
    titles.insert(text.title);
    bodies.insert(text.body);
    companyBodies.insert(company.body);
    actions.insert(text.actionTitle);
    waiting.insert(history.waiting);
    unavailable.insert(history.unavailable);
    explanations.insert(history.notifySubtitle);
  }
  // No language fell back to another's texts.
  for (const auto* texts : {&titles, &bodies, &companyBodies, &actions, &waiting, &unavailable, &explanations}) {
    // With twelve languages the size must be 12. If Urdu were answered with the English title,
    // say, the titles would come to 11.
    EXPECT_EQ(texts->size(), std::size(kLanguages));
  }
}

TEST(BlockedOsTextTest, TheLanguagePartOfACodeDecidesAndUnknownLanguagesFallBackToEnglish) {
  struct Case {
    const char* code;
    const char* title;
    const char* companyBody;
    const char* waiting;
  };
  // Both separators are covered: pt_BR and pt-BR are cut to pt. The codes ja, the empty string and
  // EN end at English. For EN the result would be the same whether it was matched regardless of
  // case or not found, so the row doesn't settle which one happens.
  const Case cases[] = {
      {"en", "Site blocked", "{site}\nThe site is blocked by your company's rules", "Waiting for the VPN history"},
      {"pt_BR", "Site bloqueado", "{site}\nO site está bloqueado pelas regras da sua empresa",
       "Aguardando o histórico da VPN"},
      {"pt-BR", "Site bloqueado", "{site}\nO site está bloqueado pelas regras da sua empresa",
       "Aguardando o histórico da VPN"},
      {"zh-Hans", "网站已被阻止", "{site}\n该网站已被贵公司的规则阻止", "正在等待 VPN 历史记录"},
      {"ar", "الموقع محظور", "{site}\nالموقع محظور بموجب قواعد شركتك", "بانتظار سجل VPN"},
      {"ja", "Site blocked", "{site}\nThe site is blocked by your company's rules", "Waiting for the VPN history"},
      {"", "Site blocked", "{site}\nThe site is blocked by your company's rules", "Waiting for the VPN history"},
      {"EN", "Site blocked", "{site}\nThe site is blocked by your company's rules", "Waiting for the VPN history"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(BlockedOsText::forLanguage(c.code).title, c.title);
    EXPECT_EQ(BlockedOsText::forSource(c.code, true).body, c.companyBody);
    EXPECT_EQ(BlockedOsText::historyForLanguage(c.code).waiting, c.waiting);
  }
}

TEST(BlockedOsTextTest, TheGermanTextsAreThoseOfTheTable) {
  // The region is dropped here as well: de_AT gives the German table entry, while the history
  // texts below are asked for with plain de.
  const BlockedOsText text = BlockedOsText::forLanguage("de_AT");
  EXPECT_EQ(text.title, "Website blockiert");
  EXPECT_EQ(text.body, "{site}\nDurch Regel blockiert: {rule}");
  EXPECT_EQ(text.actionTitle, "Warum ist sie blockiert?");
  const BlockedOsText::History history = BlockedOsText::historyForLanguage("de");
  EXPECT_EQ(history.unavailable, "Blockierungsverlauf nicht verfügbar");
}

TEST(BlockedOsTextTest, FillingPutsTheHostForEverySiteThenTheRuleForEveryRule) {
  struct Case {
    const char* name;
    const char* body;
    const char* site;
    const char* rule;
    const char* filled;
  };
  // The host goes in first and the rule second, and the order matters. In the row whose rule is
  // itself {site}, the body {rule} holds no site placeholder during the first step, and the second
  // step turns it into {site}, which stays. The other order would replace it with x.
  const Case cases[] = {
      {"ordinary", "{site}\nBlocked by rule: {rule}", "ads.example", "*.example", "ads.example\nBlocked by rule: *.example"},
      {"every_occurrence", "{site} {site} {rule}{rule}", "a", "b", "a a bb"},
      {"no_placeholders", "{site}\nThe site is blocked", "x.example", "r", "x.example\nThe site is blocked"},
      {"a_rule_holding_a_site_placeholder_stays", "{rule}", "x", "{site}", "{site}"},
      {"empty_values", "{site}|{rule}", "", "", "|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fillBlockedOsBody(c.body, c.site, c.rule), c.filled);
  }
}

}  // namespace
}  // namespace korvel::app
