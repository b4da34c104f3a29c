/*
 * Sorts found files into types by extension and shows the counts as a tree. assign_types rebuilds
 * the table, which zeroes the counts, then stores a row number in each record and counts it, and
 * draw_types makes nodes from those counts. A click comes back through type_tree_change, which
 * turns the node into a row number for set_folder_filter. Records, nodes and filter all share that
 * row number, so the order of kTypes must agree with the row constants in the header.
 */
#include "results/file_types.h"

#include <initializer_list>

#include "results/results_state.h"
#include "results/folder_tree.h"

namespace vestrel {

namespace {

// An initializer_list only points at its elements. Those of kTypes live as long as the static
// table, but a TypeSpec made elsewhere must not outlive the list it was built from.
struct TypeSpec {
  const char* Name;
  std::initializer_list<const char*> Extensions;
};

// Row by row; the extension rows are numbered from 1 in this order. The empty extension (Other Files)
// is row 113 and ".PSD" row 114; ".WKS" stands under types 21 and 32, and the first row wins.
const TypeSpec kTypes[kTypeRowCount] = {
    {"", {}},
    {"AutoCAD Drawing", {".DWG"}},
    {"AutoCAD DX", {".DXF"}},
    {"Bitmap", {".BMP"}},
    {"COREL Draw", {".CDR"}},
    {"Encapsulated Postscript", {".EPS"}},
    {"Enhanced Metafile", {".EMF"}},
    {"Font", {".FON"}},
    {"GIF graphics", {".GIF"}},
    {"JPEG Standard Graphics", {".JPG", ".JPEG"}},
    {"PaintShop Pro", {".PSP"}},
    {"PNG Graphics", {".PNG"}},
    {"ShockWave Flash", {".SWF"}},
    {"TIFF Graphics", {".TIF", ".TIFF", ".EPX", ".NEF"}},
    {"TrueType Font", {".TTF"}},
    {"Windows Metafile", {".WMF"}},
    {"XARA Graphics", {".XAR"}},
    {"3d Studio Max", {".MAX"}},
    {"Adobe PageMaker", {".PMD", ".P65"}},
    {"Help", {".HLP"}},
    {"HTML Documents", {".HTM", ".HTML", ".SHTML", ".PHTML", ".PHP"}},
    {"Lotus 123", {".WK1", ".WK2", ".WK3", ".WK4", ".WKS", ".FM3", ".WB1", ".123"}},
    {"Lotus WordPro", {".LWP"}},
    {"MS Excel WorkSheet", {".XLS", ".XLA", ".XLT"}},
    {"MS OneNote", {".ONE"}},
    {"MS Photodraw", {".MIX"}},
    {"MS PowerPoint Presentation", {".PPT"}},
    {"MS Project", {".MPP"}},
    {"MS Publisher", {".PUB", ".PUZ"}},
    {"MS Visio Drawing", {".VSD", ".VSS", ".VST"}},
    {"MS Word Documents", {".DOC", ".DOT", ".ASD"}},
    {"MS Write/WordPad", {".WRI"}},
    {"MS Works 4 Database", {".WDB", ".WPS", ".WKS"}},
    {"MS Outlook MSG", {".MSG"}},
    {"MS Money", {".MNY"}},
    {"MS Outlook Address", {".WAB", ".PST", ".PAB"}},
    {"MS Outlook Express", {".DBX"}},
    {"MS Access Database", {".MDB"}},
    {"PDF Document", {".PDF"}},
    {"QuattroPro 7", {".QPW"}},
    {"Rich Text Document", {".RTF"}},
    {"SureThing CD Labeler", {".DSN", ".STD"}},
    {"Text Documents", {".TXT"}},
    {"Unknown OLE", {".$$$"}},
    {"WordPrefect 6 and 7", {".WPD", ".WCM", ".WPT"}},
    {"WordPrefect Documents and Graphics v8", {".WPG"}},
    {"XML Documents", {".XML", ".XSL", ".SVG"}},
    {"Cabinet compression", {".CAB"}},
    {"GZIP compression", {".GZ", ".GZIP"}},
    {"LZH compression", {".LZH"}},
    {"RAR compression", {".RAR"}},
    {"TAR archive", {".TAR"}},
    {"ZIP compression", {".ZIP", ".JAR"}},
    {"ASF,WMA,WMV Multimedia", {".ASF", ".WMA", ".WMV", ".ASX"}},
    {"Audio Interchange", {".AIF", ".AIFF"}},
    {"AVI Multimedia", {".AVI"}},
    {"Quicktime MOV Multimedia", {".MOV"}},
    {"MP3 Music", {".MP", ".MP1", ".MP2", ".MP3"}},
    {"MPEG Multimedia", {".MPG", ".MPEG", ".M1V", ".VRO"}},
    {"Musical Instrument Digital Interface", {".MID", ".MIDI"}},
    {"RealAudio", {".SIB", ".LIB"}},
    {"WAFE Multimedia", {".WAV"}},
    {"Generic Email", {}},
    {"Internet Favorites", {".MBX", ".URL"}},
    {"DBase-FoxPro Database", {".DBF", ".SCX", ".DBC"}},
    {"Other Files", {""}},
    {"Adobe Photoshop", {".PSD"}},
};

}  // namespace

TypeTable build_type_table() {
  TypeTable table;
  table.Rows.reserve(kTypeRowCount);
  // The placeholder takes position 0, so that the real extension rows start at 1.
  table.Extensions.push_back({});
  for (uint16_t row = 0; row < kTypeRowCount; ++row) {
    table.Rows.push_back({row, kTypes[row].Name, 0});
    for (const char* ext : kTypes[row].Extensions) {
      table.Extensions.push_back({ext, row});
      // try_emplace leaves an existing key alone, which is what lets the first row win. The key is
      // dereferenced unchecked, so an extension added to kTypes must not exceed seven bytes, dot
      // included.
      table.FirstRowOf.try_emplace(*extension_key(ext), row);
    }
  }
  return table;
}

// The length goes into the top byte and the characters into the bytes below, the first one lowest.
// For ".gz" that gives 0x03000000005A472E: length 3, then Z, G and the dot.
std::optional<uint64_t> extension_key(std::string_view extension) {
  if (extension.size() > 7) return std::nullopt;
  uint64_t key = uint64_t{extension.size()} << 56;
  for (size_t i = 0; i < extension.size(); ++i) {
    char c = extension[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Without the unsigned char cast a byte above 127 would be sign-extended and overwrite the
    // higher bytes of the key.
    key |= uint64_t{static_cast<unsigned char>(c)} << (8 * i);
  }
  return key;
}

// Only the last dot counts: "a.tar.gz" is looked up as ".GZ". A name without a dot, with an
// unlisted extension or with one too long for a key ends in Other Files, so row 0 is never
// returned.
uint16_t type_of_name(const TypeTable& table, const std::string& name) {
  const size_t dot = name.rfind('.');
  const auto key = extension_key(dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot));
  if (!key) return kOtherFilesType;
  const auto found = table.FirstRowOf.find(*key);
  return found == table.FirstRowOf.end() ? kOtherFilesType : found->second;
}

void assign_types(ResultsState& state) {
  state.Types = build_type_table();
  for (FileInfo& rec : state.Files) {
    rec.TypeIndex = type_of_name(state.Types, rec.Name);
    // Every record is counted, whatever the current filter hides, so a node may show more files
    // than its view lists.
    ++state.Types.Rows[rec.TypeIndex].FileCount;
  }
  draw_types(state);
}

void draw_types(ResultsState& state) {
  TreeNode root;
  root.Text = state.text(kTextMyComputer);
  root.Picture = 0;
  root.Expanded = true;
  for (const FileType& t : state.Types.Rows) {
    if (t.FileCount <= 0) continue;
    TreeNode node;
    node.Text = t.TypeName + " (" + std::to_string(t.FileCount) + ")";
    // Picture 0 belongs to the root, so the types' pictures start one later.
    node.Picture = t.Index + 1;
    // Sorting changes the node positions, so the row has to travel with the node.
    node.Ref = t.Index;
    root.Children.push_back(std::move(node));
  }
  sort_tree(root);
  state.TypeTree = std::move(root);
}

void type_tree_change(ResultsState& state, const std::vector<int>& node_path) {
  // Row 0 means no type restriction; the root, a deeper path or a position out of range all keep
  // it.
  uint16_t row = 0;
  if (node_path.size() == 1 && node_path[0] >= 0 &&
      static_cast<size_t>(node_path[0]) < state.TypeTree.Children.size())
    row = static_cast<uint16_t>(state.TypeTree.Children[static_cast<size_t>(node_path[0])].Ref);
  set_folder_filter(state, 0, 0, row);
}

}  // namespace vestrel
