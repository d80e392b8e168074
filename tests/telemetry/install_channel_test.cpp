/*
 * Checks how the install channel is read from an executable path: a backslash-separated
 * WindowsApps folder in any letter case means "store", while forward-slash paths, a file merely
 * named like the folder, and the empty path mean "direct".
 */
#include <gtest/gtest.h>

#include "telemetry/install_channel.h"

namespace qm {
namespace {

TEST(InstallChannel, StoreOnlyForAWindowsAppsFolderInAnyCase) {
  struct Case {
    std::string_view path;
    std::string_view channel;
  };
  const Case cases[] = {
      {"C:\\Program Files\\WindowsApps\\Quillmark_1.0\\quillmark.exe", "store"},
      {"C:\\PROGRAM FILES\\WINDOWSAPPS\\Q\\q.exe", "store"},
      {"\xff\\windowsapps\\q.exe", "store"},
      {"C:\\Users\\me\\WindowsApps.exe", "direct"},
      {"/opt/WindowsApps/quillmark", "direct"},
      {"/usr/bin/quillmark", "direct"},
      {"", "direct"},
  };
  for (const Case& c : cases) EXPECT_EQ(channel_for_executable_path(c.path), c.channel) << c.path;
}

TEST(InstallChannel, ThisProgramIsADirectInstall) { EXPECT_EQ(install_channel(), "direct"); }

}  // namespace
}  // namespace qm
