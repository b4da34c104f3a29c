#pragma once
// Interface texts: numbered strings per language, looked up by language base + number.
#include <string>
#include <string_view>
#include <vector>

#include "base/text_ids.h"

namespace vestrel {

constexpr int kEnglishBase = 10000;
constexpr int kTextCount = 112;

struct Language {
  const char* Code;        // file name of its text block in base/texts
  const char* Name;        // English name
  int Base;
  const char* ButtonName;  // flag button of the language column
};

// The 24 languages in the order of the language column.
const std::vector<Language>& languages();
const Language* language_by_base(int base);

// One embedded text file: the language code and its "N<TAB>text" lines.
struct TextFile {
  std::string_view Code;
  std::string_view Content;
};
const std::vector<TextFile>& text_table_files();

// Text N of the language with this base; English for a base that names no language (or a text left empty).
std::string get_text(int base, int n);

}  // namespace vestrel
