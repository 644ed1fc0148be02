/*
 * Runs an object's Draw into a one-pixel local bitmap, keeping only its side effects.
 */
#include "report/frxScratchCanvas_p.h"

#include "platform/graphics/Graphic.h"
#include "report/frxComponent.h"

namespace vemora {

void frxDrawOnScratchCanvas(TfrxReportComponent* Obj) {
  TBitmap scratch(1, 1);
  Obj->Draw(&scratch.Canvas(), 1, 1, 0, 0);
}

}  // namespace vemora
