// vestrel: the window. Arguments name volume images to list as drives from C: on.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <cstring>
#include <iostream>
#include <optional>

#include "app/version_info.h"
#include "app/window/main_window.h"

namespace {

constexpr char kUsage[] = R"(Usage: vestrel [OPTION]... [IMAGE]...
Vestrel finds deleted files on FAT12, FAT16, FAT32, exFAT and NTFS volumes and recovers them into
a folder, in a window. vestrel-cli is the same engine on the command line.

The IMAGEs (volume image files or block devices) are listed as drives C:, D:, ... in the order
given, before the system's block devices. Reading a block device needs the rights to open it,
usually root's.

Options:
  -h, --help     show this help and exit
      --version  show the version and exit
      --         every later argument is an IMAGE
Qt's own options are accepted as well, e.g. -platform offscreen.

The Help button opens the offline help, vestrel-help.html beside the program or in
share/vestrel of the installation. The settings are kept in ~/.config/Corvane/Vestrel.conf.
)";

// --help and --version answer without a display, before Qt starts; nullopt when neither is asked.
std::optional<int> answer_info_option(int argc, char** argv) {
  // The search ends at "--", so an image that is itself named --help can still be given after it.
  // Options of Qt are passed over here without complaint.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      vestrel::TVersionInfo version(vestrel::program_version_resource());
      std::cout << "vestrel " << version.GetValue("FileVersion") << "\n";
      return 0;
    }
  }
  return std::nullopt;
}

// For tools/screenshot.sh only: scan every listed drive, save a picture of the window there and quit.
void take_screenshot(vestrel::MainWindow& window, const QString& path) {
  // The timer fires only once app.exec() runs the event loop. A second one leaves half a second
  // for the expanded tree to be painted before the window is grabbed; the exit code tells the
  // calling script whether the picture was saved.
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
  // Has to come before QApplication, whose constructor ends the process when there is no display.
  if (const auto code = answer_info_option(argc, argv)) return *code;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vestrel");
  QApplication::setDesktopFileName("vestrel");
  QIcon built_in_icon;
  for (const QFileInfo& png : QDir(":/icons").entryInfoList()) built_in_icon.addFile(png.filePath());
  // The icon theme's own picture wins; the built-in set serves only when the theme has none of
  // that name.
  QApplication::setWindowIcon(QIcon::fromTheme("vestrel", built_in_icon));
  std::vector<std::string> images;
  bool options_end = false;
  // QApplication has already taken out the options it knows, so a dash left over here belongs to
  // an option nobody handles.
  for (const QString& arg : QApplication::arguments().mid(1)) {
    std::string path = arg.toStdString();
    if (!options_end && path == "--") {
      options_end = true;
      continue;
    }
    // A lone "-" counts as a path, and so does everything after "--".
    if (!options_end && path.size() > 1 && path[0] == '-') {
      std::cerr << "vestrel: unknown option '" << path << "'\nRun 'vestrel --help' for the options.\n";
      return 2;
    }
    images.push_back(path);
  }
  const QString screenshot = qEnvironmentVariable("VESTREL_SCREENSHOT");
  // A screenshot run passes false here, so the picture shows the given images and not the devices
  // of the machine. An empty variable counts as unset.
  vestrel::MainWindow window(std::move(images), screenshot.isEmpty());
  window.show();
  if (!screenshot.isEmpty()) take_screenshot(window, screenshot);
  return app.exec();
}
