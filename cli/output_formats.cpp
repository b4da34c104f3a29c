#include "cli/output_formats.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace vestrel::cli {

namespace {

// Terminal cells of a UTF-8 text: two for the wide East Asian ranges, one for any other character.
size_t display_width(const std::string& s) {
  size_t width = 0;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
                (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    width += wide ? 2 : 1;
    i += len;
  }
  return width;
}

void csv_line(std::ostream& out, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) out << (i ? "," : "") << csv_field(cells[i]);
  out << "\r\n";
}

// One row as an element of the JSON list, indented as a dump of the whole list would indent it.
void json_element(std::ostream& out, const std::vector<Column>& columns, const std::vector<std::string>& cells,
                  bool first) {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].Number) row[columns[i].Name] = cells[i];
    else if (cells[i].empty()) row[columns[i].Name] = nullptr;
    else row[columns[i].Name] = std::stoll(cells[i]);
  }
  // Names from a disk may hold bytes that are not UTF-8; they are replaced rather than failing the run.
  const std::string text = row.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::string indented = first ? "[\n  " : ",\n  ";
  for (char c : text) {
    indented += c;
    if (c == '\n') indented += "  ";
  }
  out << indented;
}

void write_table(std::ostream& out, const std::vector<Column>& columns,
                 const std::vector<std::vector<std::string>>& cells) {
  std::vector<size_t> width(columns.size(), 0);
  for (const auto& row : cells)
    for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], display_width(row[i]));
  for (const auto& row : cells) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      std::string pad(width[i] - display_width(row[i]), ' ');
      if (i) line += "  ";
      line += columns[i].Number ? pad + row[i] : row[i] + (i + 1 < row.size() ? pad : std::string());
    }
    out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
  }
}

}  // namespace

RowWriter::RowWriter(std::ostream& out, OutputFormat format, std::vector<Column> columns)
    : out_(out), format_(format), columns_(std::move(columns)) {
  std::vector<std::string> head;
  for (const Column& c : columns_) head.push_back(c.Name);
  if (format_ == OutputFormat::Csv) csv_line(out_, head);
  if (format_ == OutputFormat::Table) table_.push_back(head);
}

void RowWriter::add(std::vector<std::string> cells) {
  cells.resize(columns_.size());
  switch (format_) {
    case OutputFormat::Csv: csv_line(out_, cells); break;
    case OutputFormat::Json: json_element(out_, columns_, cells, count_ == 0); break;
    case OutputFormat::Table: table_.push_back(std::move(cells)); break;
  }
  ++count_;
}

void RowWriter::finish() {
  switch (format_) {
    case OutputFormat::Csv: break;
    case OutputFormat::Json: out_ << (count_ == 0 ? "[]\n" : "\n]\n"); break;
    case OutputFormat::Table: write_table(out_, columns_, table_); break;
  }
}

std::string drive_column(char letter) {
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace vestrel::cli
