// The printer layer answers the report's questions once the engine is registered: a new page
// takes the current printer's default paper, and SelectPrinter switches only to listed printers.

#include <gtest/gtest.h>

#include "engine/frxEngine.h"
#include "engine/frxPrinter.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

using namespace vemora;

TEST(PrinterServices, NewPagesTakeTheCurrentPrintersDefaultPaper) {
  frxRegisterEngine();
  TfrxCustomPrinter* printer = frxPrinterList().Printer();
  ASSERT_NE(printer, nullptr);
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  page->SetPaperSize(11);
  page->SetDefaults();
  EXPECT_EQ(page->PaperSize(), printer->DefPaper());
  EXPECT_DOUBLE_EQ(page->PaperWidth(), printer->DefPaperWidth());
  EXPECT_DOUBLE_EQ(page->PaperHeight(), printer->DefPaperHeight());
  EXPECT_EQ(page->Orientation(), printer->DefOrientation());
  if (!frxPrinterList().HasPhysicalPrinters()) {
    // The virtual printer of a machine without printers gives A4 portrait.
    EXPECT_EQ(page->PaperSize(), 9);
    EXPECT_DOUBLE_EQ(page->PaperWidth(), 210);
    EXPECT_DOUBLE_EQ(page->PaperHeight(), 297);
  }
}

TEST(PrinterServices, SelectPrinterSwitchesOnlyToAListedPrinter) {
  frxRegisterEngine();
  TfrxPrinters& printers = frxPrinterList();
  const int before = printers.PrinterIndex();
  TfrxReport report;
  report.PrintOptions()->FPrinter = u"No such printer anywhere";
  report.SelectPrinter();
  EXPECT_EQ(printers.PrinterIndex(), before);
  const int last = printers.Count() - 1;
  report.PrintOptions()->FPrinter = printers.Printers()[last];
  report.SelectPrinter();
  EXPECT_EQ(printers.PrinterIndex(), last);
  printers.SetPrinterIndex(before);
}
