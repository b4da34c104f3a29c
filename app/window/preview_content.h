#pragma once
// What the preview pane shows of a found file, made from its first bytes off the interface thread.
#include <QImage>
#include <QSize>
#include <QString>

#include "actions/memory_recovery.h"

namespace vestrel {

struct PreviewContent {
  QString Note;      // the red line above the content; empty for none
  QImage Image;      // decoded, at most kPreviewImageSide on its longer side
  QSize PixelSize;   // the image's own size
  QString Text;      // text, or a hex dump when Monospace
  bool Monospace = false;
};

// Large enough for a tall pane; a JPEG twice as large or more is decoded at a half, quarter or eighth
// of its size, which is what makes a phone photo quick.
constexpr int kPreviewImageSide = 1024;

// Decodes an image with Qt when the name or the content says it is one, else shows text or a hex
// dump; says so when the content does not match the name, when the file's clusters are all taken
// and when nothing could be read. Safe on any thread.
PreviewContent make_preview(const RecoveredBytes& bytes, const FileInfo& record, int language_base);

}  // namespace vestrel
