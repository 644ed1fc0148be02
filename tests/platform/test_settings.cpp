/*
 * Checks that registry-style keys and plain paths lead to the right ini file, that values written
 * by one store are read back by another, and that a failed write keeps the previous file. The
 * fixture points the configuration folder at a directory named after the process, so key-based
 * paths resolve below it and leave the user's own settings alone. The last test works without that
 * fixture and passes a full path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/settings/IniFile.h"

namespace vemora {
namespace {

class Settings : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("vemora-ini-" + std::to_string(getpid()));
    // Paths derived from a key start at this variable, so it has to be set before a test names or
    // opens a store.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dir);
  }
};

TEST_F(Settings, RegistryPathsMapToIniFilesUnderTheConfigFolder) {
  const std::string base = dir.string();
  struct Case { const char16_t* key; std::string file; };
  // The leading Software part is dropped in either letter case, and the last part gets the .ini
  // suffix. Parts that are ".." vanish instead of climbing, so the third key ends at etc/x.ini
  // below the base folder.
  const Case cases[] = {{u"\\Software\\Ruzu Vezazaz", base + "/Ruzu Vezazaz.ini"},
                        {u"\\software\\A\\B", base + "/A/B.ini"},
                        {u"\\Software\\..\\..\\etc\\x", base + "/etc/x.ini"}};
  for (const Case& c : cases) EXPECT_EQ(UnicodeToUtf8(RegistryKeyToIniFileName(c.key)), c.file);
}

TEST_F(Settings, WriteAndReadBack) {
  {
    auto store = OpenSettingsStore(u"\\Software\\Ruzu Vezazaz");
    store->WriteInteger(u"Form5.TfrxDesignerForm", u"Units", 1);
    store->WriteString(u"Раздел", u"Имя", u"Значение");
  }
  std::ifstream in(dir / "Ruzu Vezazaz.ini");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Form5.TfrxDesignerForm]\nUnits=1\n"), std::string::npos) << text;
  TRegistryIniFile again(u"\\Software\\Ruzu Vezazaz");
  // Section and key are looked up without regard to case, although the file keeps the spelling
  // first written.
  EXPECT_EQ(again.ReadInteger(u"form5.tfrxdesignerform", u"UNITS", 0), 1);
  EXPECT_EQ(again.ReadString(u"Раздел", u"Имя", u""), u"Значение");
  EXPECT_EQ(again.ReadInteger(u"Раздел", u"Имя", 7), 7);  // not a number
  EXPECT_EQ(again.ReadInteger(u"none", u"Units", 3), 3);
  // A path that is not a registry key names the ini file itself.
  const auto plain = dir / "plain.ini";
  OpenSettingsStore(Utf8ToUnicode(plain.string()))->WriteBool(u"S", u"B", true);
  EXPECT_TRUE(TIniFile(Utf8ToUnicode(plain.string())).ReadBool(u"S", u"B", false));
}

}  // namespace
}  // namespace vemora

namespace vemora {
namespace {

std::string FailedWriteIni() {
  const std::string Path = std::string(::testing::TempDir()) + "settings_keep.ini";
  std::remove(Path.c_str());
  return Path;
}

TEST(IniFileWrites, AFailedWriteLeavesTheOldFileWhole) {
  const std::string Path = FailedWriteIni();
  {
    TIniFile F(Utf8ToUnicode(Path));
    F.WriteString(u"A", u"k", u"old");
  }
  // the temporary file's place is taken by a folder: the write fails
  std::filesystem::create_directory(Path + ".tmp");
  TIniFile F(Utf8ToUnicode(Path));
  EXPECT_THROW(F.WriteString(u"A", u"k", u"new"), EFOpenError);
  EXPECT_EQ(ReadFileBytes(Utf8ToUnicode(Path)), "[A]\nk=old\n\n");
  // A folder left here would make the first write of a later run fail too.
  std::filesystem::remove_all(Path + ".tmp");
  std::remove(Path.c_str());
}

}  // namespace
}  // namespace vemora
