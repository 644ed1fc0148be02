#pragma once
// Shared helpers of the PDF export tests: a page of a given paper, export of views through the
// filter's protocol into memory, and the outside readers (qpdf, pdftoppm).

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/pdf/frxExportPDF.h"
#include "platform/rtl/Streams.h"
#include "report/frxPages.h"
#include "report/frxView.h"

namespace vemora::pdf_testing {

// An A4 portrait page (210 x 297 mm) with the given margins in millimetres.
inline std::unique_ptr<TfrxReportPage> A4Page(double margin = 0) {
  auto page = std::make_unique<TfrxReportPage>(nullptr);
  page->SetPaperSize(9);
  page->SetLeftMargin(margin);
  page->SetRightMargin(margin);
  page->SetTopMargin(margin);
  page->SetBottomMargin(margin);
  return page;
}

// Runs Start, then per page StartPage, one ExportObject per view and FinishPage, then Finish,
// into a memory stream; the document's bytes.
inline std::string ExportPages(TfrxPDFExport& Filter, const std::vector<TfrxReportPage*>& Pages,
                               const std::vector<std::vector<TfrxView*>>& Views = {}) {
  TMemoryStream out;
  Filter.SetStream(&out);
  EXPECT_TRUE(Filter.Start());
  for (size_t i = 0; i < Pages.size(); ++i) {
    Filter.StartPage(Pages[i], static_cast<int32_t>(i));
    if (i < Views.size())
      for (TfrxView* v : Views[i]) Filter.ExportObject(v);
    Filter.FinishPage(Pages[i], static_cast<int32_t>(i));
  }
  Filter.Finish();
  Filter.SetStream(nullptr);
  return out.DataString();
}

// The content written for the views on one page of an uncompressed export: the bytes of the
// first stream of the file.
inline std::string PageContent(const std::string& Pdf) {
  const size_t start = Pdf.find("stream\r\n");
  const size_t end = Pdf.find("\nendstream");
  if (start == std::string::npos || end == std::string::npos) return {};
  return Pdf.substr(start + 8, end - start - 8);
}

inline std::string RunCommand(const std::string& command, int* rc = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (rc) *rc = -1;
    return out;
  }
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

inline bool HaveTool(const char* name) {
  int rc = -1;
  RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", &rc);
  return rc == 0;
}

// A scratch file that removes itself.
class TempFile {
 public:
  explicit TempFile(const std::string& suffix) {
    char tmpl[] = "/tmp/vemora_pdf_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    FBase = tmpl;
    FPath = FBase + suffix;
    std::rename(FBase.c_str(), FPath.c_str());
  }
  ~TempFile() { std::remove(FPath.c_str()); }
  const std::string& Path() const { return FPath; }

 private:
  std::string FBase, FPath;
};

inline void WriteBytes(const std::string& Path, const std::string& Bytes) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  std::fwrite(Bytes.data(), 1, Bytes.size(), f);
  std::fclose(f);
}

// qpdf --check of the bytes (with a password when given); its output, rc its exit code.
inline std::string QpdfCheck(const std::string& Pdf, int* rc, const std::string& Password = {}) {
  TempFile f(".pdf");
  WriteBytes(f.Path(), Pdf);
  std::string cmd = "qpdf";
  if (!Password.empty()) cmd += " --password='" + Password + "'";
  return RunCommand(cmd + " --check " + f.Path() + " 2>&1", rc);
}

}  // namespace vemora::pdf_testing
