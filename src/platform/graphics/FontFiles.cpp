/*
 * Asks fontconfig for the face closest to a family and style, and cuts a font file down to chosen
 * glyphs with HarfBuzz. The two jobs share no state and do not call each other. Matching builds a
 * pattern, takes the single best face if its format qualifies, and sorts the full list only when
 * it does not. The result is copied out of fontconfig's patterns before they are destroyed, so
 * callers own plain values.
 */
#include "platform/graphics/FontFiles.h"

#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <hb.h>

#include <cstring>
#include <mutex>

namespace vemora {

namespace {

// A face that reports no format counts as not carried, so it is passed over like a bitmap font.
bool CarriedFormat(FcPattern* font) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const char* f = reinterpret_cast<const char*>(format);
  return std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
}

bool SameFamily(FcPattern* a, FcPattern* b) {
  FcChar8* fa = nullptr;
  FcChar8* fb = nullptr;
  if (FcPatternGetString(a, FC_FAMILY, 0, &fa) != FcResultMatch) return false;
  if (FcPatternGetString(b, FC_FAMILY, 0, &fb) != FcResultMatch) return false;
  return FcStrCmpIgnoreCase(fa, fb) == 0;
}

// Strings returned by fontconfig point into the pattern, so the file name is copied into m before
// the caller destroys that pattern. The integers start at usable values because a failed lookup
// leaves them untouched: a face without a weight reads as regular.
TFontFileMatch Read(FcPattern* font) {
  TFontFileMatch m;
  FcChar8* file = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) m.File = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(font, FC_SLANT, 0, &slant);
  m.Index = index;
  m.Weight = weight;
  m.Slant = slant;
  return m;
}

}  // namespace

TFontFileMatch MatchFontFile(const std::string& family, bool bold, bool italic) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  // FcInit runs once, under the lock, and its outcome is kept: after a failure each later call
  // returns the empty match.
  static const bool ready = FcInit();
  TFontFileMatch result;
  if (!ready) return result;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* best = FcFontMatch(nullptr, pat, &res);
  if (best && CarriedFormat(best)) {
    result = Read(best);
  } else if (best) {
    // The sorted list holds every face in order of closeness: the first of the same family in
    // a carried format, else the first in a carried format at all.
    if (FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &res)) {
      FcPattern* sameFamily = nullptr;
      FcPattern* any = nullptr;
      // The loop ends at the first face of the family but remembers the earliest carried face in
      // any. With a Type 1 best match and a sorted list of another family's TrueType, then the
      // same family's CFF, the CFF face is chosen.
      for (int i = 0; i < set->nfont && !sameFamily; ++i) {
        FcPattern* f = set->fonts[i];
        if (!CarriedFormat(f)) continue;
        if (!any) any = f;
        if (SameFamily(f, best)) sameFamily = f;
      }
      if (FcPattern* chosen = sameFamily ? sameFamily : any) {
        // Sorted entries hold only the font's own properties: render them as a match would.
        FcPattern* full = FcFontRenderPrepare(nullptr, pat, chosen);
        result = Read(full ? full : chosen);
        if (full) FcPatternDestroy(full);
      } else {
        result = Read(best);
      }
      // The chosen pattern belongs to the set, so the set may go only after Read has taken its
      // values.
      FcFontSetDestroy(set);
    } else {
      result = Read(best);
    }
  }
  if (best) FcPatternDestroy(best);
  FcPatternDestroy(pat);
  return result;
}

std::vector<uint8_t> SubsetKeepingGlyphNumbers(const std::vector<uint8_t>& data, int32_t index,
                                               const std::vector<uint16_t>& glyphs) {
  std::vector<uint8_t> out;
  if (data.empty()) return out;
  // The blob borrows data's bytes without copying, so data must stay unchanged until the face and
  // blob are released below.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input) {
    hb_set_t* set = hb_subset_input_glyph_set(input);
    // Glyph 0 is .notdef, which stays in the subset even when the caller does not list it.
    hb_set_add(set, 0);
    for (uint16_t g : glyphs) hb_set_add(set, g);
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    // Layout and hinting tables serve nothing in a document whose glyphs are already shaped.
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG"})
      hb_set_add(drop, hb_tag_from_string(tag, 4));
    if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
      hb_blob_t* result = hb_face_reference_blob(subset);
      unsigned length = 0;
      const char* bytes = hb_blob_get_data(result, &length);
      // The bytes belong to the result blob and are copied before it is released. If subsetting
      // fails, out stays empty.
      if (bytes && length) out.assign(bytes, bytes + length);
      hb_blob_destroy(result);
      hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
  }
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return out;
}

}  // namespace vemora
