#include "export/pdf/frxPDFFont.h"

#include <cmath>
#include <cstdio>

#include "platform/graphics/FontFiles.h"
#include "platform/rtl/CodePages.h"

namespace vemora {

namespace {

// Compared without regard to case; the Japanese names begin with the full-width letters M and S.
const char16_t* const kSimulatedStyleFonts[] = {
    u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF",        u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",
    u"\uFF2D\uFF33 \u660E\u671D",                    u"\uFF2D\uFF33 \uFF30\u660E\u671D",
    u"MS UI Gothic",                                 u"Arial Black",
    u"Arial Unicode MS",
};

char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);  // full-width Latin
  return c;
}

bool SameText(UnicodeStringView a, UnicodeStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size())) s.replace(p, what.size(), with);
}

std::string Hex4(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

constexpr const char* kCRLF = "\r\n";

}  // namespace

bool IsSimulatedStyleFont(const UnicodeString& name) {
  for (const char16_t* n : kSimulatedStyleFonts)
    if (SameText(name, n)) return true;
  return false;
}

std::recursive_mutex& PdfExportLock() {
  static std::recursive_mutex lock;
  return lock;
}

bool TfrxPDFFont::Matches(const TFont& Font) const {
  if (SourceFont.Name() != Font.Name()) return false;
  return FSimulatedStyle || (SourceFont.Style() & 0x0F) == (Font.Style() & 0x0F);
}

TfrxPDFFont::TfrxPDFFont(const TFont& Font) {
  SourceFont.Assign(&Font);
  // Measuring happens at one em = 1000 units; the size only matters for the copy's identity.
  SourceFont.SetPixelsPerInch(96);
  SourceFont.SetSize(750);
  FSimulatedStyle = IsSimulatedStyleFont(SourceFont.Name());
}

TfrxPDFFont::~TfrxPDFFont() {
  Cleanup();
  // The parsed faces point into FontData: they go first.
  ttf = nullptr;
  TrueTypeTables.reset();
}

const TTextShaper* TfrxPDFFont::Shaper() {
  if (!FShaperTried) {
    FShaperTried = true;
    FShaper = TTextShaper::ForFont(SourceFont.Name(), SourceFont.Style());
    // A font whose file cannot be shaped would lose its text: Arial's face stands in.
    if (!FShaper) FShaper = TTextShaper::ForFont(u"Arial", SourceFont.Style());
  }
  return FShaper.get();
}

void TfrxPDFFont::FillOutlineTextMetrix() {
  if (const TTextShaper* s = Shaper()) {
    TextMetric = s->Metrics();
    return;
  }
  if (auto arial = TTextShaper::ForFont(u"Arial", SourceFont.Style())) TextMetric = arial->Metrics();
}

const UnicodeString& TfrxPDFFont::RemapString(UnicodeStringView Str, bool RTL) {
  LastRemappedStrWidth = 0;
  LastRemappedStrSpacesCount = 0;
  const TTextShaper* shaper = Shaper();
  if (!shaper || Str.empty()) {
    GetFontFile();
    return FNoGlyphs;
  }
  auto& cache = FShaped[RTL ? 1 : 0];
  if (auto hit = cache.find(Str); hit != cache.end()) {
    LastRemappedStrWidth = hit->second.Width;
    LastRemappedStrSpacesCount = hit->second.Spaces;
    return hit->second.Glyphs;
  }
  std::vector<TShapedGlyph> glyphs = shaper->Shape(Str, RTL);
  // Marks are folded into the glyph before them: it grows to cover the mark, the mark takes no
  // advance of its own.
  std::vector<int32_t> advances(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) advances[i] = glyphs[i].Advance;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if ((glyphs[i].XOffset > 0 && i > 0) || glyphs[i].Diacritic) {
      size_t prev = i > 0 ? i - 1 : i;
      int32_t covered = glyphs[i].XOffset + glyphs[i].Advance;
      if (prev != i && advances[prev] != -1 && covered > advances[prev]) advances[prev] = covered;
      advances[i] = -1;
    }
  }
  const size_t n = glyphs.size(), len = Str.size();
  const bool oneToOne = n == len;
  const bool dropsGlyph667 = SourceFont.Name() == u"Arial Unicode MS";
  if (FUsed.empty()) FUsed.assign(65536 / 8, 0);
  UnicodeString result;
  result.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const uint16_t g = glyphs[k].Glyph;
    if (advances[k] != -1) LastRemappedStrWidth += advances[k];
    char16_t ch = TextMetric.DefaultChar;
    if (oneToOne) {
      ch = Str[RTL ? len - 1 - k : k];
      if (ch == u' ') ++LastRemappedStrSpacesCount;
    }
    if (dropsGlyph667 && g == 667) continue;
    if (!(FUsed[g >> 3] & (1u << (g & 7)))) {
      FUsed[g >> 3] |= static_cast<uint8_t>(1u << (g & 7));
      UsedAlphabet.push_back(g);
      Widths.push_back(advances[k]);
      UsedAlphabetUnicode.push_back(ch);
    }
    result.push_back(static_cast<char16_t>(g));
  }
  GetFontFile();
  if (cache.size() >= 20000) cache.clear();
  return cache.emplace(UnicodeString(Str), TShaped{std::move(result), LastRemappedStrWidth, LastRemappedStrSpacesCount})
      .first->second.Glyphs;
}

