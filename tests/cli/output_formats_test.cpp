// The CSV and JSON rows, held against an RFC 4180 reader and the JSON library's own dump of the list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "cli/output_formats.h"
#include "tests/cli/cli_runner.h"

namespace vestrel::cli {
namespace {

const std::vector<Column> kColumns = {{"name"}, {"size", true}};

// Bytes that differ from a comma, quote, CR or LF only in the top bit: such a field needs no quotes.
const std::string kHighTwins = "\xAC\xA2\x8D\x8A\xAC\xA2\x8D\x8A\xAC\xA2\x8D\x8A";

// Names as a disk may hold them: escapes, every ASCII control, UTF-8 and bytes that are not UTF-8.
std::vector<std::vector<std::string>> tricky_rows() {
  std::string ascii;
  for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
  std::vector<std::vector<std::string>> rows = {
      {"plain.txt", "12"},          {"C:\\a \"b\"\\", "-3"},       {"", ""},
      {ascii, "0"},                 {"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5.jpg", "9223372036854775807"},
      {"bad \xFF\xFE end", "1"},    {"cut \xE6\x97", "2"},         {"a,b\r\nc", "7"}};
  // Each character that needs quotes at every place of a field longer than the eight bytes looked at a time.
  for (char c : {',', '"', '\r', '\n'})
    for (size_t at = 0; at < 17; ++at) {
      std::string field(17, 'x');
      field[at] = c;
      rows.push_back({field, "1"});
    }
  rows.push_back({kHighTwins, "1"});
  // Enough rows to be written in several pieces.
  for (int i = 0; i < 3000; ++i) rows.push_back({"file " + std::to_string(i) + ",\"x\"\t", std::to_string(i)});
  return rows;
}

std::string write(OutputFormat format, const std::vector<std::vector<std::string>>& rows) {
  std::ostringstream out;
  RowWriter writer(out, format, kColumns);
  for (const auto& row : rows) writer.add(row);
  writer.finish();
  return out.str();
}

TEST(OutputFormats, JsonIsWhatTheLibraryDumpsOfTheWholeList) {
  for (const auto& rows : {tricky_rows(), std::vector<std::vector<std::string>>{}}) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& row : rows) {
      nlohmann::ordered_json obj = nlohmann::ordered_json::object();
      obj["name"] = row[0];
      if (row[1].empty()) obj["size"] = nullptr;
      else obj["size"] = std::stoll(row[1]);
      list.push_back(obj);
    }
    EXPECT_EQ(write(OutputFormat::Json, rows),
              list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
  }
}

TEST(OutputFormats, CsvReadsBackAsTheCells) {
  const auto rows = tricky_rows();
  const std::string text = write(OutputFormat::Csv, rows);
  EXPECT_EQ(text.substr(0, 31), "name,size\r\nplain.txt,12\r\n\"C:\\a ");
  EXPECT_NE(text.find("\r\n" + kHighTwins + ",1\r\n"), std::string::npos);
  auto expected = rows;
  expected.insert(expected.begin(), {"name", "size"});
  EXPECT_EQ(test::parse_csv(text), expected);
}

}  // namespace
}  // namespace vestrel::cli
