#pragma once
// The preview pane: a red note line, a decoded image scaled to fit with its pixel size, or text or
// a hex dump.
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include "app/window/preview_content.h"

namespace vestrel {

// Draws an image as large as fits, keeping its aspect ratio, never larger than it is.
class ScaledImage : public QWidget {
  Q_OBJECT
 public:
  explicit ScaledImage(QWidget* parent = nullptr) : QWidget(parent) {}
  void setImage(const QImage& image);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

class PreviewPane : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewPane(QWidget* parent = nullptr);
  // Shows the content; pixels_text is the "%1 × %2 pixels" text of the current language.
  void show_content(const PreviewContent& content, const QString& pixels_text);
  // Shows only a note (an empty one leaves the pane blank).
  void show_note(const QString& html);
  void clear();

  QLabel* Note;
  ScaledImage* Image;
  QLabel* PixelSize;
  QPlainTextEdit* Content;
};

}  // namespace vestrel
