/*
 * Times parsing and writing one generated report template with TfrxXMLDocument, and with pugixml
 * when that library is compiled in. The benchmarks share a single text, built on first use, so
 * their byte rates can be compared. Loading parses into a new document on each pass; saving parses
 * once before the timed loop and then writes the same tree repeatedly. The TfrxXMLDocument save
 * also proves the round trip by comparing its output with the text it loaded.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "report/XMLDocument.h"

#ifdef VEMORA_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

using namespace vemora;

UnicodeString Num(int v) { return Utf8ToUnicode(std::to_string(v)); }

// A template the way the report writes one: indented, pages of bands of memo views with
// Cyrillic texts, fonts, frames and the report's nested lists. About 5 MB.
const std::string& TemplateText() {
  // The lambda runs on the first call only, and callers get a reference that stays valid until the
  // process exits. Benchmarks fetch it before their loops, so building is not timed.
  static const std::string text = [] {
    TfrxXMLDocument doc;
    doc.SetAutoIndent(true);
    TfrxXMLItem* root = doc.Root();
    root->SetName(u"TfrxReport");
    // This attribute string is handed over whole, so the line breaks inside ScriptText.Text are
    // already written as character references.
    root->SetText(u"Version=\"6.9.3\" DotMatrixReport=\"False\" IniFile=\"\\Software\\Ruzu Vezazaz\" "
                  u"PreviewOptions.Buttons=\"4095\" PreviewOptions.Zoom=\"1\" PrintOptions.Printer=\"По умолчанию\" "
                  u"ReportOptions.CreateDate=\"44000,5\" ScriptLanguage=\"PascalScript\" "
                  u"ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"");
    TfrxXMLItem* datasets = root->Add(u"Datasets");
    for (int i = 0; i < 20; ++i) datasets->Add(u"item")->SetProp(u"DataSetName", u"Query" + Num(i));
    TfrxXMLItem* variables = root->Add(u"Variables");
    for (int i = 0; i < 50; ++i) {
      TfrxXMLItem* v = variables->Add(u"item");
      v->SetProp(u"Name", u"Переменная" + Num(i));
      v->SetProp(u"Value", u"'Значение " + Num(i) + u"'");
    }
    // Runs on across bands and pages so that names stay unique: 56 pages of 10 bands of 30 views
    // give Memo0 to Memo16799.
    int memo = 0;
    for (int p = 0; p < 56; ++p) {
      TfrxXMLItem* page = root->Add(u"TfrxReportPage");
      page->SetText(u"Name=\"Page" + Num(p) + u"\" PaperWidth=\"297\" PaperHeight=\"210\" PaperSize=\"9\" "
                    u"LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" Orientation=\"poLandscape\"");
      for (int b = 0; b < 10; ++b) {
        TfrxXMLItem* band = page->Add(u"TfrxMasterData");
        // The band number also counts across pages: band 4 of page 3 becomes MasterData34.
        band->SetText(u"Name=\"MasterData" + Num(p * 10 + b) + u"\" Height=\"18,89765\" Top=\"" + Num(b * 20) +
                      u"\" Width=\"1046,92981\" DataSet=\"Query1\" RowCount=\"0\"");
        for (int m = 0; m < 30; ++m, ++memo) {
          TfrxXMLItem* view = band->Add(u"TfrxMemoView");
          view->SetProp(u"Name", u"Memo" + Num(memo));
          view->SetProp(u"Left", Num(m * 34) + u",01575");
          view->SetProp(u"Width", u"34,01575");
          view->SetProp(u"Height", u"18,89765");
          view->SetProp(u"Font.Charset", u"204");
          view->SetProp(u"Font.Color", u"0");
          view->SetProp(u"Font.Height", u"-11");
          view->SetProp(u"Font.Name", u"Arial");
          view->SetProp(u"Font.Style", u"0");
          view->SetProp(u"Frame.Typ", u"15");
          view->SetProp(u"HAlign", u"haCenter");
          view->SetProp(u"ParentFont", u"False");
          view->SetProp(u"VAlign", u"vaCenter");
          // Views 0, 3, 6 and so on to 27 of a band get a text with a line break and quotes, which
          // exercises escaping; the other 20 get a field expression.
          view->SetProp(u"Text", m % 3 ? u"[Query1.\"NAME\"]" : u"Лоток перфорированный\r\n100х50 \"Ц\"");
        }
      }
    }
    TMemoryStream out;
    doc.SaveToStream(out);
    return out.DataString();
  }();
  return text;
}

void BM_XMLLoad(benchmark::State& state) {
  const std::string& text = TemplateText();
  TMemoryStream stream(text);
  for (auto _ : state) {
    // Created inside the loop, so building and freeing the tree count towards the load time.
    TfrxXMLDocument doc;
    // The previous pass left the stream read, so it must be rewound before parsing again.
    stream.SetPosition(0);
    doc.LoadFromStream(stream);
    benchmark::DoNotOptimize(doc.Root()->Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_XMLLoad)->Unit(benchmark::kMillisecond);

void BM_XMLSave(benchmark::State& state) {
  const std::string& text = TemplateText();
  TfrxXMLDocument doc;
  TMemoryStream in(text);
  doc.LoadFromStream(in);
  // Has to match the setting the template was generated with, or the comparison after the loop
  // would fail on whitespace.
  doc.SetAutoIndent(true);
  TMemoryStream out;
  for (auto _ : state) {
    // Each pass writes over the one before; without the rewind the stream would grow by a copy per
    // pass and no longer equal the text.
    out.SetPosition(0);
    doc.SaveToStream(out);
    benchmark::DoNotOptimize(out.Memory());
  }
  // Checked after the loop, so the comparison costs no measured time; it sees the result of the
  // last pass.
  if (out.DataString() != text) state.SkipWithError("saved text differs from the loaded one");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XMLSave)->Unit(benchmark::kMillisecond);

#ifdef VEMORA_HAVE_PUGIXML
void BM_PugiXMLLoad(benchmark::State& state) {
  const std::string& text = TemplateText();
  for (auto _ : state) {
    pugi::xml_document doc;
    // load_buffer parses a private copy, so the shared text stays intact and the copying is part
    // of the measured time.
    const auto result = doc.load_buffer(text.data(), text.size());
    if (!result) state.SkipWithError(result.description());
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PugiXMLLoad)->Unit(benchmark::kMillisecond);

// Gathers the output in memory: pugixml hands it over in chunks, which are appended in order.
class TStringWriter : public pugi::xml_writer {
 public:
  std::string Data;
  void write(const void* data, size_t size) override { Data.append(static_cast<const char*>(data), size); }
};

void BM_PugiXMLSave(benchmark::State& state) {
  const std::string& text = TemplateText();
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  TStringWriter writer;
  // A quarter more than the input is reserved up front to keep reallocation out of the timing;
  // clearing the string between passes keeps that room.
  writer.Data.reserve(text.size() + text.size() / 4);
  for (auto _ : state) {
    writer.Data.clear();
    // Without format_no_declaration pugixml would put an XML declaration in front of a document
    // that has none.
    doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration);
    benchmark::DoNotOptimize(writer.Data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PugiXMLSave)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
