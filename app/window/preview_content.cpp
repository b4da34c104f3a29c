/*
 * Turns recovered bytes and their record into the note, image or text to show. Empty data is
 * answered first; then decode_image is tried if an image is expected or the bytes do not look like
 * text, and text or a hex dump is the fallback. A failed decode leaves the result untouched for
 * that fallback.
 */
#include "app/window/preview_content.h"

#include <QBuffer>
#include <QImageReader>

#include "actions/preview.h"
#include "base/text_table.h"

namespace vestrel {

namespace {

QString tr_text(int base, int n) { return QString::fromStdString(get_text(base, n)); }

// False when Qt cannot make an image of the bytes.
bool decode_image(const std::vector<uint8_t>& data, PreviewContent& out) {
  // fromRawData does not copy, so data has to outlive raw and the reader; all of them are done
  // within this call.
  QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  QBuffer buffer(&raw);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (!reader.canRead()) return false;
  // Asked before read(), so that a large picture can be scaled while decoding: 4000 x 3000 comes
  // out as 1024 x 768.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kPreviewImageSide || size.height() > kPreviewImageSide))
    reader.setScaledSize(size.scaled(kPreviewImageSide, kPreviewImageSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) return false;
  // The decoded image may be scaled down, so its own size is used only when the reader could not
  // tell the original one.
  out.PixelSize = size.isValid() ? size : image.size();
  out.Image = std::move(image);
  return true;
}

}  // namespace

PreviewContent make_preview(const RecoveredBytes& bytes, const FileInfo& record, int language_base) {
  PreviewContent out;
  const std::vector<uint8_t>& data = bytes.Data;
  if (data.empty()) {
    out.Note = tr_text(language_base, record.Size > 0 ? kTextPreviewNotForType : kTextPreviewEmptyFile);
    if (record.Size > 0) out.Text = QString::fromStdString(bytes.Problem);
    return out;
  }
  const ExpectedContent expected = expected_content(record);
  const bool text = looks_like_text(data);
  if (expected.Kind == PreviewKind::Image || !text) {
    if (decode_image(data, out)) {
      if (record.Status == 0) out.Note = tr_text(language_base, kTextPreviewClustersTaken);
      return out;
    }
    if (expected.Kind == PreviewKind::Image)
      out.Note = tr_text(language_base, kTextPreviewNotLikeImage).arg(QString::fromStdString(expected.Format));
  }
  if (text) {
    out.Text = QString::fromUtf8(preview_text(data));
  } else {
    if (expected.Kind == PreviewKind::Text) out.Note = tr_text(language_base, kTextPreviewNotLikeText);
    out.Text = QString::fromLatin1(hex_dump(data));
    out.Monospace = true;
  }
  // A mismatch note set above takes precedence over this one.
  if (out.Note.isEmpty() && record.Status == 0) out.Note = tr_text(language_base, kTextPreviewClustersTaken);
  return out;
}

}  // namespace vestrel
