/*
 * Composes report templates as XML text, runs them through a report bound to a scratch database,
 * and flattens the prepared pages into lists that tests can search by name. The text builders
 * nest: memo text goes into a band's Inner, band text into PageInner of the whole template. A test
 * then calls Load, Prepare and one of the reading methods, in that order. Those reading methods
 * all go through Pages, which walks the prepared pages anew on each call, so they reflect the
 * latest preparation and keep no copy.
 */
#include "BuilderHarness.h"

#include <algorithm>
#include <cstdio>

#include "engine/frxCustomDB.h"
#include "engine/frxEngine.h"
#include "engine/frxPreviewPages.h"
#include "platform/rtl/Streams.h"
#include "report/frxBands.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReportClasses.h"
#include "report/frxReportOptions.h"
#include "report/XMLText.h"

namespace vemora::test {

// ---- template pieces ----

std::string XmlEscape(const std::string& Text) { return UnicodeToUtf8(frxEscapeXMLChars(Utf8ToUnicode(Text))); }

namespace {

// Keeps six significant digits and drops trailing zeros: 20.0 becomes "20", 1234.567 becomes
// "1234.57".
std::string Number(double Value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", Value);
  return buf;
}

}  // namespace

// Only Text is escaped. Name and Extra go in as they are, so they must already be valid attribute
// text.
std::string MemoXml(const std::string& Name, double Left, double Top, double Width, double Height,
                    const std::string& Text, const std::string& Extra) {
  return "<TfrxMemoView Name=\"" + Name + "\" Left=\"" + Number(Left) + "\" Top=\"" + Number(Top) + "\" Width=\"" +
         Number(Width) + "\" Height=\"" + Number(Height) + "\" " + Extra + " Text=\"" + XmlEscape(Text) + "\"/>\n";
}

// Inner is markup and is inserted unescaped; empty Inner still gives an element with a closing
// tag.
std::string BandXml(const std::string& Class, const std::string& Name, double Top, double Height,
                    const std::string& Extra, const std::string& Inner) {
  return "<" + Class + " Name=\"" + Name + "\" Left=\"0\" Top=\"" + Number(Top) + "\" Width=\"793.7\" Height=\"" +
         Number(Height) + "\" " + Extra + ">\n" + Inner + "</" + Class + ">\n";
}

std::string ReportXml(const std::vector<QueryXml>& Queries, const std::string& PageInner,
                      const std::string& ReportAttrs, const std::string& PageAttrs) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<TfrxReport Version=\"5.6.18\" " +
                    ReportAttrs + ">\n<Datasets>\n";
  for (const QueryXml& q : Queries) xml += "<item DataSet=\"" + q.Name + "\" DataSetName=\"" + q.Name + "\"/>\n";
  xml += "</Datasets>\n<TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\">\n";
  // The SQL is escaped because it sits in an attribute, where a quote or "<" would break the XML.
  // Name and Extra are not escaped.
  for (const QueryXml& q : Queries)
    xml += "<TfrxDBXQuery Name=\"" + q.Name + "\" UserName=\"" + q.Name + "\" CloseDataSource=\"True\" " + q.Extra +
           " SQL.Text=\"" + XmlEscape(q.Sql) + "\"/>\n";
  xml += "</TfrxDataPage>\n";
  xml +=
      "<TfrxReportPage Name=\"Page1\" Font.Name=\"Arial\" Font.Height=\"-13\" PaperWidth=\"210\" "
      "PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\" " +
      PageAttrs + ">\n" + PageInner + "</TfrxReportPage>\n</TfrxReport>\n";
  return xml;
}

// ---- prepared pages ----

const BuiltObject* BuiltPage::Find(const std::string& Name, int Index) const {
  // Index is lowered only on a name match, since && stops at the first false operand: Index 1
  // passes over the first match and returns the second. The pointer refers into Objects and lasts
  // only while that list is unchanged.
  for (const BuiltObject& o : Objects)
    if (o.Name == Name && Index-- == 0) return &o;
  return nullptr;
}

int BuiltPage::Count(const std::string& Name) const {
  int n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const BuiltObject& o : Objects) n += o.Name == Name;
  return n;
}

std::vector<std::string> BuiltPage::Texts(const std::string& Name) const {
  std::vector<std::string> texts;
  for (const BuiltObject& o : Objects)
    if (o.Name == Name) texts.push_back(o.Text);
  return texts;
}

