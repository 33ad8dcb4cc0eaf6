#pragma once

#include "platform/Messages.h"

// Shows the program's messages in message boxes with one OK button, and its questions
// with a yes and a no button, owned by no window.
class QtMessageSink final : public MessageSink {
  public:
    void ShowMessage(std::string_view text, std::string_view caption) override;
    bool AskQuestion(std::string_view text, std::string_view caption) override;
};
