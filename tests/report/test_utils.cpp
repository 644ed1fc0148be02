/*
 * Checks the report helpers for rectangles, text, numbers, colours, streams, temporary files and
 * zlib data by comparing their results with values worked out by hand or by a direct call to zlib.
 * Many tests run one loop over a table of cases and print the input when a case fails, so a new
 * rule usually needs just a new row. Streams are often left at a position other than the start
 * before the call, which shows that a helper reads from the beginning. Tests that change shared
 * state, such as the error box handler or files on disk, put it back at their end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>

#include "platform/rtl/Streams.h"
#include "report/TextScan.h"
#include "report/Utils.h"

using namespace vemora;

namespace {

// An empty list and a list holding one empty string both give an empty text here, so the split
// tests compare Count() as well.
UnicodeString Joined(const TStrings& list) {
  UnicodeString out;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += u",";
    out += list[i];
  }
  return out;
}

// Supplies the four accessors read by the rectangle's constructor from a component. The far edges
// are sums: 10 + 5 = 15 across and 20 + 7 = 27 down.
struct FakeComponent {
  double AbsLeft() const { return 10; }
  double AbsTop() const { return 20; }
  double Width() const { return 5; }
  double Height() const { return 7; }
};

}  // namespace

TEST(TfrxRectArea, OverlapNeedsMoreThanATouchingEdge) {
  const TfrxRectArea a(0, 0, 10, 10);
  // The comparison is strict: a's right edge and the other's left edge are both 10, which is no
  // overlap, while 9.999 overlaps by 0.001.
  EXPECT_FALSE(a.InterceptsX(TfrxRectArea(10, 0, 20, 10)));
  EXPECT_TRUE(a.InterceptsX(TfrxRectArea(9.999, 0, 20, 10)));
  EXPECT_FALSE(a.InterceptsY(TfrxRectArea(0, 10, 10, 20)));
  EXPECT_TRUE(a.InterceptsY(TfrxRectArea(0, 9.999, 10, 20)));
  // The common span runs from the larger left edge, 5, to the smaller right edge, 10. The result
  // carries the X span only: Y and Y1 stay 0 although the argument covers 3 to 4.
  const auto x = a.InterceptX(TfrxRectArea(5, 3, 15, 4));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->X, 5);
  EXPECT_EQ(x->X1, 10);
  EXPECT_EQ(x->Y, 0);
  EXPECT_EQ(x->Y1, 0);
  EXPECT_FALSE(a.InterceptY(TfrxRectArea(0, 11, 1, 12)));
  EXPECT_EQ(TfrxRectArea::Max(1, 2), 2);
  EXPECT_EQ(TfrxRectArea::Min(1, 2), 1);
  FakeComponent c;
  const TfrxRectArea fromComponent(&c);
  EXPECT_EQ(fromComponent.X1, 15);
  EXPECT_EQ(fromComponent.Y1, 27);
}

TEST(Crc32, StandardCheckValueAndPositionKept) {
  TMemoryStream m(std::string("123456789"));
  // The sum must cover all nine bytes although reading would start at the fifth, and the caller's
  // position must be back at 4 afterwards.
  m.SetPosition(4);
  EXPECT_EQ(frxCrc32OfStream(m), 0xCBF43926u);
  EXPECT_EQ(m.Position(), 4);
  TMemoryStream empty;
  EXPECT_EQ(frxCrc32OfStream(empty), 0u);
  // A long input must give the same sum as a single zlib call over the whole buffer.
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  TMemoryStream b(big);
  EXPECT_EQ(frxCrc32OfStream(b), crc32(0, reinterpret_cast<const Bytef*>(big.data()), big.size()));
}

TEST(HexText, RoundTripAndStopAtBadDigit) {
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // already end.
  TMemoryStream m(std::string("\x00\x1F\xAB\xFF", 4));
  m.SetPosition(3);
  EXPECT_EQ(frxStreamToHex(m), u"001FABFF");
  TMemoryStream back;
  // Lower-case digits are accepted, and the ninth digit, 7, has no partner and so yields no byte.
  frxHexToStream(u"001fabFF7", back);
  EXPECT_EQ(back.DataString(), std::string("\x00\x1F\xAB\xFF", 4));
  TMemoryStream partial;
  // 41 gives the byte for "A", then z ends the conversion. The valid pair 42 behind it is not
  // picked up again.
  frxHexToStream(u"41zz42", partial);
  EXPECT_EQ(partial.DataString(), "A");
}

TEST(SplitValues, Table) {
  struct Case {
    const char16_t* text;
    const char16_t* pieces;
    int count;
  };
  // Text without a separator gives no pieces at all, not one. In "a;;b" the second separator is
  // not a split point but the start of the second piece, so the pieces are "a" and ";b".
  const Case cases[] = {
      {u"a;b", u"a,b", 2}, {u"x", u"", 0},      {u"x;y", u"x,y", 2}, {u"", u"", 0},
      {u";", u"", 0},      {u"a;;b", u"a,;b", 2}, {u"a;b;c", u"a,b,c", 3},
  };
  for (const auto& c : cases) {
    TStringList list;
    // The old entry must be gone afterwards, as the counts include only the new pieces.
    list.Add(u"stale");
    frxSplitValues(list, c.text, u';');
    EXPECT_EQ(list.Count(), c.count) << UnicodeToUtf8(c.text);
    EXPECT_EQ(Joined(list), c.pieces) << UnicodeToUtf8(c.text);
  }
}

TEST(SplitToList, Table) {
  struct Case {
    const char16_t* text;
    const char16_t* pieces;
    int count;
  };
  // Unlike frxSplitValues, a text without a separator is one piece. Empty pieces at the start or
  // in the middle are kept, so ",a" gives two, but a separator at the end adds none, so "a," gives
  // one.
  const Case cases[] = {
      {u"a,,b", u"a,,b", 3}, {u"a,", u"a", 1}, {u"", u"", 0}, {u",a", u",a", 2}, {u"abc", u"abc", 1},
  };
  for (const auto& c : cases) {
    TStringList list;
    frxSplitToList(c.text, list, u',');
    EXPECT_EQ(list.Count(), c.count) << UnicodeToUtf8(c.text);
    EXPECT_EQ(Joined(list), c.pieces) << UnicodeToUtf8(c.text);
  }
}

TEST(ExpandPageRanges, Table) {
  struct Case {
    const char16_t* text;
    int lastPage;
    const char16_t* pages;
  };
  // An open range runs to lastPage: "2-" with 4 gives 2, 3, 4. A descending range gives nothing,
  // and pages keep the order and the repeats in which they were written, so the list is neither
  // sorted nor made unique.
  const Case cases[] = {
      {u"1,3,5-7", 10, u"1,3,5,6,7"},
      {u"2-", 4, u"2,3,4"},
      {u" 1 , 3 ", 9, u"1,3"},
      {u"5-3", 9, u""},
      {u"", 9, u""},
      {u"3,3,1-2", 9, u"3,3,1,2"},
      {u"1,3,5-12", 20, u"1,3,5,6,7,8,9,10,11,12"},
  };
  for (const auto& c : cases) {
    TStringList list;
    frxExpandPageRanges(c.text, list, c.lastPage);
    EXPECT_EQ(Joined(list), c.pages) << UnicodeToUtf8(c.text);
  }
  TStringList list;
  // A part that is not a number is an error, and so is an empty part between two commas, although
  // a wholly empty text is accepted above.
  EXPECT_THROW(frxExpandPageRanges(u"1,x", list, 5), EConvertError);
  EXPECT_THROW(frxExpandPageRanges(u"1,,2", list, 5), EConvertError);
}

TEST(ParseFloatAnySep, Table) {
  struct Case {
    const char16_t* text;
    double value;
  };
  // Comma and point both work as the decimal separator, and spaces are dropped even between
  // digits, so "1 000,5" reads as 1000.5.
  const Case cases[] = {
      {u"1,5", 1.5}, {u"1.5", 1.5}, {u"1 000,5", 1000.5}, {u"-2", -2}, {u" 7 ", 7}, {u"1,5E2", 150}, {u".25", 0.25},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(frxParseFloatAnySep(c.text), c.value) << UnicodeToUtf8(c.text);
  for (const char16_t* bad : {u"", u"abc", u"1,2,3", u"1e", u"--1"}) {
    EXPECT_THROW(frxParseFloatAnySep(bad), EConvertError) << UnicodeToUtf8(bad);
  }
  try {
    frxParseFloatAnySep(u"1.2.3");
    FAIL();
  } catch (const EConvertError& e) {
    // The input had points but the message shows commas: the text is quoted after its separators
    // were replaced, not as the caller passed it.
    EXPECT_STREQ(e.what(), "'1,2,3' is not a valid floating point value");
  }
}

TEST(FloatTexts, TwoDecimalsAndFixedPoint) {
  struct Case {
    double value;
    const char16_t* text;
  };
  // Whole values get no decimals and others get exactly two, so 297.5 becomes "297,50". The
  // separator is a comma, and 1e20 falls back to exponent form.
  for (const Case& c : {Case{210, u"210"}, Case{297.5, u"297,50"}, Case{-0.25, u"-0,25"}, Case{1e20, u"1E20"},
                        Case{0, u"0"}}) {
    EXPECT_EQ(frxFormatFloat2Dec(c.value), c.text) << c.value;
  }
  // Here the digit count is kept even for trailing zeros, the caller picks the separator,
  // thousands are not grouped, and zero decimals leave the separator out.
  EXPECT_EQ(frxFixedFloatText(1.5, 3, u'.'), u"1.500");
  EXPECT_EQ(frxFixedFloatText(1234567.891, 2, u','), u"1234567,89");
  EXPECT_EQ(frxFixedFloatText(2, 0, u'.'), u"2");
}

TEST(ColorToHexRGB, RedFirstUppercase) {
  EXPECT_EQ(frxColorToHexRGB(0x0000FF), u"#FF0000");    // pure red is stored as 0x0000FF
  // The lowest byte is red, so 0x00AB12CD splits into red CD, green 12 and blue AB, and the text
  // lists them in the reverse of their order in the number.
  EXPECT_EQ(frxColorToHexRGB(0x00AB12CD), u"#CD12AB");
  EXPECT_EQ(frxColorToHexRGB(static_cast<int32_t>(0x80000005)), u"#FFFFFF");  // the window colour
  EXPECT_EQ(frxColorToHexRGB(static_cast<int32_t>(0x8000000F)), u"#F0F0F0");  // the button face
}

TEST(ScanBracketedExpr, Table) {
  struct Case {
    const char16_t* text;
    int start;
    const char16_t* result;
    int startAfter;
    int endAfter;
  };
  // Positions count from 1, and end is that of the matching closing bracket: 7 in "[a[b]c]",
  // because the inner pair is skipped. A bracket inside single or double quotes does not count. If
  // start is not on an opening bracket or lies past the text, the result is empty and end equals
  // start. Without a closing bracket, end is the last unit, 4 in "[abc", and the result leaves
  // that unit out.
  const Case cases[] = {
      {u"[a[b]c]", 1, u"a[b]c", 1, 7},
      {u"x[a]y", 2, u"a", 2, 4},
      {u"x[a]y", 1, u"", 1, 1},
      {u"[a ']' b]", 1, u"a ']' b", 1, 9},
      {u"[a \"]\" b]", 1, u"a \"]\" b", 1, 9},
      {u"[abc", 1, u"ab", 1, 4},
      {u"", 1, u"", 1, 1},
      {u"ab", 5, u"", 5, 5},
  };
  for (const auto& c : cases) {
    int start = c.start;
    // Zero is not an expected end in the table, so a call that failed to set it would show.
    int end = 0;
    EXPECT_EQ(frxScanBracketedExpr(c.text, u"[", u"]", start, end), c.result) << UnicodeToUtf8(c.text);
    EXPECT_EQ(start, c.startAfter) << UnicodeToUtf8(c.text);
    EXPECT_EQ(end, c.endAfter) << UnicodeToUtf8(c.text);
  }
  int start = 1;
  int end = 0;
  // With brackets of two units, end is the last unit of the closing one: the outer "%>" takes
  // places 9 and 10.
  EXPECT_EQ(frxScanBracketedExpr(u"<%a<%b%>%>", u"<%", u"%>", start, end), u"a<%b%>");
  EXPECT_EQ(end, 10);
}

TEST(ReportErrors, SilentModes) {
  UnicodeString caption, message;
  // The handler refers to locals of this test, so it must not stay installed once they are gone.
  frxSetErrorBoxHandler([&](const UnicodeString& c, const UnicodeString& m) {
    caption = c;
    message = m;
  });
  frxHandleReportError(simMessageBoxes, u"boom");
  EXPECT_EQ(caption, u"Ошибка");
  EXPECT_EQ(message, u"boom");
  // Cleared first, since otherwise the text from the previous call would hide whether silent mode
  // showed a message.
  message.clear();
  frxHandleReportError(simSilent, u"quiet");
  EXPECT_EQ(message, u"");
  try {
    frxHandleReportError(simReThrow, u"again");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"again");
  }
  frxSetErrorBoxHandler(nullptr);
}

TEST(TempFiles, CreatedWithPrefixInTheRightFolder) {
  const UnicodeString folder = frxTempFolderPath();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), u'/');
  // The call creates the file as well as naming it, so whoever asks for a name also has to remove
  // the file.
  const UnicodeString name = frxNewTempFileName();
  const std::filesystem::path path(UnicodeToUtf8(name));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(path.filename().string().substr(0, 2), "fr");
  // parent_path() drops the closing slash that the folder text carries, so it is added back before
  // comparing.
  EXPECT_EQ(Utf8ToUnicode(path.parent_path().string() + "/"), folder);
  std::filesystem::remove(path);

  const std::string own = testing::TempDir() + "temp_in_folder";
  std::filesystem::create_directories(own);
  // The folder may be given with or without its closing slash, and the file must land directly
  // inside it either way.
  for (const std::string& given : {own, own + "/"}) {
    const std::filesystem::path p(UnicodeToUtf8(frxNewTempFileNameIn(Utf8ToUnicode(given))));
    EXPECT_EQ(p.parent_path(), std::filesystem::path(own));
    EXPECT_EQ(p.filename().string().substr(0, 2), "fr");
    EXPECT_TRUE(std::filesystem::exists(p));
    std::filesystem::remove(p);
  }
  // An empty folder means the general temporary folder.
  const std::filesystem::path fallback(UnicodeToUtf8(frxNewTempFileNameIn(u"")));
  EXPECT_EQ(Utf8ToUnicode(fallback.parent_path().string() + "/"), folder);
  std::filesystem::remove(fallback);
  std::filesystem::remove_all(own);
  // The parent has just been removed, so the folder cannot exist. The helper reports this and does
  // not fall back to another folder.
  EXPECT_THROW(frxNewTempFileNameIn(Utf8ToUnicode(own + "/missing")), EFOpenError);
}

TEST(ModuleFiles, NameAndFolder) {
  const UnicodeString name = frxModuleFileName();
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(std::filesystem::exists(UnicodeToUtf8(name)));
  const UnicodeString path = frxModulePath();
  EXPECT_EQ(path.back(), u'/');
  // The path, closing slash included, must be an exact prefix of the file name.
  EXPECT_EQ(name.substr(0, path.size()), path);
}

TEST(CharReplacement, ReplaceAndSlashes) {
  EXPECT_EQ(frxReplaceChar(u"a.b.c", u'.', u'_'), u"a_b_c");
  EXPECT_EQ(frxSlashToBackslash(u"a/b/c"), u"a\\b\\c");
}

namespace {

// A gzip member whose modification time is the big-endian Adler-32 of the data.
std::string MakeResourceMember(const std::string& data, const std::string& name) {
  TMemoryStream src(data), z;
  frxZlibCompressStream(src, z, TCompressionLevel::clMax);
  const std::string& zs = z.DataString();
  // A zlib stream is a two-byte header, the deflate data and a four-byte Adler-32. Dropping 2 + 4
  // = 6 bytes leaves the raw deflate data that a gzip member needs.
  const std::string deflate = zs.substr(2, zs.size() - 6);
  const std::string adler = zs.substr(zs.size() - 4);
  std::string member = "\x1F\x8B\x08";
  // Flag 8 announces a file name, which then has to follow the ten-byte header and end with a zero
  // byte.
  member.push_back(name.empty() ? 0 : 8);
  member += adler;
  member += std::string("\x02\x0B", 2);
  if (!name.empty()) member += name + std::string(1, '\0');
  member += deflate;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
  // The trailer stores the CRC-32 and the size with the low byte first, the opposite of the
  // Adler-32 in the header.
  for (int i = 0; i < 4; ++i) member.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  for (int i = 0; i < 4; ++i) member.push_back(static_cast<char>((data.size() >> (8 * i)) & 0xFF));
  return member;
}

}  // namespace

TEST(Zlib, CompressLevelsAndHeader) {
  std::string data;
  for (int i = 0; i < 10000; ++i) data += "Лоток " + std::to_string(i % 37);
  struct Case {
    TCompressionLevel level;
    unsigned char flags;
  };
  // The second header byte tells the level group, and clNone and clFastest share 0x01.
  for (const Case& c : {Case{TCompressionLevel::clNone, 0x01}, Case{TCompressionLevel::clFastest, 0x01},
                        Case{TCompressionLevel::clDefault, 0x9C}, Case{TCompressionLevel::clMax, 0xDA}}) {
    TMemoryStream src(data), dst;
    // The round trip must still return the whole data, including the first five bytes.
    src.SetPosition(5);
    frxZlibCompressStream(src, dst, c.level);
    const std::string& out = dst.DataString();
    ASSERT_GT(out.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), c.flags);
    std::string back(data.size(), '\0');
    uLongf len = back.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &len, reinterpret_cast<const Bytef*>(out.data()),
                         out.size()),
              Z_OK);
    EXPECT_EQ(back, data);
  }
}

TEST(Zlib, GzipResourceMemberInflatesAndChecksAdler) {
  std::string bitmap = "BM";
  for (int i = 0; i < 5000; ++i) bitmap.push_back(static_cast<char>(i % 251));
  // The name stored in the member is returned, and a member without one gives an empty text.
  for (const std::string name : {"", "preview.bmp"}) {
    TMemoryStream src(MakeResourceMember(bitmap, name)), dst;
    EXPECT_EQ(frxDecompressGZipResource(src, dst), Utf8ToUnicode(name));
    EXPECT_EQ(dst.DataString(), bitmap);
  }
  std::string corrupt = MakeResourceMember(bitmap, "");
  // Offset 5 lies in the time field, bytes 4 to 7. The data and the CRC-32 stay intact, so only
  // the Adler-32 comparison can reject this member.
  corrupt[5] ^= 0x55;  // the stored Adler-32 no longer matches
  TMemoryStream bad(corrupt), dst;
  EXPECT_THROW(frxDecompressGZipResource(bad, dst), EZDecompressionError);
  TMemoryStream notGzip(std::string("BM not compressed at all")), dst2;
  EXPECT_THROW(frxDecompressGZipResource(notGzip, dst2), EZDecompressionError);
  // Just the ten header bytes, with no deflate data behind them.
  TMemoryStream truncated(std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x0B", 10)), dst3;
  EXPECT_THROW(frxDecompressGZipResource(truncated, dst3), EZDecompressionError);
}

TEST(Zlib, RealGzipToolMemberInflates) {
  if (std::system("command -v gzip > /dev/null 2>&1") != 0) GTEST_SKIP() << "gzip is not installed";
  // gzip stores a CRC-32 but the modification time is ours to fill in: with the Adler-32 in it, a
  // member written by the real tool passes.
  const std::string dir = testing::TempDir();
  const std::string plain = dir + "/strip.bmp";
  std::string data = "BM";
  for (int i = 0; i < 3000; ++i) data.push_back(static_cast<char>(i % 13));
  WriteFileBytes(Utf8ToUnicode(plain), data);
  // gzip replaces the input with a .gz file, so only that one is left to remove. -n keeps the name
  // out of the header, and -f overwrites a file left by an earlier run.
  ASSERT_EQ(std::system(("gzip -9 -f -n " + plain).c_str()), 0);
  std::string member = ReadFileBytes(Utf8ToUnicode(plain + ".gz"));
  const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), data.size());
  // Shifts of 24, 16, 8 and 0 put the high byte first into the time field at offsets 4 to 7.
  for (int i = 0; i < 4; ++i) member[4 + i] = static_cast<char>((adler >> (24 - 8 * i)) & 0xFF);
  TMemoryStream src(member), dst;
  frxDecompressGZipResource(src, dst);
  EXPECT_EQ(dst.DataString(), data);
  std::filesystem::remove(plain + ".gz");
}

namespace vemora {
namespace {

// Every place of the wanted unit in texts around the eight-unit steps, from every start.
TEST(TextScan, FindUnitAtEveryPlaceAndStart) {
  // Up to 35 units gives four full steps of eight and a rest of three. When at equals length, the
  // text holds no match.
  for (size_t length = 0; length <= 35; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      UnicodeString text(length, u'a');
      if (at < length) text[at] = u'"';
      // A unit that only differs in its high byte is no match.
      if (length > 0 && at != length - 1) text[length - 1] = static_cast<char16_t>(u'"' + 0x100);
      for (size_t from = 0; from <= length; ++from) {
        // With length 10 and at 3, starts 0 to 3 find place 3, and starts 4 to 10 find nothing.
        const size_t expected = at < length && at >= from ? at : UnicodeStringView::npos;
        ASSERT_EQ(frxFindUnit(text, u'"', from), expected) << length << " " << at << " " << from;
      }
    }
  }
}

TEST(TextScan, FindUnitAtMostOrTellsLowAndOtherUnits) {
  struct Case {
    char16_t unit;
    bool hit;
  };
  // A hit is a unit up to 0x0D or exactly 0x2028, so the neighbours 0x0E and 0x2029 must miss. The
  // values from 0x8000 up would count as negative, and so as low, if units were compared as signed
  // numbers.
  const Case cases[] = {{0, true},       {u'\n', true},     {u'\r', true},    {0x0E, false}, {u' ', false},
                        {0x2028, true},  {0x2029, false},   {0xFFFF, false},  {0x8000, false}, {0x800D, false}};
  for (const Case& c : cases) {
    for (size_t length = 1; length <= 20; ++length) {
      for (size_t at = 0; at < length; ++at) {
        UnicodeString text(length, u'x');
        text[at] = c.unit;
        // A miss gives the length of the text, not npos as frxFindUnit does.
        ASSERT_EQ(frxFindUnitAtMostOr(text, u'\r', 0x2028), c.hit ? at : length)
            << static_cast<int>(c.unit) << " " << length << " " << at;
      }
    }
  }
  EXPECT_EQ(frxFindUnitAtMostOr(u"", u'\r', 0x2028), 0u);
}

}  // namespace
}  // namespace vemora
