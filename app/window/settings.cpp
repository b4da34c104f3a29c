/*
 * Each call opens its own short-lived QSettings on the one store, so nothing is cached here and a
 * read sees what an earlier write left. Writes and deletes sync before they return.
 */
#include "app/window/settings.h"

#include <QSettings>

namespace vestrel {

namespace {
QSettings open_settings() { return QSettings(QStringLiteral("Corvane"), QStringLiteral("Vestrel")); }
}  // namespace

bool settings_exist() { return !open_settings().allKeys().isEmpty(); }

int reg_read_integer(const char* name, int fallback) {
  // The value is parsed from its text: "12" gives 12, while an absent value becomes empty text,
  // which does not parse.
  bool ok = false;
  const int value = open_settings().value(name).toString().toInt(&ok);
  return ok ? value : fallback;
}

QString reg_read_string(const char* name, const QString& fallback) {
  // Only an absent value gives the fallback; a stored empty string is returned as it is.
  const QVariant value = open_settings().value(name);
  return value.isValid() ? value.toString() : fallback;
}

// Integers are stored as their decimal text, as every value is a string.
void reg_write_integer(const char* name, int value) { reg_write_string(name, QString::number(value)); }

void reg_write_string(const char* name, const QString& value) {
  QSettings s = open_settings();
  s.setValue(name, value);
  s.sync();
}

void reg_delete_value(const char* name) {
  QSettings s = open_settings();
  s.remove(name);
  s.sync();
}

}  // namespace vestrel
