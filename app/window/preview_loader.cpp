/*
 * Runs each recovery and decoding on its own thread and hands the result back through a queued
 * call. Both start and cancel raise generation_, and deliver drops a result whose number is no
 * longer current.
 */
#include "app/window/preview_loader.h"

#include <algorithm>

namespace vestrel {

PreviewLoader::~PreviewLoader() {
  cancel();
  // The workers' lambdas hold a raw this, so they must end before the loader does.
  for (const QPointer<QThread>& worker : workers_)
    if (worker) worker->wait();
}

void PreviewLoader::start(const DriveInfo& drive, const FileInfo& record, const DeviceOpener& opener, int language_base) {
  cancel();
  const uint64_t generation = ++generation_;
  auto recovery = std::make_shared<MemoryRecovery>(drive, record, opener);
  current_ = recovery;
  // The lambda shares ownership of recovery, so resetting current_ in cancel does not destroy it
  // while run() is working.
  QThread* worker = QThread::create([this, recovery, record, language_base, generation] {
    const RecoveredBytes bytes = recovery->run();
    if (bytes.Stopped) return;
    const PreviewContent content = make_preview(bytes, record, language_base);
    // Queued to the interface thread; dropped when the loader is gone by then.
    QMetaObject::invokeMethod(this, [this, generation, content] { deliver(generation, content); }, Qt::QueuedConnection);
  });
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  // A QPointer turns null once its finished thread is deleted, and those entries are dropped here.
  workers_.erase(std::remove_if(workers_.begin(), workers_.end(), [](const QPointer<QThread>& w) { return w.isNull(); }),
                 workers_.end());
  workers_.emplace_back(worker);
  worker->start();
}

void PreviewLoader::cancel() {
  ++generation_;
  if (current_) current_->cancel();
  current_.reset();
}

void PreviewLoader::deliver(uint64_t generation, const PreviewContent& content) {
  if (generation != generation_) return;
  current_.reset();
  emit ready(content);
}

}  // namespace vestrel