namespace {

// Walks the tree depth first, adding each parent before its children. Left and Top are relative to
// the parent, so X and Y carry the parent's position on the page: a memo at Top 5 in a band at Top
// 20 is recorded at 25.
void Flatten(TfrxComponent* Parent, const std::string& BandName, double X, double Y, int32_t TotalPages,
             BuiltPage& Page) {
  for (TfrxComponent* c : Parent->Objects()) {
    BuiltObject o;
    o.Name = UnicodeToUtf8(c->Name());
    o.Class = UnicodeToUtf8(c->ClassName());
    o.Band = BandName;
    o.Left = X + c->Left();
    o.Top = Y + c->Top();
    o.Width = c->Width();
    o.Height = c->Height();
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(c)) {
      // The page total and copy number must be set before ExtractMacros, which works them into the
      // text. This changes the prepared memo itself, not a copy.
      memo->TotalPages = TotalPages;
      memo->CopyNo = 1;
      memo->ExtractMacros();
      UnicodeString text = memo->Text();
      while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
      o.Text = UnicodeToUtf8(text);
    }
    const bool isBand = dynamic_cast<TfrxBand*>(c) != nullptr;
    // The position is copied out because o is moved into the list before the children are visited.
    const double left = o.Left, top = o.Top;
    Page.Objects.push_back(std::move(o));
    Flatten(c, isBand ? UnicodeToUtf8(c->Name()) : BandName, left, top, TotalPages, Page);
  }
}

}  // namespace

// FDatabase runs the SQL as it is constructed, so its connection exists when the components
// receive it as their default. Class registration precedes the creation of components and report.
BuilderHarness::BuilderHarness(const std::string& Sql) : FDatabase(Sql) {
  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  frxRegisterPreviewPages();
  frxRegisterEngine();
  FComponents = std::make_unique<TfrxDBXComponents>(nullptr);
  FComponents->SetDefaultDatabase(&FDatabase.Connection());
  FReport = std::make_unique<TfrxReport>();
  FReport->EngineOptions()->SetSilentMode(true);
}

BuilderHarness::~BuilderHarness() {
  // The report goes first, then the components its queries rely on. FDatabase is destroyed last,
  // as the first member declared, so the connection outlives both.
  FReport.reset();
  FComponents.reset();
}

bool BuilderHarness::Load(const std::string& Xml) {
  TMemoryStream stream;
  stream.Write(Xml.data(), static_cast<int64_t>(Xml.size()));
  // Writing leaves the position at the end; without the rewind the report would read nothing.
  stream.SetPosition(0);
  FReport->LoadFromStream(stream);
  // Set again after loading, so that a value read from the template cannot bring dialogs back.
  FReport->EngineOptions()->SetSilentMode(true);
  return FReport->Errors()->Count() == 0;
}

bool BuilderHarness::Prepare() { return FReport->PrepareReport(true); }

std::string BuilderHarness::Errors() const {
  std::string text;
  for (int i = 0; i < FReport->Errors()->Count(); ++i) {
    // The break goes before every line but the first, so the result has no trailing one and is
    // empty without errors.
    if (i) text += "\n";
    text += UnicodeToUtf8((*FReport->Errors())[i]);
  }
  return text;
}

std::vector<BuiltPage> BuilderHarness::Pages() const {
  std::vector<BuiltPage> pages;
  TfrxCustomPreviewPages* store = FReport->PreviewPages();
  // With no store there are no pages, and the result is empty.
  if (!store) return pages;
  const int32_t count = store->Count();
  for (int32_t i = 0; i < count; ++i) {
    BuiltPage page;
    // A page that cannot be fetched still adds an empty entry, which keeps list indexes equal to
    // page indexes.
    if (TfrxReportPage* built = store->GetPage(i)) Flatten(built, "", 0, 0, count, page);
    pages.push_back(std::move(page));
  }
  return pages;
}

std::vector<std::string> BuilderHarness::Texts(const std::string& Name) const { return Sequence({Name}); }

// The order follows the pages, not Names: asking for {"B", "A"} gives the same list as {"A", "B"}.
std::vector<std::string> BuilderHarness::Sequence(const std::vector<std::string>& Names) const {
  std::vector<std::string> texts;
  for (const BuiltPage& page : Pages())
    for (const BuiltObject& o : page.Objects)
      if (std::find(Names.begin(), Names.end(), o.Name) != Names.end()) texts.push_back(o.Text);
  return texts;
}

std::vector<int> BuilderHarness::PagesOf(const std::string& Name) const {
  std::vector<int> result;
  const std::vector<BuiltPage> pages = Pages();
  // Adds the zero-based page index once per object: two on page 0 and one on page 2 give 0, 0, 2.
  for (size_t i = 0; i < pages.size(); ++i)
    for (int n = pages[i].Count(Name); n > 0; --n) result.push_back(static_cast<int>(i));
  return result;
}

}  // namespace vemora::test
