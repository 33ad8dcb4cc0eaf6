#pragma once

#include <optional>
#include <QString>
#include <QStringList>
#include <QStringView>

// The language of the program's texts: Chinese, in which they are written, or English,
// from the translation the program ships.
enum class UiLanguage { Chinese, English };

// "zh" or "en", as the command line and the settings profile name a language; nothing
// for any other word.
std::optional<UiLanguage> UiLanguageFromCode(QStringView code);
QString UiLanguageCode(UiLanguage language);

// The language of the system: Chinese when the first of the user's interface languages
// (QLocale::uiLanguages(), "zh-CN", "en-US", ...) is Chinese, and in the C or POSIX
// locale (`localeName`, QLocale::name()), where nobody has chosen one; English for any
// other.
UiLanguage SystemUiLanguage(const QStringList& uiLanguages, const QString& localeName);

// The language of a start: the command line's, else the one chosen in the program
// before, else the system's.
UiLanguage ChooseUiLanguage(std::optional<UiLanguage> commandLine,
                            std::optional<UiLanguage> chosenBefore, const QStringList& uiLanguages,
                            const QString& localeName);

// The language of this system's locale, as ChooseUiLanguage asks for it.
UiLanguage SystemUiLanguage();

// Puts `language` in force for every text the program and Qt's own dialogs show from now
// on, in place of any put in force before. Needs the Qt application object. False when
// a translation the language needs was not found (the texts then stay Chinese).
bool InstallUiLanguage(UiLanguage language);

// The language put in force last (Chinese before any).
UiLanguage CurrentUiLanguage();
