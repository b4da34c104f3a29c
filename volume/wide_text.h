#pragma once
// The Windows API's UTF-16 text at the edge of the engine's UTF-8; used by the Windows binding only.
#include <string>

namespace vestrel {

std::wstring wide_text(const std::string& utf8);
std::string utf8_text(const wchar_t* wide, size_t count);
std::string utf8_text(const std::wstring& wide);
// A path for the wide file API: an absolute drive or share path longer than MAX_PATH gets the \\?\ prefix
// that lifts the limit.
std::wstring wide_path(const std::string& utf8_path);
// The system's message for a GetLastError code, without its line end.
std::string system_message(unsigned long code);

}  // namespace vestrel
