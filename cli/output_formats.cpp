#include "cli/output_formats.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>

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

// Whether a CSV field must be quoted: it holds a comma, a quote or a line break. Sixteen bytes are looked at
// a time, as most fields need nothing; the last sixteen of a longer field overlap those looked at before.
bool needs_quotes(std::string_view text) {
  using Bytes = unsigned char __attribute__((vector_size(16)));
  const auto hit = [&text](size_t at) {
    Bytes b;
    std::memcpy(&b, text.data() + at, sizeof b);
    const auto found = (b == ',') | (b == '"') | (b == '\r') | (b == '\n');
    uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  };
  if (text.size() < sizeof(Bytes))
    return std::any_of(text.begin(), text.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
  for (size_t at = 0; at + sizeof(Bytes) < text.size(); at += sizeof(Bytes))
    if (hit(at)) return true;
  return hit(text.size() - sizeof(Bytes));
}

// One CSV field at p, quoted when needs_quotes says so: the end of what was written.
char* put_csv_field(char* p, std::string_view text) {
  if (!needs_quotes(text)) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    return p + text.size();
  }
  *p++ = '"';
  for (char c : text) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  return p;
}

// The row is written in room made for its longest form (every byte a quote), then cut to what it took.
void csv_line(std::string& out, std::span<const std::string_view> cells) {
  size_t most = 2;
  for (std::string_view text : cells) most += 2 * text.size() + 3;
  const size_t start = out.size();
  out.resize(start + most);
  char* p = out.data() + start;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) *p++ = ',';
    p = put_csv_field(p, cells[i]);
  }
  *p++ = '\r';
  *p++ = '\n';
  out.resize(static_cast<size_t>(p - out.data()));
}

// A JSON string as the JSON library writes it. ASCII is escaped here; a text with other bytes (which
// may not be UTF-8, and are then replaced rather than failing the run) is left to the library.
void append_json_string(std::string& out, std::string_view text) {
  if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out += nlohmann::ordered_json(std::string(text)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c >= 0x20) {
          out += c;
        } else {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        }
    }
  }
  out += '"';
}

// One row as an element of the JSON list, indented as a dump of the whole list would indent it.
void json_element(std::string& out, const std::vector<Column>& columns, std::span<const std::string_view> cells,
                  bool first) {
  out += first ? "[\n  " : ",\n  ";
  if (columns.empty()) {
    out += "{}";
    return;
  }
  out += '{';
  for (size_t i = 0; i < columns.size(); ++i) {
    out += i ? ",\n    " : "\n    ";
    append_json_string(out, columns[i].Name);
    out += ": ";
    if (!columns[i].Number) {
      append_json_string(out, cells[i]);
    } else if (cells[i].empty()) {
      out += "null";
    } else {
      // As the library writes a number (no zeros in front); a cell that is no number stays a text.
      const char* last = cells[i].data() + cells[i].size();
      int64_t n = 0;
      const auto [end, error] = std::from_chars(cells[i].data(), last, n);
      char digits[24];
      if (error == std::errc() && end == last)
        out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
      else
        append_json_string(out, cells[i]);
    }
  }
  out += "\n  }";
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
  std::vector<std::string_view> head;
  for (const Column& c : columns_) head.push_back(c.Name);
  if (format_ == OutputFormat::Csv) csv_line(pending_, head);
  if (format_ == OutputFormat::Table) table_.emplace_back(head.begin(), head.end());
}

void RowWriter::add(const std::vector<std::string>& cells) {
  const std::vector<std::string_view> texts(cells.begin(), cells.end());
  add_row(texts);
}

void RowWriter::add_row(std::span<const std::string_view> cells) {
  // A row short of cells has empty ones at its end; cells past the columns are not written.
  std::vector<std::string_view> padded;
  if (cells.size() != columns_.size()) {
    padded.assign(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(std::min(cells.size(), columns_.size())));
    padded.resize(columns_.size());
    cells = padded;
  }
  switch (format_) {
    case OutputFormat::Csv: csv_line(pending_, cells); break;
    case OutputFormat::Json: json_element(pending_, columns_, cells, count_ == 0); break;
    case OutputFormat::Table: table_.emplace_back(cells.begin(), cells.end()); break;
    case OutputFormat::Dfxml: break;  // written whole by write_dfxml
  }
  ++count_;
  if (pending_.size() >= kPendingBytes) flush_pending();
}

void RowWriter::finish() {
  switch (format_) {
    case OutputFormat::Csv: break;
    case OutputFormat::Json: pending_ += count_ == 0 ? "[]\n" : "\n]\n"; break;
    case OutputFormat::Table: write_table(out_, columns_, table_); break;
    case OutputFormat::Dfxml: break;
  }
  flush_pending();
}

void RowWriter::flush_pending() {
  out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  pending_.clear();
}

std::string drive_column(char letter) {
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

}  // namespace vestrel::cli
