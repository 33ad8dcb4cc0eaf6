#pragma once

#include <string_view>

// Every message box of the program goes through here, so that the window layer can
// show it and a test can see which message a failure gave.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // `text` and `caption` are UTF-8; an empty caption means the box has none.
    virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
};

// Shows a message box with an OK button. Without an installed sink the text goes to
// standard error, which is what the command-line tools want.
void ShowMessage(std::string_view text, std::string_view caption = {});

// Installs `sink` (nullptr for the default) and returns the one it replaces.
MessageSink* SetMessageSink(MessageSink* sink);

// The fixed texts of the program's messages.
namespace msg {
inline constexpr std::string_view kSaveFailed = "保存文件失败";
} // namespace msg
