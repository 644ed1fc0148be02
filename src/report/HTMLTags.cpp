/*
 * Scans a text with a running style (FStyle, FColor, FSize, FAddY, FDontWRAP, FSubStyle): a
 * recognised tag is erased and changes that state, and any other character is stamped with it as a
 * record on the last tag line. The running style and FPosition carry over from one ExpandHTMLTags
 * call to the next, so SetDefaults has to come first for a new text. When a display line is
 * broken, SplitLastLine moves the tail of the records to a new line, keeping them level with the
 * characters. FillCharWidths reads a line's records back to switch font styles while measuring it.
 */
#include "report/HTMLTags.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Math.h"
#include "report/WideStrings.h"

namespace vemora {

namespace {

constexpr TFontStyles kBold = 1 << fsBold, kItalic = 1 << fsItalic, kUnderline = 1 << fsUnderline,
                      kStrikeOut = 1 << fsStrikeOut;

// Folds ASCII letters alone, which is enough for tag names; other letters come back unchanged.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// 1-based character of s, 0 beyond its end.
char16_t At(const UnicodeString& s, size_t i) { return (i >= 1 && i <= s.size()) ? s[i - 1] : 0; }

// 1-based position of the first occurrence of word (upper-case ASCII) in the upper-cased s.
size_t FirstOccurrence(const UnicodeString& s, UnicodeStringView word) {
  if (word.size() > s.size()) return 0;
  // Callers compare the result with the place right after "<" or "</", so a name counts as a tag
  // there just when no earlier copy of it is left in s; tags already erased no longer count.
  for (size_t i = 0; i + word.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && Upper(s[i + k]) == word[k]) ++k;
    if (k == word.size()) return i + 1;
  }
  return 0;
}

// Hexadecimal text as the platform's integer conversion reads "$" + digits.
int32_t HexToInt(UnicodeStringView digits) {
  uint64_t v = 0;
  // Empty input and more than 8 digits are rejected. Up to 8 digits fit 32 bits, and FFFFFFFF
  // comes out as -1.
  bool ok = !digits.empty() && digits.size() <= 8;
  for (char16_t c : digits) {
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else { ok = false; break; }
    v = v * 16 + static_cast<uint64_t>(d);
  }
  if (!ok) throw EConvertError(u"'$" + UnicodeString(digits) + u"' is not a valid integer value");
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace

void TfrxHTMLTag::Assign(const TfrxHTMLTag& tag) {
  Position = tag.Position;
  Size = tag.Size;
  AddY = tag.AddY;
  Style = tag.Style;
  Color = tag.Color;
  Default = tag.Default;
  Small = tag.Small;
  SubType = tag.SubType;
}

TfrxHTMLTagsList::TfrxHTMLTagsList() { FTempArray.resize(kfrxMaxLineUnits); }

TfrxHTMLTagsList::~TfrxHTMLTagsList() = default;

void TfrxHTMLTagsList::Clear() {
  for (int i = 0; i < FCount; ++i) FItems[static_cast<size_t>(i)].Clear();
  FCount = 0;
}

void TfrxHTMLTagsList::SetDefaults(int32_t DefColor, int32_t DefSize, TFontStyles DefStyle) {
  FDefColor = DefColor;
  FDefSize = DefSize;
  FDefStyle = DefStyle;
  FColor = DefColor;
  FSize = DefSize;
  FStyle = DefStyle;
  FAddY = 0;
  FDontWRAP = false;
  FSubStyle = ssNormal;
  FPosition = 1;
  Clear();
}

TfrxHTMLTags& TfrxHTMLTagsList::NewLine() {
  // Growing FItems can move the tag lines, so pointers and references to them taken before this
  // call may dangle afterwards.
  if (static_cast<size_t>(FCount) == FItems.size()) FItems.emplace_back();
  TfrxHTMLTags& line = FItems[static_cast<size_t>(FCount++)];
  line.Clear();
  return line;
}

void TfrxHTMLTagsList::StartLine() {
  // An empty list stays empty because AppendTag makes the first line itself; adding one here as
  // well would leave an empty line in front.
  if (FCount > 0) NewLine();
}

TfrxHTMLTag& TfrxHTMLTagsList::AppendTag() {
  if (FCount == 0) NewLine();
  auto& items = FItems[static_cast<size_t>(FCount - 1)].FItems;
  items.emplace_back();
  return items.back();
}

TfrxHTMLTag* TfrxHTMLTagsList::PreviousTag() {
  if (FCount == 0) return nullptr;
  TfrxHTMLTags& last = FItems[static_cast<size_t>(FCount - 1)];
  // AddCharTag calls this after appending, so the last record is the new one and its predecessor
  // sits at Count() - 2. When the new record opens a line, the predecessor is the end of the line
  // before; if that line is empty the result is null.
  if (last.Count() >= 2) return last.GetItems(last.Count() - 2);
  if (FCount < 2) return nullptr;
  TfrxHTMLTags& before = FItems[static_cast<size_t>(FCount - 2)];
  return before.Count() > 0 ? before.GetItems(before.Count() - 1) : nullptr;
}

void TfrxHTMLTagsList::AddCharTag() {
  TfrxHTMLTag& t = AppendTag();
  t.Position = FPosition;
  t.Size = FSize;
  t.Style = FStyle;
  t.Color = FColor;
  t.AddY = FAddY;
  t.DontWRAP = FDontWRAP;
  t.SubType = FSubStyle;
  if (!FAllowTags) {
    t.Default = true;
  } else if (TfrxHTMLTag* prev = PreviousTag()) {
    // Marks changes, not styles: with a plain default, "a<b>bc" gives a true, b false and c true,
    // although c is bold too.
    t.Default = t.Style == prev->Style && t.Color == prev->Color && t.Size == prev->Size && t.AddY == prev->AddY &&
                t.DontWRAP == prev->DontWRAP;
  } else {
    // With no predecessor the default font is the reference, so a text opening with "<b>" starts
    // with a style change.
    t.Default = t.Style == FDefStyle && t.Color == FDefColor && t.Size == FDefSize;
  }
  t.Small = t.Size != FDefSize;
}

void TfrxHTMLTagsList::ExpandHTMLTags(UnicodeString& s) {
  bool wasEmpty = s.empty();
  size_t i = 1;
  // i indexes the shrinking s while FPosition counts source characters, tags included: in
  // "<b>x</b>" the x is found at i = 1 but gets Position 4.
  while (i <= s.size()) {
    size_t tagLen = 0;
    if (FAllowTags && s[i - 1] == u'<') {
      char16_t c1 = Upper(At(s, i + 1));
      auto setStyle = [&](char16_t letter, bool on) {
        TFontStyles bit = letter == u'B' ? kBold : letter == u'I' ? kItalic : kUnderline;
        // Styles are single bits, not a nesting count: in "<b><b>x</b>y" the y is no longer bold.
        FStyle = on ? (FStyle | bit) : (FStyle & ~bit);
      };
      // The place of ">" selects the branch before longer names are compared: i + 2 for "<b>", i +
      // 3 for "</b>", i + 4 for "<sub>".
      if (At(s, i + 2) == u'>') {
        if (c1 == u'B' || c1 == u'I' || c1 == u'U') {
          setStyle(c1, true);
          tagLen = 3;
        }
      } else if (c1 == u'/' && At(s, i + 3) == u'>') {
        char16_t c2 = Upper(At(s, i + 2));
        if (c2 == u'B' || c2 == u'I' || c2 == u'U') {
          setStyle(c2, false);
          tagLen = 4;
        }
      } else if (c1 == u'/') {
        if (FirstOccurrence(s, u"STRIKE>") == i + 2) {
          FStyle &= ~kStrikeOut;
          tagLen = 9;
        } else if (FirstOccurrence(s, u"NOWRAP>") == i + 2) {
          FDontWRAP = false;
          tagLen = 9;
        } else if (FirstOccurrence(s, u"FONT>") == i + 2) {
          // Returns to the default colour, not to that of an enclosing font tag.
          FColor = FDefColor;
          tagLen = 7;
        } else if (FirstOccurrence(s, u"SUB>") == i + 2 || FirstOccurrence(s, u"SUP>") == i + 2) {
          FSize = FDefSize;
          FAddY = 0;
          FSubStyle = ssNormal;
          tagLen = 6;
        }
      } else if (At(s, i + 4) == u'>') {
        if (FirstOccurrence(s, u"SUB>") == i + 1) {
          // Derived from FDefSize, not FSize, so nested tags do not shrink twice: 10 gives 7, 12
          // gives 8.
          FSize = static_cast<int32_t>(Round(FDefSize / 1.5));
          FAddY = 1;
          FSubStyle = ssSubscript;
          tagLen = 5;
        } else if (FirstOccurrence(s, u"SUP>") == i + 1) {
          FSize = static_cast<int32_t>(Round(FDefSize / 1.5));
          FAddY = 0;
          FSubStyle = ssSuperscript;
          tagLen = 5;
        }
      } else if (At(s, i + 5) == u'>') {
        // "<" is text
      } else if (c1 == u'N' && s.size() >= i + 7) {
        if (FirstOccurrence(s, u"NOWRAP>") == i + 1) {
          FDontWRAP = true;
          tagLen = 8;
        }
      } else if (c1 == u'S') {
        if (FirstOccurrence(s, u"STRIKE>") == i + 1) {
          FStyle |= kStrikeOut;
          tagLen = 8;
        }
      } else if (FirstOccurrence(s, u"FONT COLOR") == i + 1) {
        size_t eq = s.find(u'=', i + 10);  // 0-based search from the character after the name
        if (eq != UnicodeString::npos) {
          size_t v = eq + 1;
          while (v < s.size() && s[v] == u' ') ++v;
          size_t gt = s.find(u'>', v);
          // Without a closing ">" the value runs to the end of the text, and if it is accepted the
          // whole rest is erased as the tag.
          size_t end = gt == UnicodeString::npos ? s.size() : gt;
          UnicodeString value = s.substr(v, end - v);
          bool accepted = false;
          int32_t color = 0;
          if (value.size() >= 4 && value[0] == u'"' && value[1] == u'#' && value.back() == u'"') {
            // Drops the leading quote and "#" and the final quote: of the 9 characters of
            // "#FF8000" with its quotes, 6 digits remain.
            int32_t rgb = HexToInt(UnicodeStringView(value).substr(2, value.size() - 3));
            // Swaps the red and blue bytes, since the platform's colours keep red in the low byte:
            // FF8000 becomes 0080FF.
            color = static_cast<int32_t>((static_cast<uint32_t>(rgb) & 0xFF00FF00u) | ((rgb & 0xFF) << 16) | ((rgb >> 16) & 0xFF));
            accepted = true;
          } else if (!value.empty() && IdentToColor(u"cl" + value, color)) {
            accepted = true;
          }
          // A value that names no colour leaves tagLen at 0, so the tag stays in the text as
          // ordinary characters.
          if (accepted) {
            FColor = color;
            tagLen = (gt == UnicodeString::npos ? s.size() : gt + 1) - (i - 1);
          }
        }
      }
    }
    if (tagLen > 0) {
      // i is not advanced, because the next character has moved into its place; adjacent tags are
      // handled this way.
      s.erase(i - 1, tagLen);
      FPosition += static_cast<int32_t>(tagLen);
      continue;
    }
    AddCharTag();
    ++i;
    ++FPosition;
  }
  // The blank gets its own record, carrying the style left by the last tag, so text and records
  // still match in number.
  if (!wasEmpty && s.empty()) {
    AddCharTag();
    s = u" ";
  }
}

void TfrxHTMLTagsList::SplitLastLine(int n, bool addHyphen) {
  if (FCount == 0 || n < 0) return;
  size_t lastIndex = static_cast<size_t>(FCount - 1);
  // A split at or past the end does nothing, so no empty line is added.
  if (FItems[lastIndex].Count() <= n) return;
  // NewLine may reallocate FItems, hence the lines are addressed by index until it has returned.
  NewLine();
  // The records stay in their storage, which becomes the new last line; the first n are copied
  // to the line before it.
  std::swap(FItems[lastIndex], FItems[lastIndex + 1]);
  TfrxHTMLTags& old = FItems[lastIndex];
  TfrxHTMLTags& fresh = FItems[lastIndex + 1];
  // n counts from FStart, which is above 0 when this storage was split before. Splitting 5 records
  // at n = 2 copies 2 and leaves 3 behind the raised FStart.
  auto from = fresh.FItems.begin() + static_cast<std::ptrdiff_t>(fresh.FStart);
  old.FItems.assign(from, from + n);
  old.FStart = 0;
  fresh.FStart += static_cast<size_t>(n);
  if (old.FItems.empty()) return;
  if (addHyphen) {
    // Assign skips DontWRAP, so the hyphen's record keeps the initial false.
    TfrxHTMLTag h;
    h.Assign(old.FItems.back());
    old.FItems.push_back(h);
  } else if (fresh.Count() > 0 && fresh.GetItems(0)->Default) {
    // The copy brings the old record's Position and Default along; DontWRAP stays the record's
    // own.
    fresh.GetItems(0)->Assign(old.FItems.back());
  }
}

int32_t TfrxHTMLTagsList::FillCharWidths(int32_t* widths, UnicodeStringView text, TCanvas& canvas, int lineIndex,
                                         int32_t spacing, bool cumulative, bool useDefaultCharset) {
  // The canvas font must already have the style in force at the line start, since Default records
  // do not set it. Style changes met on the way are left in the canvas font on return.
  uint8_t charset = canvas.Font().Charset();
  bool eightBit = charset != DEFAULT_CHARSET && !useDefaultCharset;
  UnicodeString measured;
  std::vector<bool> lead;
  bool doubleByte = false;
  UnicodeStringView units = text;
  if (eightBit) {
    std::string bytes = frxWideToCharsetAnsi(text, charset);
    // More bytes than characters is the sign of a double-byte text. The widths array then gets one
    // entry per byte, so it must be sized for bytes.
    doubleByte = bytes.size() > text.size();
    if (!doubleByte) {
      // Each byte is drawn as the character its code page gives it ("?" where none).
      measured = frxCharsetAnsiToWide(bytes, charset);
      // If the round trip changes the length, the original text is measured, keeping one unit per
      // character.
      if (measured.size() != bytes.size()) measured = UnicodeString(text);
    } else {
      // A double-byte character is measured once; its width goes to the lead byte.
      measured.reserve(bytes.size());
      lead.assign(bytes.size(), false);
      size_t ci = 0;
      for (size_t b = 0; b < bytes.size(); ++b) {
        std::string one(1, bytes[b]);
        bool isLead = static_cast<uint8_t>(bytes[b]) >= 128 && b + 1 < bytes.size();
        if (isLead) {
          lead[b] = true;
          measured.push_back(ci < text.size() ? text[ci] : u' ');
          measured.push_back(0x200B);  // the trail byte takes no width
          ++b;
        } else {
          measured.push_back(ci < text.size() ? text[ci] : u' ');
        }
        ++ci;
      }
    }
    units = measured;
  }
  size_t m = units.size();
  if (m == 0) return 0;
  if (FTempArray.size() < m) FTempArray.resize(m);
  TfrxHTMLTags* line = (lineIndex >= 0 && lineIndex < FCount) ? &FItems[static_cast<size_t>(lineIndex)] : nullptr;
  auto recordFor = [&](size_t u, size_t leadsSeen) -> const TfrxHTMLTag* {
    if (!line || line->Count() == 0) return nullptr;
    // Leads already passed are subtracted to turn a byte index into a record index: for a two-byte
    // character followed by "A", the units 0, 1, 2 use the records 0, 0, 1.
    size_t r = u - leadsSeen;
    if (r >= static_cast<size_t>(line->Count())) return nullptr;
    return line->GetItems(static_cast<int>(r));
  };
  if (!line || line->Count() == 0) {
    // Without style records every character is measured in the canvas font.
    canvas.GetTextExtentExPoint(units, -1, nullptr, widths);  // running sums
    // widths is converted in place, so the raw previous sum is kept apart. Sums 5, 11, 18 with
    // spacing 1 become 6, 7, 8, or 6, 13, 21 when cumulative; the total is 21 either way.
    int32_t previous = 0;
    for (size_t u = 0; u < m; ++u) {
      const int32_t sum = widths[u];
      widths[u] = cumulative ? sum + spacing * static_cast<int32_t>(u + 1) : sum - previous + spacing;
      previous = sum;
    }
    return previous + spacing * static_cast<int32_t>(m);
  }
  if (const TfrxHTMLTag* first = recordFor(0, 0); first && !first->Default) canvas.Font().SetStyle(first->Style);
  int32_t* ext = FTempArray.data();
  canvas.GetTextExtentExPoint(units, -1, nullptr, ext);
  int32_t total = 0;
  size_t leads = 0;
  for (size_t u = 0; u < m; ++u) {
    if (doubleByte && u > 0 && lead[u - 1]) ++leads;  // a trail byte shares its lead's record
    const TfrxHTMLTag* rec = recordFor(u, leads);
    // A style change measures the whole line again, so both sums subtracted below come from the
    // same font style. The first unit is left out because its style was set before the first
    // measurement.
    if (u > 0 && rec && !rec->Default) {
      canvas.Font().SetStyle(rec->Style);
      canvas.GetTextExtentExPoint(units, -1, nullptr, ext);
    }
    int32_t w = ext[u] - (u > 0 ? ext[u - 1] : 0) + spacing;
    // Only the font style is switched, not its size, so small characters are measured at full size
    // and reduced here, spacing included: 12 becomes 8.
    if (rec && rec->Small) w = static_cast<int32_t>(Round(w / 1.5));
    total += w;
    widths[u] = w;
    if (cumulative && u > 0) widths[u] += widths[u - 1];
  }
  return total;
}

}  // namespace vemora
