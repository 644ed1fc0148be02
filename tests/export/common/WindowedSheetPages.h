#pragma once
// The pages the one-sheet exports are checked with when their grid is laid out a window of rows
// at a time: per page a framed object cut by a cover, transparent text over a colour, an object
// spanning most of the page's rows, numbers and texts of growing widths, a picture, and the
// footer added before the rest (out of row order).

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxMemoView.h"
#include "report/frxView.h"

namespace vemora::testing {

// Memo(l, t, w, h, text, numeric) makes a memo the test keeps; Add keeps any other view.
template <class MemoFn, class AddFn>
std::vector<std::vector<TfrxView*>> WindowedSheetPages(MemoFn Memo, AddFn Add) {
  std::vector<std::vector<TfrxView*>> pages(3);
  for (size_t p = 0; p < pages.size(); ++p) {
    std::vector<TfrxView*>& page = pages[p];
    page.push_back(Memo(0, 400, 300, 20, u"footer", false));
    TfrxMemoView* framed = Memo(0, 0, 300, 40, u"framed", false);
    framed->Frame()->SetTyp(frxFrameTypeBit(ftTop) | frxFrameTypeBit(ftLeft) | frxFrameTypeBit(ftBottom) |
                            frxFrameTypeBit(ftRight));
    page.push_back(framed);
    page.push_back(Memo(200, 10, 100, 20, u"cover", false));
    TfrxMemoView* tall = Memo(300, 0, 50, 390, u"tall", false);
    tall->SetColor(clYellow);
    page.push_back(tall);
    TfrxMemoView* clear = Memo(300, 60, 50, 20, u"on yellow", false);
    clear->SetColor(clNone);
    page.push_back(clear);
    for (int r = 0; r < 15; ++r)
      page.push_back(Memo(0, 50 + 20.0 * r, 100 + 10.0 * r, 20, IntToStr(r * 3 + static_cast<int>(p)), r % 2 == 1));
    auto shape = std::make_unique<TfrxShapeView>(nullptr);
    shape->SetShape(skEllipse);
    shape->SetColor(clRed);
    shape->SetBounds(100, 100 + 60.0 * static_cast<double>(p), 60, 70);
    page.push_back(Add(std::move(shape)));
  }
  return pages;
}

// Exports the pages with the whole grid (Export(-1) writes Folder + "/out" + Ext) and then
// with 1, 4 and a page's worth of objects at a time, and compares each package with the whole
// grid's, the dated part left out: one line per run, "True []" when alike; empty without python3.
template <class ExportFn>
std::vector<std::string> CompareWindowsWithWholeGrid(const std::string& Folder, const std::string& Ext, ExportFn Export) {
  const std::string compare = Folder + "/compare.py", whole = Folder + "/whole" + Ext, out = Folder + "/out" + Ext;
  std::ofstream(compare) << "import sys, zipfile\n"
                            "a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])\n"
                            "names = [n for n in a.namelist() if n not in ('docProps/core.xml', 'meta.xml')]\n"
                            "print(a.namelist() == b.namelist(), [n for n in names if a.read(n) != b.read(n)])\n";
  std::vector<std::string> results;
  for (const int32_t chunk : {-1, 1, 4, 0}) {
    Export(chunk);
    if (chunk < 0) {
      std::rename(out.c_str(), whole.c_str());
      continue;
    }
    FILE* p = popen(("/usr/bin/python3 " + compare + " " + whole + " " + out + " 2>&1").c_str(), "r");
    if (!p) return {};
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int rc = pclose(p);
    if (WIFEXITED(rc) && WEXITSTATUS(rc) == 127) return {};
    results.push_back(text);
  }
  return results;
}

}  // namespace vemora::testing
