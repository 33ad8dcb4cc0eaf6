#include "platform/QtMessageSink.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <string>

namespace {

// A message's text in the language in force: the fixed texts of the messages are
// translated here, where they are shown; a composed one comes translated already and
// is shown as it is.
QString Shown(std::string_view text) {
    const std::string source(text);
    return QCoreApplication::translate("Messages", source.c_str());
}

} // namespace

void QtMessageSink::ShowMessage(std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::NoIcon,
                    QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    Shown(text), QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("QtMessageSink", "确定"));
    box.exec();
}

bool QtMessageSink::AskQuestion(std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::Question,
                    QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    Shown(text), QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("QtMessageSink", "是"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("QtMessageSink", "否"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
