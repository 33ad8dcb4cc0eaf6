#pragma once

#include "platform/Messages.h"

// Shows the program's messages in message boxes with one OK button, owned by no window.
class QtMessageSink final : public MessageSink {
public:
    void ShowMessage(std::string_view text, std::string_view caption) override;
};
