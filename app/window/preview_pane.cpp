/*
 * Shows a preview as a note, a picture with its pixel size, and a text box, hiding whichever parts
 * have no content. show_note doubles as the reset: it empties and hides everything but the note,
 * and both clear and show_content begin from it.
 */
#include "app/window/preview_pane.h"

#include <QFontDatabase>
#include <QPainter>
#include <QVBoxLayout>

namespace vestrel {

void ScaledImage::setImage(const QImage& image) {
  image_ = image;
  update();
}

void ScaledImage::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QSize size = image_.size();
  // Only shrinks: a 400 x 200 image in a 200 x 200 widget is drawn at 200 x 100, while a smaller
  // one keeps its size and is centred.
  if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), image_);
}

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  Note = new QLabel(this);
  Note->setTextFormat(Qt::RichText);
  Note->setAlignment(Qt::AlignCenter);
  Note->setWordWrap(true);
  Note->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 10pt;"));
  Image = new ScaledImage(this);
  PixelSize = new QLabel(this);
  PixelSize->setAlignment(Qt::AlignCenter);
  Content = new QPlainTextEdit(this);
  Content->setReadOnly(true);
  Content->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(Note);
  layout->addWidget(Image, 1);
  layout->addWidget(PixelSize);
  layout->addWidget(Content, 1);
  // Comes last, since it uses all four child widgets.
  clear();
}

void PreviewPane::clear() { show_note(QString()); }

// The text is inserted as markup, so plain text must be escaped first, as show_content does.
void PreviewPane::show_note(const QString& html) {
  Note->setText(html.isEmpty() ? html : QStringLiteral("<p align=\"center\">") + html + QStringLiteral("</p>"));
  Note->setVisible(!html.isEmpty());
  Image->setImage(QImage());
  Image->hide();
  PixelSize->hide();
  Content->clear();
  Content->hide();
}

void PreviewPane::show_content(const PreviewContent& content, const QString& pixels_text) {
  // Must precede the rest, because it hides the image and text that the lines below may show
  // again.
  show_note(content.Note.toHtmlEscaped());
  if (!content.Image.isNull()) {
    Image->setImage(content.Image);
    Image->show();
    PixelSize->setText(QString(pixels_text).arg(content.PixelSize.width()).arg(content.PixelSize.height()));
    PixelSize->show();
  }
  if (!content.Text.isEmpty()) {
    // The default QFont undoes the fixed-width font that an earlier hex dump may have left.
    Content->setFont(content.Monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont());
    Content->setPlainText(content.Text);
    Content->show();
  }
}

}  // namespace vestrel
