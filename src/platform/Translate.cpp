/*
 * Sends text lookups through one process-wide function pointer that can be swapped at run time.
 */
#include "platform/Translate.h"

namespace {
TextTranslator currentTranslator = nullptr;
}

TextTranslator SetTextTranslator(TextTranslator translator) {
    const TextTranslator previous = currentTranslator;
    currentTranslator = translator;
    return previous;
}

std::string TrText(const char* context, const char* text) {
    // The pointer is read per call, so strings returned before a swap keep their old language.
    return currentTranslator ? currentTranslator(context, text) : std::string(text);
}
