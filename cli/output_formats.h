#pragma once
// The scan command's rows and their three forms: aligned table, CSV (RFC 4180) and JSON.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "store/found_files.h"

namespace vestrel::cli {

struct ResultRow {
  std::string Drive;  // upper-case letter
  std::string FileSystem;
  int64_t Record = 0;
  std::string Name;
  std::string Path;
  int Status = 0;
  std::string StatusText;
  int64_t Size = 0;
  std::string Created;  // "YYYY-MM-DD HH:MM:SS", empty when none
  std::string Modified;
  std::string Type;
};

// The column names, in order: CSV header, JSON keys and table captions.
const std::vector<std::string>& result_columns();

enum class OutputFormat { Table, Csv, Json };

// Writes rows as they are produced: CSV and JSON at once, the table (its columns as wide as their
// widest cell) at finish.
class RowWriter {
 public:
  RowWriter(std::ostream& out, OutputFormat format);
  void add(const ResultRow& row);
  void finish();

 private:
  std::ostream& out_;
  OutputFormat format_;
  size_t count_ = 0;
  std::vector<std::vector<std::string>> table_;
};

// One CSV field, quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& text);

}  // namespace vestrel::cli
