#pragma once
// Rows of named columns in three forms: aligned table, CSV (RFC 4180) and JSON.
#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel::cli {

struct Column {
  std::string Name;  // CSV header, JSON key and table caption
  bool Number = false;  // a JSON number and right-aligned in the table; an empty cell is JSON null
};

// Dfxml is no row format: the scan writes it whole (cli/dfxml.h).
enum class OutputFormat { Table, Csv, Json, Dfxml };

// Writes rows as they are produced: CSV and JSON in large pieces as they fill, the table (its columns as
// wide as their widest cell) at finish. Nothing is complete on out before finish.
class RowWriter {
 public:
  RowWriter(std::ostream& out, OutputFormat format, std::vector<Column> columns);
  // One cell per column.
  void add(const std::vector<std::string>& cells);
  // One text per column, needed only for the call: a large listing points at the texts its records hold.
  void add_row(std::span<const std::string_view> cells);
  void finish();

 private:
  static constexpr size_t kPendingBytes = 1 << 16;
  void flush_pending();

  std::ostream& out_;
  OutputFormat format_;
  std::vector<Column> columns_;
  size_t count_ = 0;
  std::string pending_;  // CSV or JSON text not yet handed to out
  std::vector<std::vector<std::string>> table_;
};

// A drive letter as the rows show it: upper case.
std::string drive_column(char letter);

}  // namespace vestrel::cli