void TfrxPDFFont::GetFontFile() {
  if (ttf || FFileRead) return;
  // A font that yields no face (CFF outlines) is read once: its whole file is the program.
  FFileRead = true;
  const TTextShaper* shaper = Shaper();
  FontData.clear();
  if (!shaper || shaper->FontData().empty()) return;
  FontData = shaper->FontData();
  if (!PackFont) return;
  // CFF outlines are subset by the platform's font data piece, the file staying OpenType.
  FCff = shaper->CffOutlines();
  FPlatformSubset = FCff;
  if (FCff) return;
  TrueTypeTables = std::make_unique<TrueTypeCollection>();
  const TFontStyles style = SourceFont.Style();
  try {
    TrueTypeTables->Initialize(FontData);
    // The face of a collection is the one font matching chose, which measured and shaped the text.
    ttf = TrueTypeTables->LoadFont(SourceFont.Name(), style & (1 << fsBold), style & (1 << fsItalic), shaper->FaceIndex());
  } catch (const ETrueTypeError&) {
    // A file the table reader refuses has still been shaped: the platform's subsetter serves it,
    // so its text is neither lost nor the export stopped.
    ttf = nullptr;
    TrueTypeTables.reset();
    FontData = shaper->FontData();
    FPlatformSubset = true;
  }
}

bool TfrxPDFFont::Embeddable() const { return ttf != nullptr || FPlatformSubset; }

void TfrxPDFFont::PackTTFFont() {
  auto platformSubset = [this] {
    std::vector<uint8_t> subset = SubsetKeepingGlyphNumbers(FShaper->FontData(), FShaper->FaceIndex(), UsedAlphabet);
    // Without a subset the font cannot be carried: a collection file is no font program.
    FPacked = !subset.empty();
    FontData = std::move(subset);
  };
  if (FPlatformSubset && PackFont && !FPacked) {
    FPackedName = GetFontName();
    platformSubset();
    return;
  }
  if (!ttf || !PackFont || FPacked) return;
  // The face's tables describe the subset once it is made: its name is taken before.
  FPackedName = GetFontName();
  std::vector<uint8_t> subset;
  try {
    subset = TrueTypeTables->PackFont(ttf, UsedAlphabet);
  } catch (const ETrueTypeError&) {
    // Packing works in place: the shaper's copy of the file is subset instead, the advances
    // the text was shaped with staying the widths.
    FPlatformSubset = true;
    platformSubset();
    return;
  }
  FPacked = true;
  if (!subset.empty()) FontData = std::move(subset);
  for (size_t i = 0; i < Widths.size(); ++i) {
    if (Widths[i] == -1) continue;
    try {
      Widths[i] = ttf->get_GlyphWidth(UsedAlphabet[i]);
    } catch (const Exception&) {
      Widths[i] = 0;
    }
  }
}

