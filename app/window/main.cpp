// vestrel: the window. Arguments name volume images to list as drives from C: on.
#include <QApplication>
#include <filesystem>
#include <iostream>

#include "app/window/main_window.h"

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
  vestrel::MainWindow window(std::move(images));
  window.show();
  return app.exec();
}
