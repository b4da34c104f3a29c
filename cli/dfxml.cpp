/*
 * Writes the scan's listed files as a DFXML document: the sources first, then one volume element
 * per drive with its files inside. The text goes straight to the stream piece by piece, so the
 * order of the calls is the order of the elements. Byte runs come from the reader of each file's
 * file system, which works on the state and a hold shared by the files of one drive.
 */
#include "cli/dfxml.h"

#include <map>
#include <set>
#include <string>

#include "actions/file_system_readers.h"
#include "cli/date_text.h"

namespace vestrel::cli {

namespace {

// Text as XML character data; characters XML 1.0 cannot hold become "?".
std::string xml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would be
      // negative, fall below 0x20 and turn into "?". A tab is kept.
      default: out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
    }
  }
  return out;
}

// "dir/sub/name": the record's path below its drive's root, with forward slashes.
std::string file_name(const FileInfo& rec) {
  std::string path(rec.Path);
  // "C:\dir\sub\" with the name "a.txt" gives "dir/sub/a.txt". The name is appended without a
  // separator, so Path has to end with its own backslash.
  const size_t root = path.find(":\\");
  path = root == std::string::npos ? path : path.substr(root + 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path + rec.Name;
}

void time_element(std::ostream& out, const char* name, DateTime value) {
  DateText text;
  std::string when(format_date_time(value, text));
  // A file without this date gets no element at all.
  if (when.empty()) return;
  when[10] = 'T';
  out << "      <" << name << ">" << when << "Z</" << name << ">\n";
}

std::string ftype(const DriveInfo& drive) {
  std::string name = drive.FileSystem;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A drive with no file system name is listed as "raw".
  return name.empty() ? "raw" : name;
}

void file_object(std::ostream& out, AppState& state, VolumeHold& hold, const FileInfo& rec) {
  const DriveInfo& drive = state.ScannedDrives.at(static_cast<size_t>(rec.DriveIndex));
  out << "    <fileobject>\n      <filename>" << xml(file_name(rec)) << "</filename>\n";
  out << "      <filesize>" << rec.Size << "</filesize>\n      <unalloc>1</unalloc>\n";
  const bool ntfs = rec.FileSystem == "NTFS";
  if (ntfs) out << "      <inode>" << rec.RecordNo << "</inode>\n";
  // NTFS keeps the record's change time apart from the content's modification time.
  time_element(out, "mtime", ntfs ? rec.ContentModified : rec.Modified);
  if (ntfs) time_element(out, "ctime", rec.Modified);
  time_element(out, "crtime", rec.Created);
  const FileSystemReader* reader = reader_for(rec.FileSystem);
  std::vector<ContentRun> runs;
  // Byte runs are left out when the file system has no reader, when its reader cannot list them,
  // or when the file is empty.
  if (reader && reader->ContentRuns && rec.Size > 0) runs = reader->ContentRuns(state, hold, rec);
  if (!runs.empty()) {
    out << "      <byte_runs>\n";
    for (const ContentRun& run : runs) {
      // Stopping at the first run past the end counts on runs in rising FileOffset order.
      if (run.FileOffset >= rec.Size) break;
      // The last run may reach beyond the file's end and is cut to its size: a run of 4096 bytes
      // at file offset 4096 in a 5000-byte file gets the length 904.
      const int64_t len = std::min(run.Length, rec.Size - run.FileOffset);
      out << "       <byte_run file_offset='" << run.FileOffset << "' fs_offset='" << run.Offset << "' img_offset='"
          << run.Offset + drive.Source.Offset << "' len='" << len << "'/>\n";
    }
    out << "      </byte_runs>\n";
  }
  out << "    </fileobject>\n";
}

}  // namespace

void write_dfxml(std::ostream& out, AppState& state) {
  // VESTREL_VERSION must be a string literal, because it is joined with its neighbours at compile
  // time.
  out << "<?xml version='1.0' encoding='UTF-8'?>\n"
         "<dfxml xmlns='http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML'\n"
         "  xmlns:dc='http://purl.org/dc/elements/1.1/' version='1.0'>\n"
         "  <metadata>\n    <dc:type>Disk Image</dc:type>\n  </metadata>\n"
         "  <creator version='1.0'>\n    <program>vestrel-cli</program>\n    <version>" VESTREL_VERSION
         "</version>\n  </creator>\n";
  // Several drives can lie in one image; the set lets each path through once, in the order of the
  // drives.
  std::set<std::string> sources;
  for (const DriveInfo& drive : state.ScannedDrives)
    if (drive.Selected == 1 && sources.insert(drive.Source.Path).second)
      out << "  <source>\n    <image_filename>" << xml(drive.Source.Path) << "</image_filename>\n  </source>\n";
  // The map orders the volumes by drive index, and within each the files keep the order of
  // state.Files. It holds pointers into that list, so the list must not change until the loops
  // below are done. A drive without listed files gets no volume element.
  std::map<int32_t, std::vector<const FileInfo*>> by_drive;
  for (const FileInfo& rec : state.Files)
    if (rec.Checked && !rec.Name.empty()) by_drive[rec.DriveIndex].push_back(&rec);
  for (const auto& [index, files] : by_drive) {
    const DriveInfo& drive = state.ScannedDrives.at(static_cast<size_t>(index));
    out << "  <volume offset='" << drive.Source.Offset << "'>\n    <partition_offset>" << drive.Source.Offset
        << "</partition_offset>\n    <ftype_str>" << xml(ftype(drive)) << "</ftype_str>\n";
    VolumeHold hold;
    for (const FileInfo* rec : files) {
      state.pump();
      file_object(out, state, hold, *rec);
    }
    out << "  </volume>\n";
  }
  out << "</dfxml>\n";
}

}  // namespace vestrel::cli
