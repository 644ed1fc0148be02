/*
 * Runs Pascal scripts that write and read ini data through TIniFile and TMemIniFile, then compares
 * the script's variables, and in some tests the bytes on disk, with exact text. Each test makes
 * its own BindingScript, runs one script in it and reads the globals back by name. Tests that
 * touch the disk first get a path with no file behind it and paste it into the script source. Line
 * ends differ by route: text taken through a string list has CRLF, while the saved file has bare
 * LF.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BindingScript.h"
#include "platform/rtl/Streams.h"
#include "platform/settings/IniFile.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::test;

namespace {

std::string Str(const Variant& V) { return UnicodeToUtf8(fsToStr(V)); }

// Builds the path from the test's own short name, so "round" gives b1_round.ini in the temp
// directory, and deletes a leftover file there. No file is created: the caller gets a free path,
// and a file found there later was written by the script.
std::string TempIni(const char* Name) {
  const std::string Path = std::string(::testing::TempDir()) + "b1_" + Name + ".ini";
  std::remove(Path.c_str());
  return Path;
}

TEST(IniBindings, WriteStringAndReadSectionValuesRoundTripThroughAFile) {
  const std::string Path = TempIni("round");
  BindingScript B;
  // F is freed before G opens the same path, so what G reads has passed through the file.
  // SectionExists and ValueExists are asked in another letter case than was written, and both must
  // still match.
  ASSERT_TRUE(B.Run("var F, G: TIniFile; L: TStringList; t, fn: String; n, i: Integer; ok: Boolean;\r\n"
                    "begin F := TIniFile.Create('" + Path + "'); F.WriteString('Main', 'Name', 'Лоток');\r\n"
                    "  F.WriteInteger('Main', 'Size', 42); fn := F.FileName; F.Free;\r\n"
                    "  G := TIniFile.Create('" + Path + "'); L := TStringList.Create;\r\n"
                    "  G.ReadSectionValues('Main', L); t := L.Text; i := G.ReadInteger('Main', 'Size', 0);\r\n"
                    "  ok := G.SectionExists('main') and G.ValueExists('MAIN', 'name'); G.Free; L.Free; end."));
  EXPECT_EQ(Str(B.Get(u"t")), "Name=Лоток\r\nSize=42\r\n");
  EXPECT_EQ(fsToInt(B.Get(u"i")), 42);
  EXPECT_TRUE(fsToBool(B.Get(u"ok")));
  EXPECT_EQ(Str(B.Get(u"fn")), Path);
  // The file is UTF-8 without a byte order mark, has no spaces around the equals sign and ends the
  // section with an empty line.
  EXPECT_EQ(ReadFileBytes(Utf8ToUnicode(Path)), "[Main]\nName=Лоток\nSize=42\n\n");
  std::remove(Path.c_str());
}

TEST(IniBindings, MemoryIniKeepsCyrillicKeysAndWritesOnlyWhenAsked) {
  const std::string Path = TempIni("memory");
  BindingScript B;
  // The lookup differs from the written section and key in the case of Cyrillic letters, so an
  // ASCII-only comparison would miss and return the default '-'. The script frees M without asking
  // it to save, which is why no file may exist afterwards.
  ASSERT_TRUE(B.Run("var M: TMemIniFile; L: TStringList; v, t: String;\r\n"
                    "begin M := TMemIniFile.Create('" + Path + "'); M.WriteString('Раздел', 'Ключ', 'значение');\r\n"
                    "  v := M.ReadString('раздел', 'КЛЮЧ', '-'); L := TStringList.Create; M.GetStrings(L);\r\n"
                    "  t := L.Text; L.Free; M.Free; end."));
  EXPECT_EQ(Str(B.Get(u"v")), "значение");
  EXPECT_EQ(Str(B.Get(u"t")), "[Раздел]\r\nКлюч=значение\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path));
}

TEST(IniBindings, StringListsAsNumberedKeysAndValuesWithoutNames) {
  BindingScript B;
  // The key Old is written first to show that WriteTStrings replaces the whole section instead of
  // adding to it. RL starts with 'keep' and ReadTStrings gets False, so the lines read are
  // appended to what the list holds.
  ASSERT_TRUE(B.Run("var M: TMemIniFile; L, RL, EL, AL: TStringList; r, e, all: String;\r\n"
                    "begin M := TMemIniFile.Create(''); L := TStringList.Create; L.Text := 'a'#13#10'b'#13#10'c';\r\n"
                    "  M.WriteString('S', 'Old', 'x'); M.WriteTStrings('S', L);\r\n"
                    "  AL := TStringList.Create; M.ReadSectionValues('S', AL); all := AL.CommaText;\r\n"
                    "  RL := TStringList.Create; RL.Add('keep'); M.ReadTStrings('S', RL, False); r := RL.CommaText;\r\n"
                    "  EL := TStringList.Create; M.ReadSectionValuesEx('S', EL); e := EL.CommaText;\r\n"
                    "  M.Free; L.Free; RL.Free; EL.Free; AL.Free; end."));
  EXPECT_EQ(Str(B.Get(u"all")), "Items0=a,Items1=b,Items2=c,Count=3");
  EXPECT_EQ(Str(B.Get(u"r")), "keep,a,b,c");
  // Values come without their keys, and Count is a key like the others here, so its 3 ends the
  // list.
  EXPECT_EQ(Str(B.Get(u"e")), "a,b,c,3");
}

TEST(IniBindings, IniTextThroughAStream) {
  const std::string Path = TempIni("stream");
  BindingScript B;
  // Writing leaves the stream position at the end, so the script rewinds S before F loads from it.
  // The last save passes nil, and the run must still succeed.
  ASSERT_TRUE(B.Run("var M: TMemIniFile; F: TIniFile; S: TMemoryStream; v: String;\r\n"
                    "begin M := TMemIniFile.Create(''); M.WriteString('A', 'k', 'v1'); S := TMemoryStream.Create;\r\n"
                    "  M.SaveIniFileToStream(S); S.Position := 0; F := TIniFile.Create('" + Path + "');\r\n"
                    "  F.LoadIniFileFromStream(S); v := F.ReadString('A', 'k', ''); M.SaveIniFileToStream(nil);\r\n"
                    "  F.Free; M.Free; S.Free; end."));
  EXPECT_EQ(Str(B.Get(u"v")), "v1");
  // Loading from the stream also brings the text to F's own file, though the script calls no write
  // method on F.
  EXPECT_EQ(ReadFileBytes(Utf8ToUnicode(Path)), "[A]\nk=v1\n\n");
  std::remove(Path.c_str());
}

}  // namespace
