#pragma once
// Plays foreign vector pictures onto any canvas: enhanced metafiles and Windows metafiles (with
// or without the placeable header). The picture's frame (the enhanced header's frame rectangle,
// the placeable bounding box or the window the records set) is stretched onto the destination
// rectangle, and each drawing record becomes calls of the canvas, so a picture looks the same on
// a bitmap, a printer page or a recording that is replayed later.
//
// The bytes come from templates, databases and files, so nothing in them is trusted: every
// record's size and every count, offset and length inside it is checked against the record
// before it is read. A record the player does not know is skipped; a malformed one ends the
// drawing (what was drawn so far stays); the caller's clip region is given back in every case.

#include <string_view>

#include "platform/graphics/Canvas.h"

namespace vemora {

// Draws the metafile held in bytes into dest. Returns false when the bytes hold no metafile
// header this player knows (nothing is drawn then); true otherwise, even when a malformed record
// ended the drawing early.
bool PlayMetafile(TCanvas& canvas, const TRect& dest, std::string_view bytes);

}  // namespace vemora
