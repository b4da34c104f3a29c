#pragma once
// The file-type table: 66 named types found by the extension of a file's name, with their counts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vestrel {

struct ResultsState;

struct FileType {
  uint16_t Index = 0;  // equal to the row's position
  std::string TypeName;
  int32_t FileCount = 0;
};

struct ExtensionRow {
  std::string Extension;  // upper case, dot included; row 113 is the empty extension
  uint16_t TypeRow = 0;
};

constexpr uint16_t kTypeRowCount = 67;   // rows 0 (no type) to 66
constexpr uint16_t kOtherFilesType = 65;

struct TypeTable {
  std::vector<FileType> Rows;             // kTypeRowCount rows
  std::vector<ExtensionRow> Extensions;   // entry 0 is empty and never compared; rows 1 to 114
  // Each extension's first row, for the lookups, by extension_key.
  std::unordered_map<uint64_t, uint16_t> FirstRowOf;
};

// All rows with their names and extensions, every count 0.
TypeTable build_type_table();

// An extension (dot included) of up to seven bytes as one number, a-z upper-cased, with its length; none for a
// longer one, which no row lists.
std::optional<uint64_t> extension_key(std::string_view extension);

// The type row of a file name: by the text from its last dot, a-z upper-cased; Other Files when unknown.
uint16_t type_of_name(const TypeTable& table, const std::string& name);

// Rebuilds the table, gives every record of the store its TypeIndex, counts them and draws the type tree.
void assign_types(ResultsState& state);

// Rebuilds the type tree from the counts: one node per type with files, sorted by text.
void draw_types(ResultsState& state);

// The type tree's node at this path of child positions (empty: the root) was chosen.
void type_tree_change(ResultsState& state, const std::vector<int>& node_path);

}  // namespace vestrel
