#include "cli/output_formats.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vestrel::cli {

namespace {

std::vector<std::string> fields(const ResultRow& r) {
  return {r.Drive,     r.FileSystem, std::to_string(r.Record), r.Name,    r.Path, std::to_string(r.Status),
          r.StatusText, std::to_string(r.Size), r.Created,      r.Modified, r.Type};
}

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

void write_csv(std::ostream& out, const std::vector<ResultRow>& rows) {
  auto line = [&out](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) out << (i ? "," : "") << csv_field(cells[i]);
    out << "\r\n";
  };
  line(result_columns());
  for (const ResultRow& r : rows) line(fields(r));
}

void write_json(std::ostream& out, const std::vector<ResultRow>& rows) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ResultRow& r : rows) {
    list.push_back({{"drive", r.Drive},
                    {"fs", r.FileSystem},
                    {"record", r.Record},
                    {"name", r.Name},
                    {"path", r.Path},
                    {"status", r.Status},
                    {"status_text", r.StatusText},
                    {"size", r.Size},
                    {"created", r.Created},
                    {"modified", r.Modified},
                    {"type", r.Type}});
  }
  // Names from a disk may hold bytes that are not UTF-8; they are replaced rather than failing the run.
  out << list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

void write_table(std::ostream& out, const std::vector<ResultRow>& rows) {
  const std::vector<std::string>& head = result_columns();
  std::vector<std::vector<std::string>> cells;
  cells.push_back(head);
  for (const ResultRow& r : rows) cells.push_back(fields(r));
  std::vector<size_t> width(head.size(), 0);
  for (const auto& row : cells)
    for (size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], display_width(row[i]));
  // Numbers are right-aligned: record, status and size.
  auto numeric = [](size_t col) { return col == 2 || col == 5 || col == 7; };
  for (const auto& row : cells) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      std::string pad(width[i] - display_width(row[i]), ' ');
      if (i) line += "  ";
      line += numeric(i) ? pad + row[i] : row[i] + (i + 1 < row.size() ? pad : std::string());
    }
    out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
  }
}

}  // namespace

const std::vector<std::string>& result_columns() {
  static const std::vector<std::string> columns = {"drive",       "fs",   "record",  "name",     "path", "status",
                                                   "status_text", "size", "created", "modified", "type"};
  return columns;
}

void write_rows(std::ostream& out, const std::vector<ResultRow>& rows, OutputFormat format) {
  switch (format) {
    case OutputFormat::Csv: write_csv(out, rows); break;
    case OutputFormat::Json: write_json(out, rows); break;
    case OutputFormat::Table: write_table(out, rows); break;
  }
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
