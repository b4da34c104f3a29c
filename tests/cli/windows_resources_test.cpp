// The version resource and the application manifest that the Windows build links into vestrel-cli.exe.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <span>
#include <string>

#include "app/version_info.h"
#include "tests/cli/cli_runner.h"
#ifdef _WIN32
#include "volume/wide_text.h"
#endif

namespace vestrel::test {
namespace {

TEST(WindowsResources, VersionResourceAndManifestAreInTheProgram) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only: the resources are linked into the Windows build";
#else
  const HMODULE exe = ::LoadLibraryExW(wide_path(VESTREL_CLI_PATH).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr);
  auto resource = [exe](LPCWSTR type) -> std::span<const uint8_t> {
    const HRSRC found = ::FindResourceW(exe, MAKEINTRESOURCEW(1), type);
    if (!found) return {};
    return {static_cast<const uint8_t*>(::LockResource(::LoadResource(exe, found))), ::SizeofResource(exe, found)};
  };

  TVersionInfo info(resource(RT_VERSION));
  ASSERT_TRUE(info.Parse());
  // The values the window's embedded resource has: the project's version, its short form as the product's.
  const std::string version = run_cli({"--version"}).Out;
  EXPECT_EQ("vestrel-cli " + info.GetValue("FileVersion") + "\n", version);
  int major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(info.GetValue("FileVersion").c_str(), "%d.%d.%d", &major, &minor, &patch), 3);
  EXPECT_EQ(info.GetValue("ProductVersion"), std::to_string(major) + "." + std::to_string(minor) + std::to_string(patch));
  EXPECT_EQ(info.GetValue("ProductName"), "Vestrel");
  EXPECT_EQ(info.GetValue("CompanyName"), "Corvane");
  EXPECT_EQ(info.Translations(), std::vector<uint32_t>{(1252u << 16) | 0x0C09u});

  const std::span<const uint8_t> manifest = resource(RT_MANIFEST);
  const std::string text(manifest.begin(), manifest.end());
  EXPECT_NE(text.find(">UTF-8</activeCodePage>"), std::string::npos) << text;
  EXPECT_NE(text.find(">true</longPathAware>"), std::string::npos) << text;
  EXPECT_NE(text.find(">PerMonitorV2</dpiAwareness>"), std::string::npos) << text;
  // An elevated console tool could not run from a script without a prompt.
  EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos) << text;
  ::FreeLibrary(exe);
#endif
}

}  // namespace
}  // namespace vestrel::test
