#pragma once
// The paper table of the printer layer: the paper codes the system knows with their portrait
// sizes. Report pages turn a paper code into millimetres with it, and the printers list offers
// its papers.

#include <cstdint>

namespace vemora {

// One row of the paper table: the paper code and its portrait size in tenths of a millimetre.
struct TPaperInfo {
  int32_t Typ;
  const char16_t* Name;  // empty in every row
  int32_t X;
  int32_t Y;
};

constexpr int frxPaperCount = 66;
// Codes 1 to 47 and 50 to 68, in code order.
extern const TPaperInfo frxPaperTable[frxPaperCount];

// The first row with the code; null when no row has it.
const TPaperInfo* frxFindPaper(int32_t code);

// Width and height (portrait, mm) of the first table row with the code; false, outputs
// untouched, when no row has it (256 included).
bool frxPaperIdToSizeMM(int32_t PaperSize, double& Width, double& Height);

}  // namespace vemora
