// The outline tree numbered ahead of writing, and the PDF/A metadata and colour profile.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <map>

#include "export/pdf/PdfA.h"
#include "export/pdf/PdfOutline.h"
#include "report/frxInterfaces.h"

namespace vemora {
namespace {

// An outline held in memory: each item a text, a page and its children.
struct TItem {
  UnicodeString Text;
  int32_t Page;
  // A vector of the still incomplete TItem is allowed since C++17.
  std::vector<TItem> Children;
};

// Keeps its position as a path of child indexes. LevelDown appends one, LevelUp drops the last and
// LevelRoot empties the path; Count and GetItem answer for the item the path leads to, so their
// results depend on the moves made before.
class TMemoryOutline : public TfrxCustomOutline {
 public:
  explicit TMemoryOutline(std::vector<TItem> items) : TfrxCustomOutline(nullptr) { FRoot.Children = std::move(items); }
  int32_t Count() const override { return static_cast<int32_t>(Current().Children.size()); }
  void AddItem(const UnicodeString&, int32_t) override {}
  void LevelDown(int32_t Index) override { FPath.push_back(Index); }
  void LevelRoot() override { FPath.clear(); }
  void LevelUp() override {
    // At the root there is nothing to drop, and pop_back on an empty vector is undefined.
    if (!FPath.empty()) FPath.pop_back();
  }
  void GetItem(int32_t Index, UnicodeString& Text, int32_t& Page, int32_t& Top) override {
    const TItem& it = Current().Children.at(static_cast<size_t>(Index));
    Text = it.Text;
    Page = it.Page;
    // Derived from the index so that siblings differ: the second item of a level gives 10.
    Top = 10 * Index;
  }
  void ShiftItems(TfrxXMLItem*, int32_t) override {}
  TfrxXMLItem* GetCurPosition() override { return nullptr; }

 private:
  const TItem& Current() const {
    const TItem* t = &FRoot;
    // Each path entry must be a valid child index of the item reached so far, as this lookup is
    // unchecked.
    for (int32_t i : FPath) t = &t->Children[static_cast<size_t>(i)];
    return *t;
  }
  TItem FRoot;
  std::vector<int32_t> FPath;
};

TEST(PdfOutline, NumbersItemsInWritingOrder) {
  TMemoryOutline outline({{u"A", 0, {{u"A1", 0, {}}, {u"A2", 1, {{u"A2a", 1, {}}}}}}, {u"B", 1, {}}});
  TfrxPDFOutlineNode root;
  outline.LevelRoot();
  // Numbers follow the 10 passed in, a parent before its children and a whole branch before the
  // next sibling: A 11, A1 12, A2 13, A2a 14, B 15.
  BuildOutline(outline, &root, 10, [](int32_t) { return true; });
  EXPECT_EQ(root.Count, 2);
  // Count covers direct children and CountTree everything below, without the node itself: 2 and 5
  // for the root, 2 and 3 for A.
  EXPECT_EQ(root.CountTree, 5);
  TfrxPDFOutlineNode* a = root.First;
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Number, 11);
  EXPECT_EQ(a->First->Number, 12);
  EXPECT_EQ(a->Last->Number, 13);
  EXPECT_EQ(a->Last->First->Number, 14);
  EXPECT_EQ(a->Next->Number, 15);
  EXPECT_EQ(root.Last, a->Next);
  EXPECT_EQ(a->Next->Prev, a);
  EXPECT_EQ(a->Last->Top, 10);
  EXPECT_EQ(a->Count, 2);
  EXPECT_EQ(a->CountTree, 3);
}

TEST(PdfOutline, ItemsOnPagesNotListedGoWithEverythingBelow) {
  TMemoryOutline outline({{u"A", 0, {{u"A1", 1, {}}}}, {u"B", 1, {{u"B1", 1, {}}}}});
  TfrxPDFOutlineNode root;
  outline.LevelRoot();
  // A lies on page 0 and is refused, which takes A1 with it although A1 is on page 1. Refused
  // items use up no number, so B gets 1 and B1 gets 2.
  BuildOutline(outline, &root, 0, [](int32_t page) { return page == 1; });
  EXPECT_EQ(root.Count, 1);
  EXPECT_EQ(root.CountTree, 2);
  EXPECT_EQ(root.First->Title, u"B");
  EXPECT_EQ(root.First->Number, 1);
  EXPECT_EQ(root.First->First->Number, 2);
}

TEST(PdfOutline, EmptyOutlineMakesNoNodes) {
  TMemoryOutline outline({});
  TfrxPDFOutlineNode root;
  // A new outline has an empty path and is already at its root, so no LevelRoot is needed.
  BuildOutline(outline, &root, 0, [](int32_t) { return true; });
  EXPECT_EQ(root.CountTree, 0);
  EXPECT_EQ(root.First, nullptr);
}

TEST(PdfA, MetadataClaimsPart2LevelBWithUtcDates) {
  TfrxPDFAInfo info;
  info.Creator = u"{2} & Co";
  info.Title = u"\u041E\u0442\u0447\u0451\u0442 <1>";
  info.FileId = "0123456789abcdef0123456789abcdef";
  // The fraction of the day is 51605 seconds: 14 * 3600 + 20 * 60 + 5.
  info.UtcNow = 45322.597280092596;  // 2024-01-31 14:20:05
  std::string x = PdfAMetadata(info);
  EXPECT_NE(x.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos);
  EXPECT_NE(x.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
  EXPECT_NE(x.find("<xmp:CreateDate>2024-01-31T14:20:05+00:00</xmp:CreateDate>"), std::string::npos);
  EXPECT_NE(x.find("uuid:0123456789abcdef0123456789abcdef</xmpMM:InstanceID>"), std::string::npos);
  // The creator's "{2}" is filled with the title, and markup characters are escaped.
  EXPECT_NE(x.find("<rdf:li>\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 &lt;1&gt; &amp; Co</rdf:li>"), std::string::npos);
  EXPECT_EQ(x.find("{"), std::string::npos);
  // The length is in bytes: 17 characters, the three-byte byte order mark and the closing quote.
  EXPECT_EQ(x.substr(0, 21), "<?xpacket begin=\"\xEF\xBB\xBF\"");
  EXPECT_EQ(x.substr(x.size() - 21), "<?xpacket end=\"w\"?>\r\n");
}

TEST(PdfA, ColourProfileIsSRGB) {
  std::vector<uint8_t> p = SRGBColorProfile();
  // The header of an ICC profile alone takes 128 bytes.
  ASSERT_GT(p.size(), 128u);
  cmsHPROFILE h = cmsOpenProfileFromMem(p.data(), static_cast<cmsUInt32Number>(p.size()));
  ASSERT_TRUE(h);
  EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
  EXPECT_EQ(cmsGetDeviceClass(h), cmsSigDisplayClass);
  EXPECT_LT(cmsGetProfileVersion(h), 4.0);
  cmsCloseProfile(h);
}

}  // namespace
}  // namespace vemora
