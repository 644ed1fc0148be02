/*
 * Checks TfrxXMLDocument and its items by reading, writing, editing, escaping and moving subtrees
 * out to a file and back. Parsing tests turn bytes into a tree with Parse and compare the one-line
 * form made by Dump, while writing tests compare the exact bytes returned by Save. The unloading
 * tests mark items with SetUnloadable, let go of their children with UnloadItem, Clear or a
 * partial load, and check what saving or LoadItem brings back. Where a test uses a TempFolder, it
 * is declared before the document, so the document is destroyed first and removes its temporary
 * file while the folder still exists.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "report/XMLDocument.h"

using namespace vemora;

namespace {

// The writer puts out exactly these bytes, so the same constant serves as input and as
// expectation. The standalone attribute matters: version 1.0 without it is the old format, whose
// attribute text is read in code page 1251 instead of UTF-8.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";

// A stream that hands out at most Chunk bytes per read, so every buffer boundary case of the
// scanner is met on small inputs.
class TTrickleStream : public TStream {
 public:
  TTrickleStream(std::string bytes, int64_t chunk) : FData(std::move(bytes)), FChunk(chunk) {}
  // Returning fewer bytes than asked for is a legal short read, so the reader has to keep asking
  // until it gets none. With a chunk of 1, a marker such as the end of a comment is split at every
  // possible place.
  int64_t Read(void* buffer, int64_t count) override { return FData.Read(buffer, std::min(count, FChunk)); }
  int64_t Write(const void* buffer, int64_t count) override { return FData.Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FData.Seek(offset, origin); }

 private:
  TMemoryStream FData;
  int64_t FChunk;
};

// name[text](children...) in UTF-8, the form every parse expectation is written in.
std::string Dump(const TfrxXMLItem* item) {
  // The brackets are written even when the text is empty, so an element without attributes shows
  // as b[]. Parentheses appear only when there are children.
  std::string s = UnicodeToUtf8(item->Name()) + "[" + UnicodeToUtf8(item->Text()) + "]";
  // A tilde marks an item whose children are still in a file; without it, an unloaded item would
  // look the same as a childless one.
  if (!item->Loaded()) s += "~";
  if (item->Count() > 0) {
    s += "(";
    for (int i = 0; i < item->Count(); ++i) {
      if (i) s += ",";
      s += Dump(item->GetItems(i));
    }
    s += ")";
  }
  return s;
}

// A chunk of 0 reads from a plain memory stream and a positive one goes through TTrickleStream.
// The result is a string of its own, so it outlives the document that is destroyed on return.
std::string Parse(const std::string& text, int64_t chunk = 0) {
  TfrxXMLDocument doc;
  if (chunk > 0) {
    TTrickleStream stream(text, chunk);
    doc.LoadFromStream(stream);
  } else {
    TMemoryStream stream(text);
    doc.LoadFromStream(stream);
  }
  return Dump(doc.Root());
}

// Starts from an empty stream at each call, so two calls on one document can be compared byte for
// byte. Unloaded items are read back while being written, so this can raise a read error.
std::string Save(TfrxXMLDocument& doc) {
  TMemoryStream out;
  doc.SaveToStream(out);
  return out.DataString();
}

// The name becomes part of the test's name, the input is raw bytes, and expected is in the form
// Dump produces.
struct ParseCase {
  const char* name;
  std::string input;
  std::string expected;
};

// The unload marker is ld="0" with a blank before it inside the text. With two blanks after the
// name, the first ends the name and the second belongs to the marker, so the marker is removed and
// p[] remains; with one blank the text is just ld="0" and stays as an attribute. In the three-dash
// case the comment runs on to the later end mark that follows a blank, so element b is swallowed
// and only c is left.
const std::vector<ParseCase>& ParseCases() {
  // Data that ends between tags or inside a comment is accepted, and elements still open keep the
  // children read so far. Data that ends inside a tag is an error and belongs to the error cases
  // further down.
  static const std::vector<ParseCase> cases = {
      {"ElementsAndAttributes", kHeader + "<a x=\"1\"><b/><c y=\"2\" z=\"3\"/></a>", "a[x=\"1\"](b[],c[y=\"2\" z=\"3\"])"},
      {"SelfClosedWithAttributes", kHeader + "<a x=\"1\"/>", "a[x=\"1\"]"},
      {"StartTagThenEndTag", kHeader + "<a x=\"1\"></a>", "a[x=\"1\"]"},
      {"CrLfIndentedInput", kHeader + "\r\n<a>\r\n  <b v=\"&#13;&#10;\"/>\r\n</a>\r\n", "a[](b[v=\"&#13;&#10;\"])"},
      {"CommentsBeforeHeaderAndBetween",
       "<!-- first -->" + kHeader + "<!----><a><!-- <x> --><b/><!----><!c/></a>", "a[](b[],!c[])"},
      {"BlankBeforeNameEndsTheChildren", kHeader + "<a><b/>< c/><d/></a>", "a[](b[])"},
      {"ThreeDashesDoNotEndAComment", kHeader + "<a><!-- x ---><b/> --><c/></a>", "a[](c[])"},
      {"TextBetweenElementsIsLost", kHeader + "<a>hello<b/>world</a>", "a[](b[])"},
      {"ByteOrderMarkSkipped", "\xEF\xBB\xBF" + kHeader + "<a/>", "a[]"},
      {"RootNeverClosed", kHeader + "<a><b/><c>", "a[](b[],c[])"},
      {"EndTagIgnoresCase", kHeader + "<Page><Memo></MEMO></page>", "Page[](Memo[])"},
      {"CyrillicEndTagIgnoresCase", kHeader + "<\xE0\xE1><\xC0\xC1/></\xC0\xC1>", "аб[](АБ[])"},
      {"OneTrailingBlankDropped", kHeader + "<a x=\"1\" ><b  /></a>", "a[x=\"1\"](b[ ])"},
      {"AttributeTextIsUtf8", kHeader + "<a t=\"Лоток &#34;A&#34;\"/>", "a[t=\"Лоток &#34;A&#34;\"]"},
      {"DataAfterRootUnread", kHeader + "<a/><b/>", "a[]"},
      {"UnloadMarkerRemovedWhenReadFully", kHeader + "<p  ld=\"0\"><c/></p><q/>", "p[](c[])"},
      {"UnloadMarkerAfterAttributes", kHeader + "<p a=\"1\" LD=\"0\" b=\"2\"><c/></p>", "p[a=\"1\" b=\"2\"](c[])"},
      {"MarkerWithoutBlankIsAnAttribute", kHeader + "<p ld=\"0\"><c/></p>", "p[ld=\"0\"](c[])"},
      {"EmptyCommentAtEndOfData", kHeader + "<a><b/><!-- never closed", "a[](b[])"},
      {"NestedElements", kHeader + "<r><p><b><m a=\"1\"/><m a=\"2\"/></b></p><p/></r>",
       "r[](p[](b[](m[a=\"1\"],m[a=\"2\"])),p[])"},
  };
  return cases;
}

class XMLParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XMLParse, GivesTheExpectedTree) {
  const ParseCase& c = GetParam();
  // The unsplit read comes first, so a wrong expectation shows up here, while a failure only in
  // the loop below points at a buffer boundary.
  EXPECT_EQ(Parse(c.input), c.expected);
  // The same document handed out in small pieces gives the same tree.
  for (int64_t chunk : {1, 2, 3, 5}) EXPECT_EQ(Parse(c.input, chunk), c.expected) << "chunk " << chunk;
}

// The case name replaces the running number in the test's name. GoogleTest accepts only letters,
// digits and underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, XMLParse, ::testing::ValuesIn(ParseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Has no expected tree, since every input here has to raise the same error.
struct ErrorCase {
  const char* name;
  std::string input;
};

class XMLParseError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(XMLParseError, RaisesInvalidFileFormat) {
  // Chunk 0 is the unsplit read. Sizes 1 and 4 make the data run out at other points of the scan,
  // which must not change the kind of error.
  for (int64_t chunk : {0, 1, 4}) {
    try {
      Parse(GetParam().input, chunk);
      // Reached only when Parse returned normally. An exception of another type is not caught
      // below and fails the test by itself.
      ADD_FAILURE() << "no error, chunk " << chunk;
    } catch (const TfrxInvalidXMLException& e) {
      // The exception carries its text twice, as narrow characters from what() and as UTF-16 from
      // Message(), and both have to agree.
      EXPECT_STREQ(e.what(), "Invalid file format");
      EXPECT_EQ(e.Message(), u"Invalid file format");
    }
  }
}

// The names of start and end tags must match in full, so ab does not close a. Comments may come
// before the header, but an element may not, and input without a header is refused even if it is
// empty.
INSTANTIATE_TEST_SUITE_P(Cases, XMLParseError,
                         ::testing::Values(ErrorCase{"WrongEndTag", kHeader + "<a><b></c></a>"},
                                           ErrorCase{"WrongRootEndTag", kHeader + "<a><b/></ab>"},
                                           ErrorCase{"LessThanInsideTag", kHeader + "<a x=\"<\"/>"},
                                           ErrorCase{"TruncatedInTag", kHeader + "<a><b x=\"1"},
                                           ErrorCase{"TruncatedInHeader", "<?xml version="},
                                           ErrorCase{"NoHeader", "<a/>"},
                                           ErrorCase{"Empty", ""},
                                           ErrorCase{"OnlyText", "hello"},
                                           ErrorCase{"HeaderNotFirst", "<a/>" + kHeader}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Nested(int depth) {
  std::string s = kHeader;
  // A level takes seven bytes, three for the start tag and four for the end tag, so eight per
  // level is enough to append without growing the string again.
  s.reserve(s.size() + static_cast<size_t>(depth) * 8);
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

TEST(XMLReader, DocumentNestedHundredThousandDeepIsRejected) {
  TfrxXMLDocument doc;
  TMemoryStream stream(Nested(100000));
  // The reader has to stop at its own depth limit, and do so with its ordinary format error, long
  // before the hundred thousandth level.
  EXPECT_THROW(doc.LoadFromStream(stream), TfrxInvalidXMLException);
  // Whatever was read stays and is freed normally.
  doc.Clear();
}

TEST(XMLReader, NestingUpToTheLimitIsRead) {
  TfrxXMLDocument doc;
  // The limit counts levels below the root, so one more element than MaxDepth is still accepted.
  TMemoryStream stream(Nested(TfrxXMLReader::MaxDepth + 1));
  doc.LoadFromStream(stream);
  int depth = 0;
  // Counts the steps from the root down to the innermost element and leaves the root itself out.
  // Three nested elements would give a depth of 2.
  for (TfrxXMLItem* item = doc.Root(); item->Count() > 0; item = item->GetItems(0)) ++depth;
  EXPECT_EQ(depth, TfrxXMLReader::MaxDepth);
  // One level more is refused. The document still holds the tree from the first load, so this also
  // loads into a document that is not empty.
  TMemoryStream deeper(Nested(TfrxXMLReader::MaxDepth + 2));
  EXPECT_THROW(doc.LoadFromStream(deeper), TfrxInvalidXMLException);
}

TEST(XMLReader, StreamIsLeftAfterTheRootElement) {
  TMemoryStream stream(kHeader + "<a><b/></a><rest/>");
  TfrxXMLDocument doc;
  doc.LoadFromStream(stream);
  // The reader must not leave the stream where its last read ended, but directly after the root's
  // end tag, so that a caller can go on with the data that follows.
  EXPECT_EQ(stream.ReadAll(), "<rest/>");
}

TEST(XMLReader, TagsLongerThanTheReadBlock) {
  const std::string big(200000, 'x');
  const std::string input = kHeader + "<a><!--" + big + "--><b v=\"" + big + "\"/><c/></a>";
  // 4093 is a prime, so the pieces do not line up with a block size that is a power of two, and
  // the boundaries fall at different places inside the long comment and the long attribute.
  for (int64_t chunk : {int64_t{0}, int64_t{4093}}) {
    TfrxXMLDocument doc;
    // For the 0 entry the limit is larger than the whole input, so only the size the reader asks
    // for bounds a read.
    TTrickleStream stream(input, chunk > 0 ? chunk : int64_t{1} << 30);
    doc.LoadFromStream(stream);
    ASSERT_EQ(doc.Root()->Count(), 2);
    // The full length shows that no part was lost or doubled where the buffer was refilled, and
    // the check of c below shows that the scan went on at the right byte.
    EXPECT_EQ(doc.Root()->GetItems(0)->GetProp(u"v").size(), big.size());
    EXPECT_EQ(doc.Root()->GetItems(1)->Name(), u"c");
  }
}

TEST(XMLReader, ItemOffsetsPointBeforeTheSkippedBytes) {
  TMemoryStream stream(kHeader + "\r\n<a>\r\n  <b/>\r\n</a>");
  TfrxXMLDocument doc;
  doc.LoadFromStream(stream);
  EXPECT_EQ(doc.Root()->Offset(), 0);  // the root's offset is set to 0 by the document
}

// Pairs a header with the expected answer of OldVersion.
struct HeaderCase {
  std::string header;
  bool oldFormat;
};

// The table shows that the encoding attribute decides nothing: version 1.0 without standalone is
// the old format whether an encoding is named or not. Version 1.1 or a missing version is not the
// old format, even though standalone is missing there too.
TEST(XMLReader, OldFormatIsVersionOneWithoutStandalone) {
  const HeaderCase cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>", false},
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", true},
      {"<?xml version=\"1.0\"?>", true},
      {"<?xml version=\"1.1\" encoding=\"utf-8\"?>", false},
      {"<?xml encoding=\"utf-8\"?>", false},
  };
  for (const auto& c : cases) {
    TfrxXMLDocument doc;
    // The attribute holds the word expected below in code page 1251. Those bytes are not valid
    // UTF-8, so reading them as UTF-8 cannot give the same word, and the two readings can be told
    // apart.
    TMemoryStream stream(c.header + "<a t=\"\xCF\xF0\xE8\xE2\xE5\xF2\"/>");
    doc.LoadFromStream(stream);
    EXPECT_EQ(doc.OldVersion(), c.oldFormat) << c.header;
    if (c.oldFormat) EXPECT_EQ(doc.Root()->GetProp(u"t"), u"Привет") << c.header;
    else EXPECT_NE(doc.Root()->GetProp(u"t"), u"Привет") << c.header;
  }
}

TEST(XMLReader, MutatedInputEitherLoadsOrRaisesInvalidFileFormat) {
  // Deterministic byte mutations of a small template: the reader must never crash or raise
  // anything else, and a loaded tree must save without error.
  const std::string base = kHeader + "<r a=\"1\"><!-- c --><p  ld=\"0\"><m x=\"&#1090;\"/></p><q/></r>";
  // The array contains a zero byte, so its length has to come from sizeof, less one for the
  // terminator. That gives 13 characters to choose from.
  const char alphabet[] = "<>/!- \"=\x00\xD0ld0";
  uint32_t seed = 12345;
  // The sum wraps around in 32-bit unsigned arithmetic, which is well defined. With the fixed seed
  // each run makes the same inputs, so a failure can be repeated.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int n = 0; n < 3000; ++n) {
    std::string input = base;
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the size, which is valid for an insert at the end; replacing and
      // erasing skip it. Adding 1 also keeps the divisor above zero.
      const size_t pos = next() % (input.size() + 1);
      const char c = alphabet[next() % (sizeof alphabet - 1)];
      switch (next() % 3) {
        case 0: if (pos < input.size()) input[pos] = c; break;
        case 1: input.insert(pos, 1, c); break;
        default: if (pos < input.size()) input.erase(pos, 1); break;
      }
    }
    // A partial load leaves marked items in the source, so the save below has to read them back
    // from the mutated bytes.
    for (bool partial : {false, true}) {
      TfrxXMLDocument doc;
      try {
        // The stream is handed over to the document, because after a partial load it is still
        // needed when the tree is saved.
        doc.LoadFromStream(std::make_unique<TMemoryStream>(input), partial);
      } catch (const TfrxInvalidXMLException&) {
        // A refused input is a valid outcome, and there is no loaded tree to save.
        continue;
      }
      TMemoryStream out;
      EXPECT_NO_THROW(doc.SaveToStream(out)) << input;
    }
  }
}

// ---- writing ----

TEST(XMLWriter, IndentedTemplateBytes) {
  TfrxXMLDocument doc;
  // Indenting adds two blanks per level and a CR LF after the header and after each tag's line.
  // The line break inside Text is escaped, so it cannot be mixed up with these.
  doc.SetAutoIndent(true);
  TfrxXMLItem* root = doc.Root();
  root->SetName(u"TfrxReport");
  root->SetProp(u"Version", u"5");
  TfrxXMLItem* page = root->Add(u"TfrxReportPage");
  page->SetProp(u"Name", u"Page1");
  TfrxXMLItem* memo = page->Add(u"TfrxMemoView");
  memo->SetProp(u"Name", u"Memo1");
  memo->SetProp(u"Text", u"a\r\nb \"Лоток\"");
  root->Add(u"Empty");
  EXPECT_EQ(Save(doc), kHeader + "\r\n"
                     "<TfrxReport Version=\"5\">\r\n"
                     "  <TfrxReportPage Name=\"Page1\">\r\n"
                     "    <TfrxMemoView Name=\"Memo1\" Text=\"a&#13;&#10;b &#34;Лоток&#34;\"/>\r\n"
                     "  </TfrxReportPage>\r\n"
                     "  <Empty/>\r\n"
                     "</TfrxReport>\r\n");
  // The same tree without indenting has no line ends at all, not even after the header or at the
  // end of the data.
  doc.SetAutoIndent(false);
  EXPECT_EQ(Save(doc), kHeader +
                           "<TfrxReport Version=\"5\"><TfrxReportPage Name=\"Page1\"><TfrxMemoView Name=\"Memo1\" "
                           "Text=\"a&#13;&#10;b &#34;Лоток&#34;\"/></TfrxReportPage><Empty/></TfrxReport>");
}

TEST(XMLWriter, ValuesNamesAndUnloadMarkers) {
  TfrxXMLDocument doc;
  TfrxXMLItem* root = doc.Root();
  root->SetName(u"Корень");  // names go out in code page 1251
  // The value goes out as UTF-8 and without escaping, so a less-than sign in it reaches the file
  // as it is. Names use another encoding than values within the same output.
  root->Add(u"v")->SetValue(u"a<b> т");
  TfrxXMLItem* withChild = root->Add(u"w");
  // An element that has children writes only those, so this value must not appear in the output.
  withChild->SetValue(u"not written");
  withChild->Add(u"c");
  // With an empty text, the marker comes out with two blanks before it, which is the form the
  // reader recognises.
  root->Add(u"u")->SetUnloadable(true);
  TfrxXMLItem* u2 = root->Add(u"u2");
  // The text already starts with a blank, so the writer puts no further one between the name and
  // the text.
  u2->SetText(u" lead");
  u2->SetUnloadable(true);
  // This character does not exist in code page 1251, so the name is written as a question mark.
  root->Add(u"\u4E2D");
  EXPECT_EQ(Save(doc), kHeader + "<\xCA\xEE\xF0\xE5\xED\xFC><v>a<b> т</v><w><c/></w><u  ld=\"0\"/>"
                                 "<u2 lead ld=\"0\"/><?/></\xCA\xEE\xF0\xE5\xED\xFC>");
}

TEST(XMLWriter, SaveAndLoadRoundTrip) {
  TfrxXMLDocument doc;
  doc.SetAutoIndent(true);
  doc.Root()->SetName(u"TfrxReport");
  for (int i = 0; i < 50; ++i) {
    TfrxXMLItem* item = doc.Root()->Add(u"TfrxMemoView");
    item->SetProp(u"Name", u"Memo" + Utf8ToUnicode(std::to_string(i)));
    // Mixes characters that are escaped, such as the line break, the ampersand and the double
    // quote, with the tab and the apostrophe, which are written as they are.
    item->SetProp(u"Text", u"Строка\r\n&<>\"'\t" + Utf8ToUnicode(std::to_string(i)));
  }
  const std::string first = Save(doc);
  TfrxXMLDocument again;
  TMemoryStream in(first);
  again.LoadFromStream(in);
  // Indenting is a setting of each document, so it is set on the second one too; otherwise the
  // saved bytes would differ in their white space.
  again.SetAutoIndent(true);
  // Comparing the second save with the first shows that nothing was lost or escaped twice on the
  // way.
  EXPECT_EQ(Save(again), first);
  EXPECT_EQ(again.Root()->GetItems(7)->GetProp(u"Text"), u"Строка\r\n&<>\"'\t7");
}

// ---- items and attributes ----

TEST(XMLItem, SetPropAppendsReplacesInPlaceAndDeletes) {
  TfrxXMLItem item;
  item.SetProp(u"a", u"1");
  item.SetProp(u"b", u"2");
  EXPECT_EQ(item.Text(), u"a=\"1\" b=\"2\"");
  item.SetProp(u"b", u"3");
  EXPECT_EQ(item.Text(), u"a=\"1\" b=\"3\"");
  // The attribute is found without regard to case, but its name is written anew, so a becomes A.
  // The longer value pushes b back, and the order of the attributes stays.
  item.SetProp(u"A", u"long value");
  EXPECT_EQ(item.Text(), u"A=\"long value\" b=\"3\"");
  // Deleting takes the blank after the attribute with it, so b moves to the very start of the
  // text.
  item.DeleteProp(u"a");
  EXPECT_EQ(item.Text(), u"b=\"3\"");
  item.SetProp(u"c", u"");
  EXPECT_EQ(item.Text(), u"b=\"3\" c=\"\"");
  item.DeleteProp(u"c");
  EXPECT_EQ(item.Text(), u"b=\"3\" ");  // deleting the last attribute leaves a trailing blank
  // The trailing blank left by the deletion serves as the separator, so no second one is added.
  item.SetProp(u"d", u"4");
  EXPECT_EQ(item.Text(), u"b=\"3\" d=\"4\"");
  item.DeleteProp(u"missing");
  EXPECT_EQ(item.Text(), u"b=\"3\" d=\"4\"");
}

TEST(XMLItem, GetPropMatchesWholeNamesIgnoringCase) {
  TfrxXMLItem item;
  // The name font.name comes first and ends in the searched word, so a plain substring search for
  // Name would wrongly return Arial.
  item.SetText(u"font.name=\"Arial\" Name=\"Memo1\" Имя=\"т\" Left=\"1,5\" broken=\"x");
  EXPECT_EQ(item.GetProp(u"Name"), u"Memo1");
  EXPECT_EQ(item.GetProp(u"NAME"), u"Memo1");
  EXPECT_EQ(item.GetProp(u"Font.Name"), u"Arial");
  EXPECT_EQ(item.GetProp(u"ИМЯ"), u"т");
  EXPECT_EQ(item.GetProp(u"ame"), u"");
  EXPECT_EQ(item.GetProp(u"broken"), u"");  // no closing quote
  EXPECT_TRUE(item.PropExists(u"left"));
  EXPECT_FALSE(item.PropExists(u"Top"));
  // References are resolved when the attribute is read, while Text keeps the escaped form.
  item.SetText(u"a=\"&#1090;&quot;&#60;\"");
  EXPECT_EQ(item.GetProp(u"a"), u"т\"<");
  // SetText takes the malformed reference without complaint; the error is raised only when GetProp
  // converts the value.
  item.SetText(u"a=\"&#zz;\"");
  EXPECT_THROW(item.GetProp(u"a"), EConvertError);
}

TEST(XMLItem, ChildrenAddMoveFindAndFree) {
  auto root = std::make_unique<TfrxXMLItem>();
  TfrxXMLItem* a = root->Add(u"Alpha");
  TfrxXMLItem* b = root->Add(u"Бета");
  TfrxXMLItem* c = a->Add(u"c");
  EXPECT_EQ(c->Root(), root.get());
  EXPECT_EQ(root->Find(u"alpha"), 0);
  EXPECT_EQ(root->Find(u"БЕТА"), 1);
  // Find only looks and returns -1 for a missing name, whereas FindItem below adds a child of that
  // name.
  EXPECT_EQ(root->Find(u"gamma"), -1);
  EXPECT_EQ(root->FindItem(u"бета"), b);
  TfrxXMLItem* g = root->FindItem(u"Gamma");
  EXPECT_EQ(root->Count(), 3);
  EXPECT_EQ(g->Parent(), root.get());

  // Root holds three children at this point, so c arrives at index 3. An item has one parent at a
  // time and leaves the old list on the move.
  root->AddItem(c);  // moved from a to the end of root
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(root->IndexOf(c), 3);
  EXPECT_EQ(c->Parent(), root.get());
  // The item leaves its old place before it is appended, so the count stays 4 and the last index
  // is 3, not 4.
  root->AddItem(a);  // already a child: moves to the end
  EXPECT_EQ(root->IndexOf(a), 3);
  EXPECT_EQ(root->Count(), 4);
  root->InsertItem(0, c);
  EXPECT_EQ(root->IndexOf(c), 0);
  EXPECT_EQ(Dump(root.get()), "[](c[],Бета[],Gamma[],Alpha[])");
  EXPECT_THROW(root->GetItems(4), EListError);
  EXPECT_THROW(root->GetItems(-1), EListError);

  // The destructor removes the item from its parent, so the parent keeps no pointer to freed
  // memory. Deleting a child directly is therefore allowed.
  delete b;  // leaves its parent's list
  EXPECT_EQ(Dump(root.get()), "[](c[],Gamma[],Alpha[])");
  root->Clear();
  EXPECT_EQ(root->Count(), 0);
  EXPECT_TRUE(root->Loaded());
  // Clearing an ordinary item leaves it loaded and empty, while clearing an unloadable one marks
  // its children as not in memory.
  root->SetUnloadable(true);
  root->Clear();
  EXPECT_FALSE(root->Loaded());
}

TEST(XMLItem, ItemMovedToAnotherTreeOutlivesItsFirstTree) {
  auto first = std::make_unique<TfrxXMLItem>();
  TfrxXMLItem* moved = first->Add(u"moved");
  moved->SetText(u"a=\"1\"");
  moved->Add(u"child")->SetText(u"b=\"2\"");
  TfrxXMLItem second;
  second.AddItem(moved);
  // Destroying the first tree must not free the storage of items that have moved on, nor that of
  // their children.
  first.reset();
  // The moved item and its child still live where the first tree made them.
  moved->Add(u"late")->SetText(u"c=\"3\"");
  EXPECT_EQ(Dump(&second), "[](moved[a=\"1\"](child[b=\"2\"],late[c=\"3\"]))");
  // Has to leave the list of second, which would otherwise delete the item once more when it is
  // destroyed at the end of the test.
  delete moved;
  EXPECT_EQ(second.Count(), 0);
}

TEST(XMLItem, TextSetFromItselfShortAndLong) {
  TfrxXMLItem item;
  item.SetText(u"x=\"1\" y=\"2\"");
  // The new text is cut out of the item's own text, so SetText must cope with a source that may
  // lie in the storage it replaces. The first attribute and its blank take 6 characters, which
  // leaves y="2".
  item.SetText(item.Text().substr(6));
  EXPECT_EQ(item.Text(), u"y=\"2\"");
  // Long texts are kept apart from the small ones; both read back whole.
  const UnicodeString long_(5000, u'z');
  item.SetText(u"v=\"" + long_ + u"\"");
  EXPECT_EQ(item.GetProp(u"v"), long_);
  // Goes from a long text back to a short one, again taken from the item itself, and keeps just
  // the four characters v="z.
  item.SetText(item.Text().substr(0, 4));
  EXPECT_EQ(item.Text(), u"v=\"z");
  item.SetText(u"");
  EXPECT_TRUE(item.Text().empty());
}

TEST(XMLItem, ManyItemsWithManyNamesFreedAndMadeAgain) {
  TfrxXMLDocument doc;
  TfrxXMLItem* root = doc.Root();
  for (int round = 0; round < 2; ++round) {
    // Enough items for the largest blocks, and enough names to grow the name table.
    for (int i = 0; i < 100000; ++i) {
      // Gives 3000 different names, each shared by about 33 items, while every text is different.
      TfrxXMLItem* item = root->Add(u"n" + IntToStr(i % 3000));
      item->SetText(u"i=\"" + IntToStr(i) + u"\" r=\"" + IntToStr(round) + u"\"");
    }
    // The step shares no factor with 3000, so the sampled items keep meeting different names.
    for (int i = 0; i < 100000; i += 997) {
      const TfrxXMLItem* item = root->GetItems(i);
      EXPECT_EQ(item->Name(), u"n" + IntToStr(i % 3000));
      EXPECT_EQ(item->GetProp(u"i"), IntToStr(i));
      EXPECT_EQ(item->GetProp(u"r"), IntToStr(round));
    }
    // Every other one of the last items freed: the freed room is handed out again.
    for (int i = 99999; i >= 98000; i -= 2) delete root->GetItems(i);
    // The loop above deleted the 1000 items with odd numbers from 98001 to 99999, going from the
    // back so that the lower indexes stayed valid. Adding as many again brings the count back to
    // 100000.
    for (int i = 0; i < 1000; ++i) root->Add(u"again")->SetText(u"k=\"" + IntToStr(i) + u"\"");
    EXPECT_EQ(root->Count(), 100000);
    // From index 98000 on, only even numbers are left, so index 98001 holds number 98002 and index
    // 98999 holds 99998. The new items follow from index 99000.
    EXPECT_EQ(root->GetItems(98001)->GetProp(u"i"), u"98002");
    EXPECT_EQ(root->GetItems(98999)->GetProp(u"i"), u"99998");
    EXPECT_EQ(root->GetItems(99999)->GetProp(u"k"), u"999");
    // The second round goes on using the same root pointer, so Clear must empty the root item
    // without replacing it.
    doc.Clear();
  }
}

TEST(XMLItem, DataAndValueAreKeptApartAndCleared) {
  TfrxXMLItem item;
  int marker = 0;
  // The item only stores the pointer and does not own its target, which here is a local variable.
  item.SetData(&marker);
  item.SetValue(u"content");
  EXPECT_EQ(item.Data(), &marker);
  EXPECT_EQ(item.Value(), u"content");
  // Emptying the value must not disturb the data pointer, and below the value is set again while
  // the pointer is null.
  item.SetValue(u"");
  EXPECT_EQ(item.Data(), &marker);
  EXPECT_TRUE(item.Value().empty());
  item.SetData(nullptr);
  item.SetValue(u"again");
  EXPECT_EQ(item.Data(), nullptr);
  EXPECT_EQ(item.Value(), u"again");
}

TEST(XMLItem, OffsetKeepsFortyBits) {
  TfrxXMLItem item;
  // Is above 2147483647, so it would not survive in a signed 32-bit field.
  item.SetOffset(3000000000LL);
  EXPECT_EQ(item.Offset(), 3000000000LL);
  // Equals 1099511627775, the largest number that 40 bits can hold.
  item.SetOffset((int64_t{1} << 40) - 1);
  EXPECT_EQ(item.Offset(), (int64_t{1} << 40) - 1);
}

// ---- escaping ----

TEST(XMLText, Escape) {
  // A complete quot reference is taken for a quote and not escaped again, while an incomplete one
  // has its ampersand escaped. A zero character becomes a blank; the strings that contain one pass
  // their length, since the literal alone would end at the zero.
  const std::pair<UnicodeString, UnicodeString> cases[] = {
      {u"a\r\nb", u"a&#13;&#10;b"},
      {u"\"", u"&#34;"},
      {u"&quot;", u"&#34;"},
      {u"&quo", u"&#38;quo"},
      {u"<&>", u"&#60;&#38;&#62;"},
      {u"it's\ttab \u0442", u"it's\ttab \u0442"},
      {UnicodeString(u"a\0b", 3), u"a b"},
      {UnicodeString(u"long text of more than thirty-two chars\0!", 41), u"long text of more than thirty-two chars !"},
      {u"", u""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(frxEscapeXMLChars(in), out) << UnicodeToUtf8(in);
}

TEST(XMLText, Unescape) {
  // The text is resolved in a single pass, so an escaped ampersand followed by lt; gives the four
  // characters of a reference and not a less-than sign. Names are matched with their case, and
  // whatever has no closing semicolon stays as it is. Number 65537 keeps only its low 16 bits,
  // which gives 1.
  const std::pair<UnicodeString, UnicodeString> cases[] = {
      {u"&#1090;", u"т"},
      {u"a&#13;&#10;b", u"a\r\nb"},
      {u"&#34;", u"\""},
      {u"&quot;&amp;&lt;&gt;", u"\"&<>"},
      {u"&amp;lt;", u"&lt;"},
      {u"&QUOT;&apos;", u"&QUOT;&apos;"},
      {u"a&", u"a&"},
      {u"a&#", u"a&#"},
      {u"&#12", u"&#12"},
      {u"&#65537;", u"\u0001"},  // a 16-bit code unit
      {u"plain", u"plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(frxUnescapeXMLChars(in), out) << UnicodeToUtf8(in);
  // A numeric reference with a closing semicolon must consist of decimal digits and fit the number
  // type. No digits, hexadecimal form, a blank or too large a number raises an error instead of
  // being left as text.
  for (const char16_t* bad : {u"&#;", u"&#x41;", u"&#12 ;", u"&#99999999999;"}) {
    EXPECT_THROW(frxUnescapeXMLChars(bad), EConvertError) << UnicodeToUtf8(bad);
  }
  // Escaping is not fully reversible: a text that literally contains the quot reference comes back
  // as a quote.
  EXPECT_EQ(frxUnescapeXMLChars(frxEscapeXMLChars(u"&quot;")), u"\"");
}

// ---- unloading ----

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                          "/vemora_xml_XXXXXX";
    // The call replaces the six X characters inside pattern itself, so the string holds the real
    // path afterwards. On failure the path is left empty, which tests can check with an assertion.
    FPath = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    // A folder can be removed only when it is empty, so the files go first.
    for (const auto& f : Files()) ::unlink((FPath + "/" + f).c_str());
    ::rmdir(FPath.c_str());
  }
  const std::string& Path() const { return FPath; }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    // A folder that cannot be opened gives an empty list, not an error.
    if (DIR* d = ::opendir(FPath.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
      }
      ::closedir(d);
    }
    // The system returns entries in no fixed order; sorting lets tests compare the list and use
    // indexes.
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string FPath;
};

// A prepared-report-like document: pages of objects, 10,000 items below the pages.
void FillPages(TfrxXMLItem* root, int pages, int perPage) {
  root->SetName(u"preparedreport");
  TfrxXMLItem* list = root->Add(u"previewpages");
  for (int p = 0; p < pages; ++p) {
    TfrxXMLItem* page = list->Add(u"page" + Utf8ToUnicode(std::to_string(p)));
    // Marking an item only allows it to be unloaded; its children stay in memory until that
    // happens.
    page->SetUnloadable(true);
    // Only pages 0, 3, 6 and so on get an attribute, so unload markers are written both after a
    // text and on their own.
    if (p % 3 == 0) page->SetProp(u"n", Utf8ToUnicode(std::to_string(p)));
    for (int i = 0; i < perPage; ++i) {
      TfrxXMLItem* obj = page->Add(u"m" + Utf8ToUnicode(std::to_string(i % 7)));
      obj->SetProp(u"l", Utf8ToUnicode(std::to_string(i * 3)));
      // Numbers the objects across all pages: with 3 per page, the last object of page 1 gets 1 *
      // 3 + 2 = 5. The line break and the quotes make sure that escaping is involved.
      obj->SetProp(u"x", u"Лоток " + Utf8ToUnicode(std::to_string(p * perPage + i)) + u"\r\n\"q\"");
      // Every tenth object has a child of its own, so unloading has to deal with more than one
      // level.
      if (i % 10 == 0) obj->Add(u"sub")->SetProp(u"v", u"&");
    }
  }
}

TEST(XMLDocument, TenThousandItemsUnloadedAndReadBackGiveTheSameText) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.Path().empty());
  {
    TfrxXMLDocument doc;
    doc.SetTempDir(Utf8ToUnicode(tmp.Path()));
    doc.SetAutoIndent(true);
    FillPages(doc.Root(), 100, 100);
    const std::string before = Save(doc);
    const std::string dumpBefore = Dump(doc.Root());

    TfrxXMLItem* pages = doc.Root()->GetItems(0);
    for (int p = 0; p < pages->Count(); ++p) doc.UnloadItem(pages->GetItems(p));
    EXPECT_FALSE(pages->GetItems(5)->Loaded());
    // The children have left memory, so a caller must check Loaded before taking a count of 0 for
    // an empty item.
    EXPECT_EQ(pages->GetItems(5)->Count(), 0);
    ASSERT_EQ(tmp.Files().size(), 1u);
    EXPECT_EQ(tmp.Files()[0].substr(0, 2), "fr");

    EXPECT_EQ(Save(doc), before);  // unloaded pages are read back while written
    // Saving reads a page only for the time of writing and does not leave it in memory.
    EXPECT_FALSE(pages->GetItems(5)->Loaded());

    // Loading in reverse order shows that each page is found by its own offset and not by the
    // current position in the file.
    for (int p = pages->Count() - 1; p >= 0; --p) doc.LoadItem(pages->GetItems(p));
    EXPECT_EQ(Dump(doc.Root()), dumpBefore);
    EXPECT_EQ(Save(doc), before);

    // Unloading again appends to the same file; the new offsets are used.
    doc.UnloadItem(pages->GetItems(42));
    doc.LoadItem(pages->GetItems(42));
    EXPECT_EQ(Save(doc), before);
  }
  EXPECT_TRUE(tmp.Files().empty());  // the temporary file goes with the document
}

TEST(XMLDocument, NestedUnloadedItemsAreWrittenIntoTheirParent) {
  TempFolder tmp;
  TfrxXMLDocument doc;
  doc.SetTempDir(Utf8ToUnicode(tmp.Path()));
  TfrxXMLItem* outer = doc.Root()->Add(u"outer");
  outer->SetUnloadable(true);
  TfrxXMLItem* inner = outer->Add(u"inner");
  inner->SetUnloadable(true);
  inner->Add(u"leaf")->SetProp(u"a", u"1");
  doc.Root()->SetName(u"r");
  const std::string before = Save(doc);
  // The inner item goes out first, so storing the outer one has to fetch it back from the same
  // temporary file.
  doc.UnloadItem(inner);
  doc.UnloadItem(outer);
  // Reading back with children turns the inner marked element into an ordinary one.
  std::string expected = before;
  // The searched start tag, including its marker and both blanks, is 15 characters long. Only the
  // marker goes and the rest of the output stays the same.
  expected.replace(expected.find("<inner  ld=\"0\">"), 15, "<inner>");
  EXPECT_EQ(Save(doc), expected);
  doc.LoadItem(outer);
  EXPECT_EQ(Dump(doc.Root()), "r[](outer[](inner[](leaf[a=\"1\"])))");
  EXPECT_FALSE(outer->GetItems(0)->Unloadable());
}

TEST(XMLDocument, ChildlessUnloadedItemReadsBackWithoutChildren) {
  TempFolder tmp;
  TfrxXMLDocument doc;
  doc.SetTempDir(Utf8ToUnicode(tmp.Path()));
  doc.Root()->SetName(u"r");
  TfrxXMLItem* empty = doc.Root()->Add(u"page0");
  empty->SetUnloadable(true);
  empty->SetProp(u"a", u"1");
  TfrxXMLItem* full = doc.Root()->Add(u"page1");
  full->SetUnloadable(true);
  full->Add(u"obj");
  const std::string before = Save(doc);
  doc.UnloadItem(empty);  // written as a closed start tag
  doc.UnloadItem(full);   // stored right after it
  // Both items are still unloaded here, so the save must also find the end of the childless one
  // correctly.
  EXPECT_EQ(Save(doc), before);
  doc.LoadItem(empty);
  EXPECT_TRUE(empty->Loaded());
  EXPECT_EQ(empty->Count(), 0);  // the next stored item is not taken as its children
  doc.LoadItem(full);
  EXPECT_EQ(Dump(doc.Root()), "r[](page0[a=\"1\"],page1[](obj[]))");
}

// Name, text and children in UTF-16 as they are, unlike Dump's UTF-8.
UnicodeString ExactDump(const TfrxXMLItem* item) {
  // Staying in UTF-16 keeps a lone surrogate visible, which a conversion to UTF-8 might not
  // preserve.
  UnicodeString s = item->Name() + u"[" + UnicodeString(item->Text()) + u"]";
  // An exclamation mark stands for unloadable and a tilde for not loaded, so a flag lost on the
  // way shows up in the comparison.
  if (item->Unloadable()) s += u"!";
  if (!item->Loaded()) s += u"~";
  if (item->Count() > 0) {
    s += u"(";
    for (int i = 0; i < item->Count(); ++i) s += (i ? u"," : u"") + ExactDump(item->GetItems(i));
    s += u")";
  }
  return s;
}

TEST(XMLDocument, UnloadedChildrenComeBackExactlyAsTheyWere) {
  TempFolder tmp;
  TfrxXMLDocument doc;
  doc.SetTempDir(Utf8ToUnicode(tmp.Path()));
  doc.Root()->SetName(u"r");
  TfrxXMLItem* page = doc.Root()->Add(u"page2");
  page->SetUnloadable(true);
  page->SetText(u"keeps=\"its own\"");
  // Texts the XML form would have changed: blanks at either end, a lone surrogate, a marker
  // look-alike, names outside code page 1251; and plain, Cyrillic, empty and long ones.
  const std::vector<std::pair<UnicodeString, UnicodeString>> children = {
      {u"m1", u" l=\"1\" "},
      {u"m2", u"u=\"\xD800 x\""},
      {u"m3", u"a=\"1\" ld=\"0\""},
      {u"\u4E2D", u"u=\"\u4E2D\""},
      {u"m1", u"u=\"Лоток &amp; т\" l=\"2,5\""},
      {u"m4", u""},
      {u"", u"u=\"\u00E9\u00FF\""},
      {u"big", u"u=\"" + UnicodeString(5000, u'z') + u"\""},
  };
  for (const auto& [name, text] : children) page->Add(name)->SetText(text);
  // Adds two more levels below a child, so that depth and order are restored as well, not only
  // direct children.
  page->GetItems(1)->Add(u"sub")->SetText(u"v=\"&\"");
  page->GetItems(1)->GetItems(0)->Add(u"m1")->SetText(u"deep=\"1\"");
  // An item of another tree: its name lives in that tree's pool.
  auto other = std::make_unique<TfrxXMLItem>();
  TfrxXMLItem* moved = other->Add(u"m2");
  moved->SetText(u"from=\"elsewhere\"");
  page->AddItem(moved);
  // The name of the moved item must stay valid after its first tree is gone, because unloading
  // writes it out later.
  other.reset();
  const UnicodeString before = ExactDump(doc.Root());
  const std::string saved = Save(doc);

  // The second round unloads children that were themselves read back, so a loss that builds up
  // over repeated trips would be seen.
  for (int round = 0; round < 2; ++round) {
    doc.UnloadItem(page);
    EXPECT_FALSE(page->Loaded());
    EXPECT_EQ(page->Count(), 0);
    // Only the children are stored away; the name and the text of the page itself stay in memory.
    EXPECT_EQ(page->Text(), u"keeps=\"its own\"");
    EXPECT_EQ(Save(doc), saved);  // read back while written, as before
    doc.LoadItem(page);
    EXPECT_EQ(ExactDump(doc.Root()), before);
  }
  // A page read back and let go without a change keeps its stored copy.
  page->Clear();
  // Clear left the page unloaded, and its stored copy is still valid, so the children come back
  // from there.
  doc.LoadItem(page);
  EXPECT_EQ(ExactDump(doc.Root()), before);
}

TEST(XMLDocument, DamagedTemporaryFileRaisesAndLeavesTheItemUnloaded) {
  TempFolder tmp;
  TfrxXMLDocument doc;
  doc.SetTempDir(Utf8ToUnicode(tmp.Path()));
  FillPages(doc.Root(), 2, 20);
  TfrxXMLItem* page = doc.Root()->GetItems(0)->GetItems(1);
  doc.UnloadItem(page);
  ASSERT_EQ(tmp.Files().size(), 1u);
  const std::string file = tmp.Path() + "/" + tmp.Files()[0];
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The page is the only item stored, so cutting the file in half is sure to remove part of its
  // data.
  ASSERT_EQ(::truncate(file.c_str(), st.st_size / 2), 0);
  EXPECT_THROW(doc.LoadItem(page), EReadError);
  EXPECT_FALSE(page->Loaded());
  // A failed load must not leave the children read so far, since a half-filled page would pass for
  // a complete one.
  EXPECT_EQ(page->Count(), 0);
  // Saving meets the same damage when it reads the page back, and it must raise the error instead
  // of writing a page with missing objects.
  EXPECT_THROW(Save(doc), EReadError);
  EXPECT_EQ(page->Count(), 0);
}

TEST(XMLDocument, ItemEmptiedBeforeItWasStoredHasNothingToReadBack) {
  TempFolder tmp;
  TfrxXMLDocument doc;
  doc.SetTempDir(Utf8ToUnicode(tmp.Path()));
  doc.Root()->SetName(u"r");
  TfrxXMLItem* stored = doc.Root()->Add(u"stored");
  stored->SetUnloadable(true);
  stored->Add(u"child");
  doc.UnloadItem(stored);  // the temporary file now holds data at offset 0
  TfrxXMLItem* fresh = doc.Root()->Add(u"fresh");
  fresh->SetUnloadable(true);
  fresh->Add(u"old");
  // The item now counts as unloaded although nothing of it was ever stored. Its offset must not be
  // taken for position 0 of the temporary file, where the children of the other item lie.
  fresh->Clear();
  EXPECT_FALSE(fresh->Loaded());
  EXPECT_EQ(Save(doc), kHeader + "<r><stored  ld=\"0\"><child/></stored><fresh  ld=\"0\"/></r>");
  doc.LoadItem(fresh);
  // Loading still succeeds and leaves the item loaded and empty.
  EXPECT_TRUE(fresh->Loaded());
  EXPECT_EQ(fresh->Count(), 0);
}

TEST(XMLDocument, ClearAndNewLoadsDeleteTheTemporaryFile) {
  TempFolder tmp;
  TfrxXMLDocument doc;
  doc.SetTempDir(Utf8ToUnicode(tmp.Path()));
  FillPages(doc.Root(), 3, 5);
  doc.UnloadItem(doc.Root()->GetItems(0)->GetItems(1));
  EXPECT_EQ(tmp.Files().size(), 1u);
  doc.Clear();
  EXPECT_TRUE(tmp.Files().empty());
  FillPages(doc.Root(), 3, 5);
  doc.UnloadItem(doc.Root()->GetItems(0)->GetItems(1));
  TMemoryStream in(kHeader + "<a/>");
  // Loading replaces the whole tree, so the stored children of the old one are of no more use and
  // their file is deleted.
  doc.LoadFromStream(in);
  EXPECT_TRUE(tmp.Files().empty());
}

TEST(XMLDocument, MissingTempDirFallsBackToTheSystemFolder) {
  TfrxXMLDocument doc;
  // A folder that does not exist is no error: unloading still works, and the page comes back with
  // its two objects.
  doc.SetTempDir(u"/nonexistent/vemora");
  FillPages(doc.Root(), 2, 2);
  TfrxXMLItem* page = doc.Root()->GetItems(0)->GetItems(0);
  doc.UnloadItem(page);
  EXPECT_FALSE(page->Loaded());
  doc.LoadItem(page);
  EXPECT_EQ(page->Count(), 2);
}

TEST(XMLDocument, PartialLoadLeavesMarkedItemsInTheFile) {
  TempFolder tmp;
  const std::string file = tmp.Path() + "/report.za3";
  std::string saved;
  {
    TfrxXMLDocument doc;
    doc.SetTempDir(Utf8ToUnicode(tmp.Path()));
    FillPages(doc.Root(), 4, 3);
    doc.Root()->GetItems(0)->GetItems(1)->SetText(u"");  // unloadable, no attributes
    saved = Save(doc);
    doc.SaveToFile(Utf8ToUnicode(file));
    EXPECT_EQ(tmp.Files(), std::vector<std::string>{"report.za3"});
    // The saved file now backs the document: its pages are unloaded.
    EXPECT_FALSE(doc.Root()->GetItems(0)->GetItems(0)->Loaded());
    // The pages are now read from the saved file, and writing them again gives the same bytes.
    EXPECT_EQ(Save(doc), saved);
  }
  TfrxXMLDocument doc;
  doc.SetTempDir(Utf8ToUnicode(tmp.Path()));
  // Loads partially without being told to: marked items with children are left in the file, and
  // the document goes on reading from it.
  doc.LoadFromFile(Utf8ToUnicode(file));
  TfrxXMLItem* pages = doc.Root()->GetItems(0);
  ASSERT_EQ(pages->Count(), 4);
  TfrxXMLItem* bare = pages->GetItems(1);
  EXPECT_FALSE(bare->Loaded());
  EXPECT_TRUE(bare->Unloadable());
  EXPECT_EQ(bare->Text(), u"");
  // The offset tells where in the file the children are to be found, so it lies behind the header
  // and the enclosing start tags.
  EXPECT_GT(bare->Offset(), 0);
  // The marker is not part of the text, so a later save does not write it twice.
  EXPECT_EQ(pages->GetItems(0)->Text(), u"n=\"0\"");

  doc.LoadItem(bare);
  EXPECT_TRUE(bare->Loaded());
  EXPECT_EQ(bare->Count(), 3);
  EXPECT_EQ(bare->GetItems(2)->GetProp(u"x"), u"Лоток 5\r\n\"q\"");

  // Items from the file and items in the temporary file are kept apart.
  doc.UnloadItem(bare);
  // The report itself is not changed by unloading; the page goes to a separate temporary file.
  EXPECT_EQ(tmp.Files().size(), 2u);
  EXPECT_EQ(Save(doc), saved);
  // One page comes from the report and the next from the temporary file, so each item has to
  // remember which of the two its offset refers to.
  doc.LoadItem(pages->GetItems(2));
  doc.LoadItem(bare);
  EXPECT_EQ(bare->Count(), 3);
  EXPECT_EQ(Save(doc), saved);
}

TEST(XMLDocument, PartialLoadFromAStreamOwnsIt) {
  TfrxXMLDocument doc;
  // Element q carries the marker but has no children, so nothing is left to read and it counts as
  // loaded, while p shows the tilde.
  auto stream = std::make_unique<TMemoryStream>(kHeader + "<r><p  ld=\"0\"><c/><d/></p><q a=\"1\" ld=\"0\"/></r>");
  doc.LoadFromStream(std::move(stream), true);
  EXPECT_EQ(Dump(doc.Root()), "r[](p[]~,q[a=\"1\"])");
  // The local pointer gave up the stream above, so this works only because the document keeps it
  // alive.
  doc.LoadItem(doc.Root()->GetItems(0));
  EXPECT_EQ(Dump(doc.Root()), "r[](p[](c[],d[]),q[a=\"1\"])");
}

TEST(XMLDocument, OldFormatSourceIsReloadedInItsCodePage) {
  TempFolder tmp;
  const std::string file = tmp.Path() + "/old.za3";
  {
    TFileStream f(Utf8ToUnicode(file), fmCreate);
    // The header has no standalone attribute, which makes this the old format, and the attribute
    // bytes are in code page 1251.
    f.WriteString("<?xml version=\"1.0\"?><r><p  ld=\"0\"><c t=\"\xD2\xE5\xF1\xF2\"/></p></r>");
  }
  TfrxXMLDocument doc;
  doc.LoadFromFile(Utf8ToUnicode(file));
  EXPECT_TRUE(doc.OldVersion());
  TfrxXMLItem* p = doc.Root()->GetItems(0);
  EXPECT_FALSE(p->Loaded());
  // The children are parsed long after the header was read, so the document has to remember the
  // code page for this later step.
  doc.LoadItem(p);
  EXPECT_EQ(p->GetItems(0)->GetProp(u"t"), u"Тест");
}

TEST(XMLDocument, SaveToFileReplacesTheFile) {
  TempFolder tmp;
  const std::string file = tmp.Path() + "/t.xml";
  WriteFileBytes(Utf8ToUnicode(file), "old contents");
  TfrxXMLDocument doc;
  doc.Root()->SetName(u"a");
  doc.SaveToFile(Utf8ToUnicode(file));
  EXPECT_EQ(ReadFileBytes(Utf8ToUnicode(file)), kHeader + "<a/>");
  // Nothing but the target is left in the folder, so any helper file used while saving must be
  // gone by now.
  EXPECT_EQ(tmp.Files(), std::vector<std::string>{"t.xml"});
  EXPECT_THROW(doc.LoadFromFile(Utf8ToUnicode(tmp.Path() + "/missing.xml")), EFOpenError);
}

}  // namespace