AnsiString TfrxPDFFont::GetFontName() {
  if (FPacked) return FPackedName;
  std::string name = UnicodeToAnsi(SourceFont.Name());
  if (ttf && !ttf->SubstitutionName().empty()) {
    UnicodeString family = ttf->FamilyName();
    if (!family.empty() && family.find(u'?') == UnicodeString::npos) name = UnicodeToAnsi(family);
  }
  static const std::pair<const char*, const char*> kEscapes[] = {
      {" ", "#20"}, {"(", "#28"}, {")", "#29"}, {"%", "#25"}, {"<", "#3C"}, {">", "#3E"},
      {"[", "#5B"}, {"]", "#5D"}, {"{", "#7B"}, {"}", "#7D"}, {"/", "#2F"},
  };
  for (const auto& [what, with] : kEscapes) ReplaceAll(name, what, with);
  if (!IsSimulatedStyleFont(SourceFont.Name())) {
    const TFontStyles style = SourceFont.Style();
    const bool bold = style & (1 << fsBold), italic = style & (1 << fsItalic);
    if (bold || italic) name += ",";
    if (bold) name += "Bold";
    if (italic) name += "Italic";
  }
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    if (c >= 0x80) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "#%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

AnsiString TfrxPDFFont::BaseFontName() {
  AnsiString name = GetFontName();
  if (!FPacked) return name;
  // A subset carries a tag of six capital letters, the same for the same glyphs.
  uint32_t h = 2166136261u;
  for (uint16_t g : UsedAlphabet) h = (h ^ g) * 16777619u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  std::string tag(6, 'A');
  for (int i = 0; i < 6; ++i) {
    tag[static_cast<size_t>(i)] = static_cast<char>('A' + h % 26);
    h /= 26;
    if (h == 0) h = 2654435761u * static_cast<uint32_t>(i + 1);
  }
  return tag + "+" + name;
}

void TfrxPDFFont::Cleanup() {
  FShaped[0].clear();
  FShaped[1].clear();
  UsedAlphabet.clear();
  UsedAlphabetUnicode.clear();
  Widths.clear();
  FUsed.clear();
}

AnsiString TfrxPDFFont::WidthArray() const {
  std::string w = "/W [ ";
  for (size_t i = 0; i < UsedAlphabet.size(); ++i) {
    w += std::to_string(UsedAlphabet[i]);
    if (Widths[i] == -1) w += " [0] ";
    else w += " [" + std::to_string(Widths[i]) + "] ";
  }
  return w;
}

AnsiString TfrxPDFFont::ToUnicodeCMap() {
  std::string name = BaseFontName();
  for (char& c : name)
    if (c == ',') c = '+';
  std::string s;
  s.reserve(400 + UsedAlphabet.size() * 16);
  auto line = [&s](std::string_view t) {
    s += t;
    s += kCRLF;
  };
  line("/CIDInit /ProcSet findresource begin");
  line("12 dict begin");
  line("begincmap");
  line("/CIDSystemInfo");
  line("<< /Registry (Adobe)");
  line("/Ordering (UCS)");
  line("/Supplement 0");
  line(">> def");
  line("/CMapName /" + name + " def");
  line("/CMapType 2 def");
  line("1 begincodespacerange");
  line("<0000> <FFFF>");
  line("endcodespacerange");
  // A bfchar block holds at most 100 entries.
  for (size_t from = 0; from < UsedAlphabet.size(); from += 100) {
    size_t to = std::min(UsedAlphabet.size(), from + 100);
    line(std::to_string(to - from) + " beginbfchar");
    for (size_t i = from; i < to; ++i) line("<" + Hex4(UsedAlphabet[i]) + "> <" + Hex4(UsedAlphabetUnicode[i]) + ">");
    line("endbfchar");
  }
  line("endcmap");
  line("CMapName currentdict /CMap defineresource pop");
  line("end");
  line("end");
  return s;
}

AnsiString TfrxPDFFont::DescriptorDictionary(int32_t fontFile) {
  const TOutlineMetrics& m = TextMetric;
  std::string s;
  auto line = [&s](const std::string& t) {
    s += t;
    s += kCRLF;
  };
  const double stem = std::round(std::pow(m.Weight / 65.0, 2.0)) + 50;
  line("<<");
  line("/Type /FontDescriptor");
  line("/FontName /" + BaseFontName());
  line("/Flags 32");
  line("/FontBBox [" + std::to_string(m.BBoxLeft) + " " + std::to_string(m.BBoxBottom) + " " + std::to_string(m.BBoxRight) +
       " " + std::to_string(m.BBoxTop) + " ]");
  line("/ItalicAngle " + std::to_string(m.ItalicAngle));
  line("/Ascent " + std::to_string(m.Ascent));
  line("/Descent " + std::to_string(m.Descent));
  line("/Leading " + std::to_string(m.InternalLeading));
  line("/CapHeight " + std::to_string(m.CellHeight));
  line("/StemV " + std::to_string(static_cast<int64_t>(stem)));
  line("/AvgWidth " + std::to_string(m.AveCharWidth));
  line("/MaxWidth " + std::to_string(m.MaxCharWidth));
  line("/MissingWidth " + std::to_string(m.AveCharWidth));
  if (fontFile > 0) line((FCff ? "/FontFile3 " : "/FontFile2 ") + std::to_string(fontFile) + " 0 R");
  line(">>");
  return s;
}

}  // namespace vemora
