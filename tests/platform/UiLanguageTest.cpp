#include <gtest/gtest.h>
#include <optional>
#include <QString>
#include <QStringList>

#include "platform/UiLanguage.h"

namespace {

constexpr auto zh = UiLanguage::Chinese;
constexpr auto en = UiLanguage::English;

TEST(UiLanguage, TheSystemsLanguageIsTheFirstOfTheUsersWithCAndPosixChinese) {
    const struct {
        QStringList uiLanguages;
        const char* localeName;
        UiLanguage expected;
    } cases[] = {
        {{QStringLiteral("zh-CN"), QStringLiteral("en-US")}, "zh_CN", zh},
        {{QStringLiteral("zh-Hans-CN")}, "zh_CN", zh},
        {{QStringLiteral("zh_TW")}, "zh_TW", zh},
        {{QStringLiteral("ZH")}, "zh_CN", zh},
        // The first language decides, not any later one, nor the locale's name.
        {{QStringLiteral("en-US"), QStringLiteral("zh-CN")}, "zh_CN", en},
        {{QStringLiteral("de-DE"), QStringLiteral("de")}, "de_DE", en},
        {{QStringLiteral("zu")}, "zu_ZA", en}, // not "zh" by its first letter
        // Nobody chose a language: the program's own.
        {{QStringLiteral("C")}, "C", zh},
        {{QStringLiteral("en-US")}, "C", zh},
        {{QStringLiteral("en-US")}, "POSIX", zh},
        {{}, "en_US", zh},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemUiLanguage(c.uiLanguages, QString::fromLatin1(c.localeName)), c.expected)
            << c.uiLanguages.join(QLatin1Char(',')).toStdString() << " / " << c.localeName;
}

TEST(UiLanguage, TheCommandLineGoesBeforeTheChoiceBeforeTheSystem) {
    const QStringList english{QStringLiteral("en-GB")};
    const QStringList chinese{QStringLiteral("zh-CN")};
    const struct {
        std::optional<UiLanguage> commandLine, chosen;
        QStringList system;
        UiLanguage expected;
    } cases[] = {
        {zh, en, english, zh},
        {en, zh, chinese, en},
        {en, std::nullopt, chinese, en},
        {std::nullopt, en, chinese, en},
        {std::nullopt, zh, english, zh},
        {std::nullopt, std::nullopt, english, en},
        {std::nullopt, std::nullopt, chinese, zh},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseUiLanguage(c.commandLine, c.chosen, c.system, QStringLiteral("en_GB")),
                  c.expected);
}

TEST(UiLanguage, CodesAreZhAndEnOnly) {
    EXPECT_EQ(UiLanguageFromCode(u"zh"), zh);
    EXPECT_EQ(UiLanguageFromCode(u"en"), en);
    for (const char16_t* other : {u"", u"EN", u"zh_CN", u"de", u"english"})
        EXPECT_EQ(UiLanguageFromCode(other), std::nullopt);
    EXPECT_EQ(UiLanguageCode(zh), QStringLiteral("zh"));
    EXPECT_EQ(UiLanguageCode(en), QStringLiteral("en"));
}

} // namespace
