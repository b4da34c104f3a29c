#pragma once
// Reads and decodes one found file's preview on a worker thread at a time; a new start or a
// cancel drops the one in progress, whose result is never delivered.
#include <QObject>
#include <QPointer>
#include <QThread>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/window/preview_content.h"

namespace vestrel {

class PreviewLoader : public QObject {
  Q_OBJECT
 public:
  explicit PreviewLoader(QObject* parent = nullptr) : QObject(parent) {}
  // Cancels what runs and waits for the workers.
  ~PreviewLoader() override;

  // Copies the drive and the record now, so the worker never reads the store.
  void start(const DriveInfo& drive, const FileInfo& record, const DeviceOpener& opener, int language_base);
  void cancel();
  // True while a started preview has not been delivered or cancelled.
  bool busy() const { return current_ != nullptr; }

 signals:
  void ready(const vestrel::PreviewContent& content);

 private:
  void deliver(uint64_t generation, const PreviewContent& content);

  uint64_t generation_ = 0;
  std::shared_ptr<MemoryRecovery> current_;
  std::vector<QPointer<QThread>> workers_;
};

}  // namespace vestrel
