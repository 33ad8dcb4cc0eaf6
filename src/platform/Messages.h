#pragma once

#include <string>
#include <string_view>

#include "platform/Translate.h"

// Every message box of the program goes through here, so that the window layer can
// show it and a test can see which message a failure gave.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // `text` and `caption` are UTF-8; an empty caption means the box has none.
    virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
    // A question with a yes and a no button; true for yes.
    virtual bool AskQuestion(std::string_view text, std::string_view caption) = 0;
};

// Shows a message box with an OK button. Without an installed sink the text goes to
// standard error, which is what the command-line tools want.
void ShowMessage(std::string_view text, std::string_view caption = {});

// Asks a question with a yes and a no button; true for yes. Without an installed sink
// nothing can be asked and the answer is no, so nothing is ever given up unasked.
bool AskQuestion(std::string_view text, std::string_view caption = {});

// Installs `sink` (nullptr for the default) and returns the one it replaces.
MessageSink* SetMessageSink(MessageSink* sink);

// The fixed texts of the program's messages. A message box shows a fixed text of the
// context "Messages" in the language in force.
namespace msg {
inline constexpr std::string_view kSaveFailed = RAVUR_TRANSLATE_NOOP("Messages", "保存文件失败");
} // namespace msg

// Why a file could not be written, for the user: the system's error number `error` in
// the words of the program's messages ("磁盘已满", "没有写入权限", "不是普通文件").
std::string WriteFailureReason(int error);

// Why a file could not be read, for the user, as WriteFailureReason tells it.
std::string ReadFailureReason(int error);

// The message of a failed save: "保存文件失败", then on a second line the file that was
// to be written and why it was not.
std::string SaveFailedText(std::string_view path, int error);
