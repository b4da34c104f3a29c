#pragma once
// The stored settings (QSettings "Corvane"/"Vestrel": the registry key on Windows, a file elsewhere).
#include <QString>

namespace vestrel {

inline constexpr char kLanguageValue[] = "language";
inline constexpr char kPathValue[] = "path";
inline constexpr char kKeepFoldersValue[] = "kfs";
inline constexpr char kDeepScanValue[] = "deep";
inline constexpr char kCarveValue[] = "carve";

// Whether any setting has been stored yet (the settings key exists).
bool settings_exist();
// An integer value; the default when absent or not a number.
int reg_read_integer(const char* name, int fallback);
QString reg_read_string(const char* name, const QString& fallback);
void reg_write_integer(const char* name, int value);
void reg_write_string(const char* name, const QString& value);
void reg_delete_value(const char* name);

}  // namespace vestrel
