#include "platform/Messages.h"

#include <cstdio>

namespace {
MessageSink* currentSink = nullptr;
}

void ShowMessage(std::string_view text, std::string_view caption) {
    if (currentSink) {
        currentSink->ShowMessage(text, caption);
        return;
    }
    std::fprintf(stderr, "ravur: %.*s\n", static_cast<int>(text.size()), text.data());
}

MessageSink* SetMessageSink(MessageSink* sink) {
    MessageSink* previous = currentSink;
    currentSink = sink;
    return previous;
}
