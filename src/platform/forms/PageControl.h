#pragma once
// A page control: tabbed pages, each a TTabSheet that holds controls; one page shows at a time.

#include "platform/forms/Controls.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  // A new last page of APageControl, which owns it.
  explicit TTabSheet(TPageControl* APageControl);
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& v);
  TPageControl* PageControl() const { return FPageControl; }

 private:
  TPageControl* FPageControl;
};

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TWinControl* AParent);
  int PageCount() const;
  // The page shown, nullptr when there is none.
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* Page);

 private:
  friend class TTabSheet;
  void AddSheet(TTabSheet* Sheet);
};

}  // namespace vemora
