// vestrel: the window. Arguments name volume images to list as drives from C: on.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <iostream>

#include "app/window/main_window.h"

namespace {

// For tools/screenshot.sh only: scan every listed drive, save a picture of the window there and quit.
void take_screenshot(vestrel::MainWindow& window, const QString& path) {
  QTimer::singleShot(300, &window, [&window, path] {
    window.MenuItem3Click();
    window.StartAdvToolButtonClick();
    window.AdvNavBarLeft->setActivePanel(0);
    window.FolderHTMLTreeView->expandAll();
    QTimer::singleShot(500, &window, [&window, path] {
      const bool saved = window.grab().save(path);
      if (!saved) std::cerr << "vestrel: cannot save " << path.toStdString() << "\n";
      QApplication::exit(saved ? 0 : 1);
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vestrel");
  std::vector<std::string> images;
  for (const QString& arg : QApplication::arguments().mid(1)) {
    std::string path = arg.toStdString();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) && !std::filesystem::is_block_file(path, ec)) {
      std::cerr << "vestrel: cannot open '" << path << "': no such image file or block device\n";
      return 2;
    }
    images.push_back(path);
  }
  const QString screenshot = qEnvironmentVariable("VESTREL_SCREENSHOT");
  vestrel::MainWindow window(std::move(images), screenshot.isEmpty());
  window.show();
  if (!screenshot.isEmpty()) take_screenshot(window, screenshot);
  return app.exec();
}
