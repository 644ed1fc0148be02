/*
 * Publishes the streamable properties of line views and sets their creation flags and designer
 * variants. The custom class publishes Color and TagStr; the concrete class chains to its class
 * information and adds the arrows, Frame and Diagonal.
 */
#include "report/frxLineView.h"

#include "report/Resources.h"

namespace vemora {

const TClassInfo& TfrxCustomLineView::StaticClassInfo() {
  using T = TfrxCustomLineView;
  // Built on the first call and kept; asking for the parent's class information here builds the
  // parent first.
  static const TClassInfo* info = TClassBuilder<T>("TfrxCustomLineView", &TfrxStretcheable::StaticClassInfo())
                                      .Int<&T::Color, &T::SetColor>("Color", clNone)
                                      .String<&T::TagStr, &T::SetTagStr>("TagStr")
                                      .Build();
  return *info;
}

const TClassInfo& TfrxLineView::StaticClassInfo() {
  using T = TfrxLineView;
  // The numeric defaults repeat the field initialisers (ArrowLength 20, ArrowWidth 5), so a new
  // line matches its published defaults; change both together.
  static const TClassInfo* info = TClassBuilder<T>("TfrxLineView", &TfrxCustomLineView::StaticClassInfo())
                                      .Bool<&T::ArrowEnd, &T::SetArrowEnd>("ArrowEnd", false)
                                      .Int<&T::ArrowLength, &T::SetArrowLength>("ArrowLength", 20)
                                      .Bool<&T::ArrowSolid, &T::SetArrowSolid>("ArrowSolid", false)
                                      .Bool<&T::ArrowStart, &T::SetArrowStart>("ArrowStart", false)
                                      .Int<&T::ArrowWidth, &T::SetArrowWidth>("ArrowWidth", 5)
                                      .Object<&T::Frame, &T::SetFrame>("Frame")
                                      .Bool<&T::Diagonal, &T::SetDiagonal>("Diagonal", false)
                                      .Build();
  return *info;
}

TfrxCustomLineView::TfrxCustomLineView(TComponent* AOwner) : TfrxStretcheable(AOwner) {
  FComponentStyle &= static_cast<TfrxComponentStyle>(~csDefaultDiff);
}

void TfrxCustomLineView::ApplyDesignFlags(uint16_t Flags) {
  // Overwrites all three settings: 0 gives a straight line without arrows, 1 a plain diagonal, 4 a
  // diagonal with both arrows.
  FDiagonal = Flags != 0;
  FArrowEnd = Flags == 2 || Flags == 4;
  FArrowStart = Flags == 3 || Flags == 4;
}

UnicodeString TfrxLineView::GetDescription() const { return frxResources().Get(u"obLine"); }

}  // namespace vemora
