#include "platform/UiLanguage.h"

#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <string>

#include "platform/Translate.h"

namespace {

UiLanguage currentLanguage = UiLanguage::Chinese;
// The translators in force; replaced when another language is put in force.
std::unique_ptr<QTranslator> programTranslator;
std::unique_ptr<QTranslator> qtTranslator;

std::string QtTranslation(const char* context, const char* text) {
    return QCoreApplication::translate(context, text).toStdString();
}

// Where the program's translations are: beside the program, in the share folder of its
// prefix (the build tree keeps them there too, and an unpacked package does), then in
// the build tree and the installed prefix, then wherever the system keeps data.
QStringList ProgramTranslationFolders() {
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() +
                       QStringLiteral("/../share/ravur/translations");
#ifdef RAVUR_BUILD_TRANSLATIONS_DIR
    folders << QString::fromUtf8(RAVUR_BUILD_TRANSLATIONS_DIR);
#endif
#ifdef RAVUR_INSTALLED_TRANSLATIONS_DIR
    folders << QString::fromUtf8(RAVUR_INSTALLED_TRANSLATIONS_DIR);
#endif
    folders << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                         QStringLiteral("ravur/translations"),
                                         QStandardPaths::LocateDirectory);
    return folders;
}

std::unique_ptr<QTranslator> LoadProgramTranslation(const QString& name) {
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : ProgramTranslationFolders())
        if (translator->load(name, folder))
            return translator;
    return nullptr;
}

void Remove(std::unique_ptr<QTranslator>& translator) {
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

} // namespace

std::optional<UiLanguage> UiLanguageFromCode(QStringView code) {
    if (code == u"zh")
        return UiLanguage::Chinese;
    if (code == u"en")
        return UiLanguage::English;
    return std::nullopt;
}

QString UiLanguageCode(UiLanguage language) {
    return language == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("zh");
}

UiLanguage SystemUiLanguage(const QStringList& uiLanguages, const QString& localeName) {
    if (localeName == u"C" || localeName == u"POSIX")
        return UiLanguage::Chinese;
    if (uiLanguages.isEmpty())
        return UiLanguage::Chinese;
    const QString& first = uiLanguages.first();
    if (first == u"C" || first == u"POSIX")
        return UiLanguage::Chinese;
    // "zh", "zh-CN", "zh_TW", "zh-Hans-CN": the language is the part before the first
    // separator.
    const QString language = first.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return language.compare(u"zh", Qt::CaseInsensitive) == 0 ? UiLanguage::Chinese
                                                             : UiLanguage::English;
}

UiLanguage ChooseUiLanguage(std::optional<UiLanguage> commandLine,
                            std::optional<UiLanguage> chosenBefore, const QStringList& uiLanguages,
                            const QString& localeName) {
    if (commandLine)
        return *commandLine;
    if (chosenBefore)
        return *chosenBefore;
    return SystemUiLanguage(uiLanguages, localeName);
}

UiLanguage SystemUiLanguage() {
    const QLocale system = QLocale::system();
    return SystemUiLanguage(system.uiLanguages(), system.name());
}

bool InstallUiLanguage(UiLanguage language) {
    if (!QCoreApplication::instance())
        return false;
    Remove(programTranslator);
    Remove(qtTranslator);
    currentLanguage = language;
    bool complete = true;
    if (language == UiLanguage::English) {
        // Qt's own dialogs speak English without a translation.
        programTranslator = LoadProgramTranslation(QStringLiteral("ravur_en"));
        if (programTranslator)
            QCoreApplication::installTranslator(programTranslator.get());
        else
            complete = false;
    } else {
        // The program's texts are Chinese as written; Qt's own dialogs and buttons (file,
        // print, page set-up, the overwrite question) are made to speak it, whatever the
        // system's locale.
        qtTranslator = std::make_unique<QTranslator>();
        if (qtTranslator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                               QStringLiteral("_"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qtTranslator.get());
        else
            qtTranslator.reset();
    }
    SetTextTranslator(programTranslator ? QtTranslation : nullptr);
    return complete;
}

UiLanguage CurrentUiLanguage() {
    return currentLanguage;
}
