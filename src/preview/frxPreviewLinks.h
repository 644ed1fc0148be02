#pragma once
// What the workspace and the tabs call on their neighbours: the prepared pages, the preview
// control and the report. Each neighbour implements its side (the prepared-pages store, the
// preview control, the report); until the report declares its own prepared-pages interface
// the preview codes against these.

#include "platform/forms/ScrollingControl.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/UnicodeString.h"
#include "preview/frxPreviewLayout.h"
#include "report/frxInterfaces.h"

namespace vemora {

class TfrxPreviewWorkspace;
class TfrxReportLink;

// The prepared pages as the preview sees them.
class TfrxPreviewPagesLink {
 public:
  virtual ~TfrxPreviewPagesLink() = default;
  // Frees the prepared pages (a tab that owns them is deleted).
  virtual void FreePages() { delete this; }
  // Number of prepared pages.
  virtual int Count() = 0;
  // Width and height of page Index in pixels at zoom 1; (0, 0) when there is no such page.
  virtual TPoint GetPageSize(int Index) = 0;
  // The top margin (millimetres) of page Index as GetPage gives it; false when there is none.
  virtual bool GetPageTopMargin(int Index, double& TopMargin) = 0;
  // Draws page Index at the scales with its top-left corner at (OffsetX, OffsetY).
  virtual void DrawPage(int Index, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) = 0;
  // Hit test of page Index at the client point (X, Y); sets Cursor for hover.
  virtual void ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift, double Scale,
                          double OffsetX, double OffsetY, TCursor& Cursor, TfrxMouseIntEvents MouseEvent) = 0;
};

// The preview control as its workspaces and tabs see it.
class TfrxPreviewLink {
 public:
  virtual ~TfrxPreviewLink() = default;
  virtual int PageNo() = 0;
  // The preview's PageNo property: clamps, moves both workspaces and fires OnPageChanged.
  virtual void SetPageNo(int Value) = 0;
  // Sets the current page of the preview alone (no clamping, no events).
  virtual void SetCurrentPage(int Value) = 0;
  // -1, or a page a host window keeps current while it changes the zoom.
  virtual int SavedPageNo() = 0;
  // The preview's OnClick and OnDblClick (when assigned), with the preview as sender.
  virtual void DoClick() = 0;
  virtual void DoDblClick() = 0;
  // A right-button release is left to a popup menu: the preview has one and the report has no
  // preview window, or the report's preview window has one of its own.
  virtual bool RightClickTakenByMenu() = 0;

  virtual TfrxZoomMode ZoomMode() = 0;
  virtual void SetZoomMode(TfrxZoomMode Value) = 0;
  virtual double Zoom() = 0;
  virtual void SetZoom(double Value) = 0;
  virtual TfrxReportLink* Report() = 0;
  virtual void SetReport(TfrxReportLink* Value) = 0;
  virtual TfrxPreviewPagesLink* PreviewPages() = 0;
  virtual void SetPreviewPages(TfrxPreviewPagesLink* Value) = 0;
  // The re-entry guard: while set, the preview ignores the report's Init.
  virtual void SetCalledFromPreview(bool Value) = 0;
  virtual TfrxPreviewWorkspace* Workspace() = 0;
  virtual TfrxPreviewWorkspace* Thumbnail() = 0;
  // Rebuilds the outline tree for the report shown.
  virtual void UpdateOutline() = 0;
};

// The report as the tabs see it.
class TfrxReportLink {
 public:
  virtual ~TfrxReportLink() = default;
  // Frees the report (a tab that owns it is deleted).
  virtual void FreeReport() { delete this; }
  virtual TfrxPreviewPagesLink* PreviewPages() = 0;
  virtual void SetPreviewPages(TfrxPreviewPagesLink* Value) = 0;
  // Attaches the report to a preview (none: detaches it, which also clears the preview's
  // Report and PreviewPages).
  virtual void SetPreview(TfrxPreviewLink* Value) = 0;
  // The file the report was loaded from (empty when none) and its ReportOptions.Name.
  virtual UnicodeString FileName() = 0;
  virtual UnicodeString ReportName() = 0;
};

}  // namespace vemora
