#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "script/fs_xml.h"

using namespace vemora;

namespace {

void LoadText(TfsXMLDocument& doc, const std::string& text) {
  TMemoryStream s(text);
  doc.LoadFromStream(s);
}

std::string SaveText(TfsXMLDocument& doc) {
  TMemoryStream s;
  doc.SaveToStream(s);
  return s.DataString();
}

std::string RoundTrip(const std::string& text) {
  TfsXMLDocument doc;
  LoadText(doc, text);
  return SaveText(doc);
}

}  // namespace

TEST(FsXml, ParseAndWriteTable) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      // Empty-element forms all give an element without children.
      {R"(<?xml version="1.0"?><a x="1"/>)", R"(<?xml version="1.0"?><a x="1"/>)"},
      {R"(<?xml version="1.0"?><a x="1" />)", R"(<?xml version="1.0"?><a x="1" />)"},
      {R"(<?xml version="1.0"?><a/>)", R"(<?xml version="1.0"?><a/>)"},
      {R"(<?xml version="1.0"?><a></a>)", R"(<?xml version="1.0"?><a/>)"},
      // Text content is dropped.
      {R"(<?xml version="1.0"?><a>hello</a>)", R"(<?xml version="1.0"?><a/>)"},
      {R"(<?xml version="1.0"?><a><b t="x">text<c/></b><d/></a>)",
       R"(<?xml version="1.0"?><a><b t="x"><c/></b><d/></a>)"},
      // Comments between tags are skipped, also with ">" inside them.
      {R"(<?xml version="1.0"?><!-- c > d --><a><!--x--><b/></a>)", R"(<?xml version="1.0"?><a><b/></a>)"},
      // Three dashes and ">" do not close a comment.
      {R"(<?xml version="1.0"?><a><!-- x ---> <c/> --><b/></a>)", R"(<?xml version="1.0"?><a><b/></a>)"},
      // A truncated document closes every open element.
      {R"(<?xml version="1.0"?><a><b><c/>)", R"(<?xml version="1.0"?><a><b><c/></b></a>)"},
      // Closing tags match ignoring case.
      {R"(<?xml version="1.0"?><a><B></b></A>)", R"(<?xml version="1.0"?><a><B/></a>)"},
      // Attribute text is kept raw, escapes included.
      {R"(<?xml version="1.0"?><a text="&#60;&#62;" pos="1:2"/>)",
       R"(<?xml version="1.0"?><a text="&#60;&#62;" pos="1:2"/>)"},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundTrip(c.input), c.expected) << c.input;
}

TEST(FsXml, InvalidFormats) {
  const char* bad[] = {
      R"(<a/>)",                                   // no header
      R"(<?xml version="1.0"?><a><b></c></a>)",    // mismatched closing tag
      R"(<?xml version="1.0"?><a x="<"/>)",        // '<' inside a tag
      R"(<?xml version="1.0"?><a x="1")",          // end of data inside a tag
  };
  for (const char* text : bad) {
    TfsXMLDocument doc;
    try {
      LoadText(doc, text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid file format") << text;
    }
  }
}

TEST(FsXml, AutoIndentPutsEveryTagOnItsOwnLine) {
  TfsXMLDocument doc;
  LoadText(doc, R"(<?xml version="1.0"?><a><b x="1"><c/></b></a>)");
  doc.SetAutoIndent(true);
  EXPECT_EQ(SaveText(doc),
            "<?xml version=\"1.0\"?>\r\n<a>\r\n  <b x=\"1\">\r\n    <c/>\r\n  </b>\r\n</a>\r\n");
}

TEST(FsXml, LargeDocumentCrossesBufferBoundaries) {
  std::string text = "<?xml version=\"1.0\"?><root>";
  for (int i = 0; i < 3000; ++i) text += "<item n=\"" + std::to_string(i) + "\"/>";
  text += "</root>";
  TfsXMLDocument doc;
  LoadText(doc, text);
  ASSERT_EQ(doc.Root()->Count(), 3000);
  EXPECT_EQ(doc.Root()->Items(2999)->GetProp(u"n"), u"2999");
  EXPECT_EQ(SaveText(doc), text);
}

TEST(FsXml, ReaderLeavesStreamAfterLastByteConsumed) {
  TMemoryStream s(std::string(R"(<?xml version="1.0"?><a/>tail)"));
  TfsXMLDocument doc;
  doc.LoadFromStream(s);
  EXPECT_EQ(s.Position(), 25);
}

TEST(FsXml, DeepNestingIsRejectedInsteadOfOverflowing) {
  std::string text = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < 100000; ++i) text += "<a>";
  TfsXMLDocument doc;
  EXPECT_THROW(LoadText(doc, text), Exception);
}

