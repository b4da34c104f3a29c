/*
 * Looks up interface texts in one map shared by all languages, where the key is the language's
 * base plus the text's number. The first lookup parses the embedded files into that map, taking
 * each file's base from the language list by its code; later lookups only read it. A text that a
 * language lacks is taken from English.
 */
#include "base/text_table.h"

#include <map>

namespace vestrel {

// Bases must lie at least kTextCount apart, or the keys of two languages would overlap; the
// closest here differ by 2000.
const std::vector<Language>& languages() {
  static const std::vector<Language> list = {
      {"en", "English", 10000, kTextCount, "EnglishAdvToolButton"},
      {"de", "German", 30000, 91, "GermanAdvToolButton"},
      {"fr", "French", 25000, 88, "FrenchAdvToolButton"},
      {"it", "Italian", 60000, 88, "ItalianAdvToolButton"},
      {"es", "Spanish", 35000, 91, "SpainAdvToolButton"},
      {"el", "Greek", 47000, 91, "GreekAdvToolButton"},
      {"fi", "Finnish", 23000, 88, "FinnishAdvToolButton"},
      {"sv", "Swedish", 33000, 88, "SwedenAdvToolButton"},
      {"da", "Danish", 27000, 88, "DanishAdvToolButton"},
      {"nl", "Dutch", 63000, 88, "DutchAdvToolButton"},
      {"ru", "Russian", 20000, 91, "RussianAdvToolButton"},
      {"uk", "Ukrainian", 37000, 88, "UkrainianAdvToolButton"},
      {"sr", "Serbian", 57000, 88, "SerbianAdvToolButton"},
      {"bg", "Bulgarian", 50000, 88, "BulgarianAdvToolButton"},
      {"hu", "Hungarian", 3000, 88, "HungarianAdvToolButton"},
      {"ro", "Romanian", 15000, 88, "RomanianAdvToolButton"},
      {"pl", "Polish", 43000, 88, "PolishAdvToolButton"},
      {"zh_CN", "Chinese (Simplified)", 45000, 88, "ChineseAdvToolButton"},
      {"zh_TW", "Chinese (Traditional)", 55000, 88, "Chinese2AdvToolButton"},
      {"ja", "Japanese", 40000, 88, "JapaneseAdvToolButton"},
      {"af", "Afrikaans", 17000, 88, "AfrikaansAdvToolButton"},
      {"pt", "Portuguese", 13000, 88, "PortugueseAdvToolButton"},
      {"he", "Hebrew", 5000, 88, "IsraelAdvToolButton"},
      {"ar", "Arabic", 53000, 88, "ArabicAdvToolButton"},
  };
  return list;
}

// The pointer leads into the static list, so it stays valid; null means that no language has this
// base.
const Language* language_by_base(int base) {
  for (const Language& l : languages())
    if (l.Base == base) return &l;
  return nullptr;
}

namespace {

// All strings by their absolute number (base + N), parsed once from the embedded files.
const std::map<int, std::string>& string_table() {
  // A static local is initialised once, even when several threads make the first call together.
  static const std::map<int, std::string> table = [] {
    std::map<int, std::string> t;
    for (const TextFile& file : text_table_files()) {
      const Language* lang = nullptr;
      for (const Language& l : languages())
        if (file.Code == l.Code) lang = &l;
      // A file whose code is not in the list has no base to store its texts under.
      if (!lang) continue;
      std::string_view rest = file.Content;
      while (!rest.empty()) {
        size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        // A last line without a newline is still read, and leaves rest empty to end the loop.
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t tab = line.find('\t');
        // Lines without a tab, or with nothing before it, carry no number and are skipped.
        if (tab == std::string_view::npos || tab == 0) continue;
        int n = 0;
        bool digits = true;
        for (char c : line.substr(0, tab)) {
          if (c < '0' || c > '9') digits = false;
          else n = n * 10 + (c - '0');
        }
        // Numbers from the language's own count up to kFirstTextOfEveryLanguage are dropped, so
        // get_text finds no entry and gives the English text. If a number occurs twice, the later
        // line wins.
        if (digits && (n < lang->Strings || n >= kFirstTextOfEveryLanguage) && n < kTextCount) t[lang->Base + n] = std::string(line.substr(tab + 1));
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string get_text(int base, int n) {
  // Without this check a large n would reach another language's texts: 3000 + 2000 is the base of
  // Hebrew.
  if (n < 0 || n >= kTextCount) return {};
  const auto& table = string_table();
  // French text 5 is sought at 25005 and, if absent or empty, at 10005; an unknown base goes
  // straight to English.
  if (language_by_base(base)) {
    auto it = table.find(base + n);
    if (it != table.end() && !it->second.empty()) return it->second;
  }
  auto it = table.find(kEnglishBase + n);
  return it != table.end() ? it->second : std::string();
}

}  // namespace vestrel
