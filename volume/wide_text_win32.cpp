#include "volume/wide_text.h"

#include <windows.h>

#include "base/ansi_text.h"

namespace vestrel {

std::wstring wide_text(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string utf8_text(const wchar_t* wide, size_t count) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return to_ansi(reinterpret_cast<const char16_t*>(wide), count);
}

std::string utf8_text(const std::wstring& wide) { return utf8_text(wide.data(), wide.size()); }

std::wstring wide_path(const std::string& utf8_path) {
  std::wstring path = wide_text(utf8_path);
  if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  // The prefix turns off the system's own clean-up of the path, so it gets a full path with backslashes.
  std::wstring full(32768, L'\0');
  const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string system_message(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n ? utf8_text(text, n) : "Windows error " + std::to_string(code);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) message.pop_back();
  return message;
}

}  // namespace vestrel