TEST(FsXml, UnicodeAttributeTextIsUtf8) {
  TfsXMLDocument doc;
  doc.Root()->SetName(u"r");
  doc.Root()->SetProp(u"t", u"Привет");
  std::string saved = SaveText(doc);
  EXPECT_EQ(saved, "<?xml version=\"1.0\"?><r t=\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"/>");
  TfsXMLDocument back;
  LoadText(back, saved);
  EXPECT_EQ(back.Root()->GetProp(u"T"), u"Привет");
}

TEST(FsXmlItem, PropAccess) {
  TfsXMLItem item;
  item.SetProp(u"text", u"a<b");
  EXPECT_EQ(item.Text(), u"text=\"a&#60;b\"");
  EXPECT_EQ(item.GetProp(u"TEXT"), u"a<b");
  EXPECT_TRUE(item.PropExists(u"Text"));
  EXPECT_FALSE(item.PropExists(u"ext"));
  EXPECT_EQ(item.GetProp(u"missing"), u"");

  item.SetProp(u"pos", u"1:2");
  item.SetProp(u"z", u"3");
  EXPECT_EQ(item.Text(), u"text=\"a&#60;b\" pos=\"1:2\" z=\"3\"");
  // Replacing keeps the attribute's place.
  item.SetProp(u"POS", u"7:8");
  EXPECT_EQ(item.Text(), u"text=\"a&#60;b\" POS=\"7:8\" z=\"3\"");
  // A name must be preceded by a blank or stand first: "ext" is not found inside "text".
  item.SetText(u"text=\"1\"");
  EXPECT_EQ(item.GetProp(u"ext"), u"");
}

TEST(FsXmlItem, ReadPropDecodesIntoTheGivenString) {
  TfsXMLItem item;
  item.SetText(u"text=\"a&#60;b&quot;\" pos=\"12:3\" pos1=\"12:9\" u=\"ж\"");
  UnicodeString value = u"kept";
  EXPECT_FALSE(item.ReadProp(u"missing", value));
  EXPECT_EQ(value, u"kept");
  EXPECT_TRUE(item.ReadProp(u"TEXT", value));
  EXPECT_EQ(value, u"a<b\"");
  EXPECT_TRUE(item.ReadProp(u"pos", value));
  EXPECT_EQ(value, u"12:3");
  EXPECT_TRUE(item.ReadProp(u"Pos1", value));
  EXPECT_EQ(value, u"12:9");
  // Names as literals, views and strings find the same attributes.
  const UnicodeString name = u"u";
  EXPECT_EQ(item.GetProp(name), u"ж");
  EXPECT_EQ(item.GetProp(UnicodeStringView(name)), u"ж");
  EXPECT_EQ(item.Prop(u"U"), u"ж");
  EXPECT_TRUE(item.PropExists(UnicodeStringView(u"pos1")));
  EXPECT_FALSE(item.PropExists(u"os"));
  // An unterminated value runs to the end of the text.
  item.SetText(u"a=\"b c");
  EXPECT_EQ(item.GetProp(u"a"), u"b c");
}

TEST(FsXmlItem, EscapeAndUnescape) {
  struct Case {
    const char16_t* raw;
    const char16_t* escaped;
  } cases[] = {
      {u"plain", u"plain"},
      {u"\r\n\"<>", u"&#13;&#10;&#34;&#60;&#62;"},
      {u"a&b", u"a&b"},
      {u"&quot;x", u"&#34;x"},
      {u"&amp;", u"&amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(fsEscapeXMLChars(c.raw), c.escaped);
  EXPECT_EQ(fsUnescapeXMLChars(u"&#60;&#1087;&quot;&amp;&lt;"), u"<\u043F\"&amp;&lt;");
  // A reference needs four characters from the ampersand; "&#" at the end stays.
  EXPECT_EQ(fsUnescapeXMLChars(u"a&#"), u"a&#");
  // No ';' before the end: the digits run to the end.
  EXPECT_EQ(fsUnescapeXMLChars(u"&#65"), u"A");
  EXPECT_THROW(fsUnescapeXMLChars(u"&#zz;"), EConvertError);
}

TEST(FsXmlItem, TreeOperations) {
  TfsXMLItem root;
  root.SetName(u"root");
  TfsXMLItem* a = root.Add();
  a->SetName(u"a");
  TfsXMLItem* b = root.Add();
  b->SetName(u"b");
  EXPECT_EQ(root.Find(u"B"), 1);
  EXPECT_EQ(root.Find(u"c"), -1);
  // FindItem creates a missing child once.
  TfsXMLItem* c = root.FindItem(u"c");
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(root.FindItem(u"C"), c);
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(c->Root(), &root);
  EXPECT_EQ(root.IndexOf(b), 1);

  // InsertItem moves an item between parents.
  TfsXMLItem* x = a->Add();
  x->SetName(u"x");
  root.InsertItem(0, x);
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(root.Items(0), x);
  EXPECT_EQ(x->Parent(), &root);
  EXPECT_THROW(root.Items(10), EListError);

  // Destroying a child removes it from its parent.
  delete b;
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(root.Find(u"b"), -1);

  // Assign is a deep copy.
  a->SetText(u"k=\"v\"");
  a->Add()->SetName(u"inner");
  TfsXMLItem copy;
  copy.Assign(&root);
  EXPECT_EQ(fsXMLItemToText(&copy), fsXMLItemToText(&root));
  EXPECT_EQ(fsXMLItemToText(&copy), "<root><x/><a k=\"v\"><inner/></a><c/></root>");
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.Name(), u"root");

  root.Clear();
  EXPECT_EQ(root.Count(), 0);
}

TEST(FsXml, DocumentLoadKeepsRootObject) {
  TfsXMLDocument doc;
  TfsXMLItem* root = doc.Root();
  LoadText(doc, R"(<?xml version="1.0"?><program a="1"><x/></program>)");
  EXPECT_EQ(doc.Root(), root);
  EXPECT_EQ(root->Name(), u"program");
  EXPECT_EQ(root->Text(), u"a=\"1\"");
  LoadText(doc, R"(<?xml version="1.0"?><other/>)");
  EXPECT_EQ(root->Name(), u"other");
  EXPECT_EQ(root->Count(), 0);
  doc.Clear();
  EXPECT_EQ(root->Name(), u"other");
}

TEST(FsXml, FileRoundTrip) {
  std::string path = ::testing::TempDir() + "fs_xml_roundtrip.xml";
  TfsXMLDocument doc;
  LoadText(doc, R"(<?xml version="1.0"?><a><b c="d"/></a>)");
  doc.SaveToFile(Utf8ToUnicode(path));
  TfsXMLDocument back;
  back.LoadFromFile(Utf8ToUnicode(path));
  EXPECT_EQ(SaveText(back), R"(<?xml version="1.0"?><a><b c="d"/></a>)");
  EXPECT_THROW(back.LoadFromFile(u"/nonexistent/dir/x.xml"), EFOpenError);
}

namespace {

TfsXMLLines MakeLines(const std::vector<std::string>& lines) {
  TfsXMLLines L;
  for (const std::string& l : lines) {
    L.Lines.push_back({static_cast<uint32_t>(L.Text.size()), static_cast<uint32_t>(l.size())});
    L.Text += l;
  }
  return L;
}

// The program element as the line reader reads it, and as the document reader reads the same
// lines joined into a document.
std::pair<std::string, std::string> BothReadings(const std::vector<std::string>& lines) {
  const TfsXMLLines L = MakeLines(lines);
  TfsXMLLineReader reader(L);
  reader.Validate();
  TfsXMLItem root;
  root.SetName(u"program");
  TfsXMLLineReader::TTag tag;
  while (reader.Peek(tag) && tag.Kind != TfsXMLLineReader::tkClose) root.AddItem(reader.ReadElement());
  std::string doc = "<?xml version=\"1.0\"?><program>";
  for (const std::string& l : lines) doc += l + "\r\n";
  doc += "</program>";
  TfsXMLDocument d;
  LoadText(d, doc);
  return {fsXMLItemToText(&root), fsXMLItemToText(d.Root())};
}

// The program element of packed lines, read as the builder reads them: each segment handed back
// once read.
std::string ReadReleasing(TfsXMLLines& L) {
  TfsXMLLineReader reader(L);
  TfsXMLItem root;
  root.SetName(u"program");
  TfsXMLLineReader::TTag tag;
  while (reader.Peek(tag) && tag.Kind != TfsXMLLineReader::tkClose) {
    root.AddItem(reader.ReadElement());
    L.Release(reader.Segment());
  }
  return fsXMLItemToText(&root);
}

}  // namespace

TEST(FsXmlLines, ElementsReadAsTheDocumentReaderReadsThem) {
  const std::vector<std::vector<std::string>> cases = {
      {"<assignstmt pos=\"3:3\">", "<dsgn pos=\"3:3\">", "<node text=\"a\" pos=\"3:3\"/>", "</dsgn>",
       "<expr pos=\"3:8\" pos1=\"3:9\">", "<number text=\"1\" pos=\"3:8\"/>", "</expr>", "</assignstmt>"},
      // a unit's code inlined as one line of many tags; a leaf written with a blank; a comment
      {"<uses unit=\"u.pas\">", "<program><var pos=\"1:1\"><ident text=\"&#34;x\" pos=\"1:5\"/></var></program>",
       "</uses>", "<leaf x=\"1\" />", "<!-- a > b --><empty/>", "<CompoundStmt pos=\"1:1\">", "</compoundstmt>"},
      {},
  };
  for (const auto& lines : cases) {
    auto [ours, theirs] = BothReadings(lines);
    EXPECT_EQ(ours, theirs);
  }
}

TEST(FsXmlLines, ElementsAreTakenOrSkippedWhole) {
  const TfsXMLLines L = MakeLines({"<a>", "<b/>", "<c><d/></c>", "</a>", "<e k=\"v\"/>"});
  TfsXMLLineReader reader(L);
  reader.SkipElement();
  std::unique_ptr<TfsXMLItem> e(reader.ReadElement());
  EXPECT_EQ(UnicodeToUtf8(e->Name()), "e");
  EXPECT_EQ(UnicodeToUtf8(e->GetProp(u"k")), "v");
  TfsXMLLineReader::TTag tag;
  EXPECT_FALSE(reader.Peek(tag));
}

TEST(FsXmlLines, InvalidLinesRaiseAsTheDocumentReaderDoes) {
  const std::vector<std::vector<std::string>> bad = {
      {"<a>", "<b>", "</c>", "</a>"},  // mismatched closing tag
      {"<a x=\"<\"/>"},                 // '<' inside a tag
      {"<a x=\"1\""},                   // end of the line inside a tag
      {"<a>"},                          // the program ends inside an element
  };
  for (const auto& lines : bad) {
    const TfsXMLLines L = MakeLines(lines);
    try {
      TfsXMLLineReader(L).Validate();
      ADD_FAILURE() << "no error for " << lines[0];
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid file format") << lines[0];
    }
  }
  // Nesting: as deep as the document reader allows, and one level more.
  for (int extra : {0, 1}) {
    std::vector<std::string> lines;
    const int depth = TfsXMLReader::MaxDepth - 1 + extra;
    for (int i = 0; i < depth; ++i) lines.push_back("<n>");
    for (int i = 0; i < depth; ++i) lines.push_back("</n>");
    const TfsXMLLines L = MakeLines(lines);
    bool raised = false;
    try {
      TfsXMLLineReader(L).Validate();
    } catch (const Exception&) {
      raised = true;
    }
    std::string doc = "<?xml version=\"1.0\"?><program>";
    for (const std::string& l : lines) doc += l;
    doc += "</program>";
    bool docRaised = false;
    try {
      TfsXMLDocument d;
      LoadText(d, doc);
    } catch (const Exception&) {
      docRaised = true;
    }
    EXPECT_EQ(raised, docRaised) << depth;
    EXPECT_EQ(raised, extra == 1) << depth;
  }
}

TEST(FsXmlLines, PackedLinesReadTheSameAndGoAsTheyAreRead) {
  // Enough lines for several blocks, with elements that span block ends.
  std::vector<std::string> lines;
  for (int i = 0; i < 60000; ++i) {
    lines.push_back("<stmt pos=\"" + std::to_string(i) + ":1\">");
    lines.push_back("<node text=\"v" + std::to_string(i) + "\" pos=\"" + std::to_string(i) + ":2\"/>");
    lines.push_back("</stmt>");
  }
  const auto [expected, viaDocument] = BothReadings(lines);
  EXPECT_EQ(expected, viaDocument);
  TfsXMLLines L = MakeLines(lines);
  TfsXMLLineReader(L).Validate();
  L.Pack();
  EXPECT_TRUE(L.Text.empty());
  EXPECT_TRUE(L.Lines.empty());
  ASSERT_GT(L.Chunks.size(), 2u);
  EXPECT_EQ(ReadReleasing(L), expected);
  for (size_t i = 0; i + 1 < L.Chunks.size(); ++i) EXPECT_LT(L.Chunks[i].capacity(), 64u) << i;
}

TEST(FsXmlLines, ValidationFindsNamedElementsAtTheTopOrWithinTheGivenOnes) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> found;  // the elements read from the places found
  } cases[] = {
      {{"<compoundstmt pos=\"1:1\">", "<Function pos=\"2:1\">", "<name text=\"f\"/>", "</function>",
        "<compoundstmt>", "<procedure/>", "</compoundstmt>", "</compoundstmt>", "<!-- x --><function a=\"1\" />"},
       {"<Function pos=\"2:1\"><name text=\"f\"/></Function>", "<procedure/>", "<function a=\"1\" />"}},
      // Within other elements (a unit's code, a routine's body) nothing is looked for.
      {{"<uses unit=\"u\">", "<program><PROCEDURE pos=\"1:1\"></PROCEDURE></program>", "</uses>",
        "<procedure><function/></procedure>"},
       {"<procedure><function/></procedure>"}},
      {{"<callstmt pos=\"1:1\">", "<dsgn pos=\"1:1\">", "<node text=\"function\" pos=\"1:1\"/>", "</dsgn>",
        "</callstmt>", "<functions/>"},
       {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    TfsXMLLines L = MakeLines(c.lines);
    TfsXMLLineReader(L).Validate({"procedure", "function"}, "compoundstmt", &L.Routines);
    // The same elements are read from the places before and after packing.
    for (bool packed : {false, true}) {
      if (packed) L.Pack();
      std::vector<std::string> read;
      for (const TfsXMLLines::TPlace& place : L.Routines) {
        TfsXMLLineReader reader(L);
        reader.Seek(place);
        std::unique_ptr<TfsXMLItem> item(reader.ReadElement());
        read.push_back(fsXMLItemToText(item.get()));
      }
      EXPECT_EQ(read, c.found) << (c.lines.empty() ? "" : c.lines[0]) << " packed " << packed;
    }
  }
}

TEST(FsXmlLines, PackingLinesOutOfTextOrderReadsTheSame) {
  // As the parser writes them: each start tag's text after its children's, so the text is let
  // go behind the least start still to come. Several megabytes, so the big blocks are used.
  std::vector<std::string> lines;
  TfsXMLLines L;
  auto put = [&L](const std::string& text) {
    const auto at = static_cast<uint32_t>(L.Text.size());
    L.Text += text;
    return TfsXMLLines::TLine{at, static_cast<uint32_t>(text.size())};
  };
  for (int i = 0; i < 40000; ++i) {
    const std::string n = std::to_string(i);
    const std::vector<std::string> children = {"<dsgn pos=\"" + n + ":3\">", "<node text=\"v" + n + "\" pos=\"" + n + ":3\"/>",
                                               "</dsgn>", "<expr pos=\"" + n + ":8\" pos1=\"" + n + ":12\">",
                                               "<number text=\"" + n + "\" pos=\"" + n + ":8\"/>", "</expr>"};
    const std::string start = "<assignstmt pos=\"" + n + ":3\">";
    lines.push_back(start);
    lines.insert(lines.end(), children.begin(), children.end());
    lines.push_back("</assignstmt>");
    std::vector<TfsXMLLines::TLine> childLines;
    for (const std::string& c : children) childLines.push_back(put(c));
    L.Lines.push_back(put(start));
    L.Lines.insert(L.Lines.end(), childLines.begin(), childLines.end());
    L.Lines.push_back(put("</assignstmt>"));
  }
  ASSERT_GT(L.Text.size(), 2 * BulkBlock);
  const std::string expected = BothReadings(lines).first;
  TfsXMLLineReader(L).Validate();
  L.Pack();
  EXPECT_EQ(ReadReleasing(L), expected);
}
