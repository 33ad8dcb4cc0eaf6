#pragma once

#include <string>

// The program's texts in the user's language. The Chinese texts are the source texts in
// the code; the window program (and an export asked for in English) installs a
// translator, so that code without Qt can show its texts in the language chosen. Without
// one, every text stays as written.

// Marks a fixed text (a constant shown later) for the translation tools; the text
// itself is unchanged and is translated where it is shown, in `context`.
#define RAVUR_TRANSLATE_NOOP(context, text) text

// Answers the translation of `text` in `context`, UTF-8 both.
using TextTranslator = std::string (*)(const char* context, const char* text);

// Installs `translator` (nullptr: texts stay as written); returns the one it replaces.
TextTranslator SetTextTranslator(TextTranslator translator);

// `text` of `context` in the language in force.
std::string TrText(const char* context, const char* text);
