#pragma once
// The addresses that Help, Update and the two link labels hand to the desktop (set by the build).
namespace vestrel {

inline constexpr char kHelpFileName[] = "vestrel-help.html";
// Where an installed program finds the help file, relative to the program's folder (e.g. ../share/vestrel).
inline constexpr char kInstalledHelpFolder[] = VESTREL_INSTALLED_HELP_FOLDER;
inline constexpr char kSiteUrl[] = VESTREL_SITE_URL;
inline constexpr char kHelpPageUrl[] = VESTREL_HELP_URL;
inline constexpr char kDownloadUrl[] = VESTREL_DOWNLOAD_URL;
inline constexpr char kSupportMail[] = VESTREL_SUPPORT_MAIL;

}  // namespace vestrel
