#pragma once
// Prepares a template (XML text) over a scratch SQLite database with the real builder and hands
// the prepared pages back as flat lists of objects with page positions and drawn texts, so that
// builder tests can state what lands where in a few lines.

#include <memory>
#include <string>
#include <vector>

#include "SqlTestDatabase.h"
#include "engine/frxDBXComponents.h"
#include "report/frxReport.h"

namespace vemora::test {

// One object of a prepared page. Bands come before the objects they hold.
struct BuiltObject {
  std::string Name;
  std::string Class;
  std::string Band;  // the name of the band holding the object; empty for a band
  double Left = 0, Top = 0, Width = 0, Height = 0;  // on the page
  std::string Text;  // a text object's text as drawn (total pages filled in), no final line break
};

struct BuiltPage {
  std::vector<BuiltObject> Objects;

  // The Index-th object of that name on the page; none when there are fewer.
  const BuiltObject* Find(const std::string& Name, int Index = 0) const;
  int Count(const std::string& Name) const;
  // Texts of the objects of that name, in page order.
  std::vector<std::string> Texts(const std::string& Name) const;
};

// Pieces of template XML. Attribute values are escaped; Extra is raw attribute text.
std::string XmlEscape(const std::string& Text);
std::string MemoXml(const std::string& Name, double Left, double Top, double Width, double Height,
                    const std::string& Text, const std::string& Extra = "");
std::string BandXml(const std::string& Class, const std::string& Name, double Top, double Height,
                    const std::string& Extra = "", const std::string& Inner = "");

struct QueryXml {
  std::string Name;
  std::string Sql;
  std::string Extra;  // raw attributes, e.g. Master="q1"
};

// A whole template: the queries on the data page (each also listed as a report dataset) and one
// report page holding PageInner. The page is 210 x 297 mm without margins unless PageAttrs says
// otherwise (its attributes come after the defaults and replace them).
std::string ReportXml(const std::vector<QueryXml>& Queries, const std::string& PageInner,
                      const std::string& ReportAttrs = "", const std::string& PageAttrs = "");

class BuilderHarness {
 public:
  // A scratch database made by the SQL script, the default connection of the query components.
  explicit BuilderHarness(const std::string& Sql = "");
  ~BuilderHarness();
  BuilderHarness(const BuilderHarness&) = delete;
  BuilderHarness& operator=(const BuilderHarness&) = delete;

  TfrxReport& Report() { return *FReport; }
  SqlTestDatabase& Database() { return FDatabase; }
  // Loads the template; false when the reader reported errors (see Errors).
  bool Load(const std::string& Xml);
  // PrepareReport's result; the report's errors are collected, never shown.
  bool Prepare();
  // The report's error lines joined by "\n".
  std::string Errors() const;
  std::vector<BuiltPage> Pages() const;
  // Texts of the objects of that name over all pages, in page order.
  std::vector<std::string> Texts(const std::string& Name) const;
  // Texts of the objects with any of these names over all pages, in page order.
  std::vector<std::string> Sequence(const std::vector<std::string>& Names) const;
  // The page index of each object of that name, in page order.
  std::vector<int> PagesOf(const std::string& Name) const;

 private:
  SqlTestDatabase FDatabase;
  std::unique_ptr<TfrxDBXComponents> FComponents;
  std::unique_ptr<TfrxReport> FReport;
};

}  // namespace vemora::test
