/*
 * Checks the numbered text tables, one .tsv file per language, against the English table and the
 * constants of base/text_table.h. read_texts turns a table into a map and a list of faulty lines;
 * it fails nothing itself, so the calling test reports them. The English test pins down the
 * complete numbering, and the parameterized test then holds the listed languages to that numbering
 * and to the blanks at both ends of the English texts.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_table.h"

namespace {

struct TextFile {
    std::map<int, std::string> texts;
    std::vector<std::string> faults;  // malformed or duplicate lines
};

TextFile read_texts(const std::string& code) {
    TextFile file;
    std::ifstream in(std::string(VESTREL_TEXTS_DIR) + "/" + code + ".tsv", std::ios::binary);
    if (!in) {
        file.faults.push_back("cannot open " + code + ".tsv");
        return file;
    }
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        const auto tab = line.find('\t');
        int number = -1;
        // Without a tab the range is empty and from_chars reports an error. The number must also
        // reach right up to the tab: "12a" parses as 12 but leaves ptr short of end, so the line
        // is a fault.
        const char* end = line.data() + (tab == std::string::npos ? 0 : tab);
        const auto [ptr, ec] = std::from_chars(line.data(), end, number);
        if (tab == std::string::npos || ec != std::errc{} || ptr != end) {
            file.faults.push_back("line " + std::to_string(line_no) + " is not <number>TAB<text>");
            continue;
        }
        // emplace leaves the first text of a number in place, so a repeat changes nothing but the
        // faults.
        if (!file.texts.emplace(number, line.substr(tab + 1)).second)
            file.faults.push_back("text " + std::to_string(number) + " appears twice");
    }
    return file;
}

std::string_view leading_blanks(std::string_view s) {
    return s.substr(0, s.find_first_not_of(' '));
}

std::string_view trailing_blanks(std::string_view s) {
    const auto last = s.find_last_not_of(' ');
    // Blanks alone, or nothing, count as trailing in full, just as leading_blanks returns all of
    // such a string.
    return last == std::string_view::npos ? s : s.substr(last + 1);
}

struct Language {
    const char* code;
    int count;
};

void PrintTo(const Language& language, std::ostream* os) { *os << language.code; }

class LanguageTable : public ::testing::TestWithParam<Language> {};

TEST(EnglishTable, HasEveryText) {
    const TextFile en = read_texts("en");
    for (const auto& fault : en.faults) ADD_FAILURE() << fault;
    // Stops here on a mismatch, before rbegin() could be taken of an empty map.
    ASSERT_EQ(en.texts.size(), size_t{vestrel::kTextCount});
    EXPECT_EQ(en.texts.rbegin()->first, vestrel::kTextCount - 1);
}

TEST_P(LanguageTable, MatchesEnglishNumberingAndBlanks) {
    const auto [code, count] = GetParam();
    const TextFile en = read_texts("en");
    const TextFile lang = read_texts(code);

    for (const auto& fault : lang.faults) ADD_FAILURE() << fault;
    const int every = vestrel::kTextCount - vestrel::kFirstTextOfEveryLanguage;
    // French, with 88, needs texts 0 to 87 and the block shared by every language. Since map keys
    // are distinct, the right size and the range check below together show that none is missing.
    EXPECT_EQ(lang.texts.size(), static_cast<size_t>(count + every));

    for (const auto& [n, text] : lang.texts) {
        SCOPED_TRACE("text " + std::to_string(n));
        ASSERT_TRUE(n >= 0 && (n < count || (n >= vestrel::kFirstTextOfEveryLanguage && n < vestrel::kTextCount)))
            << "number out of range";
        EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << "empty text";
        const auto english = en.texts.find(n);
        // An English table that could not be opened fails here; its own faults are reported by
        // EnglishTable.
        ASSERT_NE(english, en.texts.end());
        EXPECT_EQ(leading_blanks(text), leading_blanks(english->second));
        EXPECT_EQ(trailing_blanks(text), trailing_blanks(english->second));
    }
}

// Texts 88 to 90 exist only in these four, 91 only in English; the rest fall back to English.
INSTANTIATE_TEST_SUITE_P(
    AllLanguages, LanguageTable,
    ::testing::Values(Language{"de", 91}, Language{"fr", 88}, Language{"it", 88},
                      Language{"es", 91}, Language{"el", 91}, Language{"fi", 88},
                      Language{"sv", 88}, Language{"da", 88}, Language{"nl", 88},
                      Language{"ru", 91}, Language{"uk", 88}, Language{"sr", 88},
                      Language{"bg", 88}, Language{"hu", 88}, Language{"ro", 88},
                      Language{"pl", 88}, Language{"zh_CN", 88}, Language{"zh_TW", 88},
                      Language{"ja", 88}, Language{"af", 88}, Language{"pt", 88},
                      Language{"he", 88}, Language{"ar", 88}),
    [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

}  // namespace
