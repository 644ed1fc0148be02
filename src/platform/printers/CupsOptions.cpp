/*
 * Asks CUPS what a print queue offers and translates the answers into the platform's paper, tray
 * and duplex codes. ReadCupsPrinterOptions opens the queue through TDest and fills papers, trays
 * and duplex modes in turn, each with its default. Trays get their code and name from the kTrays
 * table where it has them, otherwise from a running counter and a chain of fallback names.
 * ReadCupsPaperDimensions stands apart: it reads the sizes from the queue's PPD file.
 */
#include "platform/printers/CupsOptions_p.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <cups/pwg.h>

#include <QPageSize>
#include <QSizeF>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstring>

#include "platform/forms/QtText_p.h"

namespace vemora {

namespace {

// The keyword is the CUPS media source. Entries with code 0 supply only a name; CupsTrayCode
// numbers them.
struct TrayWord {
  const char* keyword;
  int16_t code;  // 0: a tray without a code of its own
  const char16_t* name;
};
// The platform's bin codes: 1 upper, 2 lower, 3 middle, 4 manual, 5 envelope, 7 automatic,
// 8 tractor, 11 large capacity.
constexpr TrayWord kTrays[] = {
    {"auto", DMBIN_AUTO, u"Автоматический выбор"},
    {"top", 1, u"Верхний лоток"},
    {"bottom", 2, u"Нижний лоток"},
    {"middle", 3, u"Средний лоток"},
    {"manual", 4, u"Ручная подача"},
    {"envelope", 5, u"Конверты"},
    {"tractor", 8, u"Тракторная подача"},
    {"large-capacity", 11, u"Лоток большой ёмкости"},
    {"main", 0, u"Основной лоток"},
    {"alternate", 0, u"Дополнительный лоток"},
    {"by-pass-tray", 0, u"Обходной лоток"},
    {"side", 0, u"Боковой лоток"},
    {"rear", 0, u"Задний лоток"},
    {"left", 0, u"Левый лоток"},
    {"right", 0, u"Правый лоток"},
    {"center", 0, u"Центральный лоток"},
    {"photo", 0, u"Лоток для фотобумаги"},
    {"disc", 0, u"Лоток для дисков"},
};

// Matches the exact keyword. The result points into the constant table and needs no release.
const TrayWord* FindTray(const std::string& keyword) {
  for (const TrayWord& t : kTrays)
    if (keyword == t.keyword) return &t;
  return nullptr;
}

// "tray-3" -> 3, "roll-2" -> 2 after the given prefix; 0 when the keyword is not of that form.
int NumberAfter(const std::string& keyword, const char* prefix) {
  const size_t n = std::strlen(prefix);
  // A bare prefix such as "tray-" is refused here, so the loop below has at least one character to
  // check.
  if (keyword.compare(0, n, prefix) != 0 || keyword.size() == n) return 0;
  int v = 0;
  for (size_t i = n; i < keyword.size(); ++i) {
    if (keyword[i] < '0' || keyword[i] > '9') return 0;
    v = v * 10 + (keyword[i] - '0');
    // Checked after each digit, so a long string of digits cannot overflow v: "tray-999" gives 999
    // and "tray-1000" gives 0.
    if (v > 999) return 0;
  }
  return v;
}

// One destination and its information, released together.
class TDest {
 public:
  // The information is asked for only when the queue was found, so either pointer may stay null.
  explicit TDest(const std::string& name) {
    FDest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (FDest != nullptr) FInfo = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, FDest);
  }
  ~TDest() {
    if (FInfo != nullptr) cupsFreeDestInfo(FInfo);
    if (FDest != nullptr) cupsFreeDests(1, FDest);
  }
  TDest(const TDest&) = delete;
  TDest& operator=(const TDest&) = delete;

  // Must hold before the query methods are called, as they pass both pointers on unchecked.
  bool Valid() const { return FDest != nullptr && FInfo != nullptr; }
  std::vector<std::string> Supported(const char* option) const {
    std::vector<std::string> out;
    ipp_attribute_t* a = cupsFindDestSupported(CUPS_HTTP_DEFAULT, FDest, FInfo, option);
    // ippGetString gives null for values that are not strings; those are skipped.
    for (int i = 0; a != nullptr && i < ippGetCount(a); ++i)
      if (const char* s = ippGetString(a, i, nullptr)) out.emplace_back(s);
    return out;
  }
  std::string Default(const char* option) const {
    ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, FDest, FInfo, option);
    const char* s = a != nullptr ? ippGetString(a, 0, nullptr) : nullptr;
    return s != nullptr ? s : std::string();
  }
  // The queue's own text for a value (its driver's translation), empty when it has none.
  UnicodeString Localized(const char* option, const std::string& value) const {
    const char* s = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, FDest, FInfo, option, value.c_str());
    // CUPS hands back the value itself when it has no translation. Reporting that as empty lets
    // the caller try its next source for a name.
    if (s == nullptr || value == s) return UnicodeString();
    return Utf8ToUnicode(s);
  }

 private:
  cups_dest_t* FDest = nullptr;
  cups_dinfo_t* FInfo = nullptr;
};

}  // namespace

std::map<std::string, std::pair<double, double>> ReadCupsPaperDimensions(const std::string& queue) {
  std::map<std::string, std::pair<double, double>> out;
  // The driver description is only to be had as a file: the destination API gives the papers'
  // standard sizes, not the ones the description sets for its own names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const char* file = cupsGetPPD(queue.c_str());
#pragma GCC diagnostic pop
  if (file == nullptr) return out;
  // Copied because cupsGetPPD returns a pointer to a buffer that its next call overwrites.
  const std::string path = file;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // *PaperDimension Key/Shown name: "width length"
    if (line.compare(0, 16, "*PaperDimension ") != 0) continue;
    // 16 is the length of "*PaperDimension ", where the key starts. The key ends at the slash, or
    // at the colon when there is no shown name: in *PaperDimension A4/A4: "595 842" it is "A4",
    // with width 595 and height 842, in points.
    const size_t end = line.find_first_of("/:", 16), quote = line.find('"');
    if (end == std::string::npos || quote == std::string::npos) continue;
    double w = 0, h = 0;
    if (std::sscanf(line.c_str() + quote + 1, "%lf %lf", &w, &h) == 2 && w > 0 && h > 0)
      out[line.substr(16, end - 16)] = {w, h};
  }
  in.close();
  // cupsGetPPD leaves a temporary file that its caller has to delete.
  std::remove(path.c_str());
  return out;
}

// Tries the table, then the numbered forms ("tray-3" becomes "Лоток 3"). An empty result tells the
// caller to look for a name elsewhere.
UnicodeString CupsTrayName(const std::string& keyword) {
  if (const TrayWord* t = FindTray(keyword)) return t->name;
  if (int n = NumberAfter(keyword, "tray-")) return u"Лоток " + Utf8ToUnicode(std::to_string(n));
  if (int n = NumberAfter(keyword, "roll-")) return u"Рулон " + Utf8ToUnicode(std::to_string(n));
  return UnicodeString();
}

// Next moves on only when a number is handed out, so "main", "top", "tray-3" receive Next, 1 and
// Next + 1. The caller keeps the counter across one queue's trays, which keeps the assigned codes
// distinct.
int16_t CupsTrayCode(const std::string& keyword, int16_t& Next) {
  if (const TrayWord* t = FindTray(keyword); t != nullptr && t->code != 0) return t->code;
  return Next++;
}

bool ReadCupsPrinterOptions(const std::string& queue, TPrinterOptions& o) {
  // Cleared first, so a queue that cannot be opened leaves default options, not those of an
  // earlier queue.
  o = TPrinterOptions{};
  TDest dest(queue);
  if (!dest.Valid()) return false;

  // Papers: the sizes the queue names, each once, with the platform's code where one fits.
  const std::string defaultMedia = dest.Default(CUPS_MEDIA);
  for (const std::string& keyword : dest.Supported(CUPS_MEDIA)) {
    pwg_media_t* pwg = pwgMediaForPWG(keyword.c_str());
    if (pwg == nullptr || pwg->width <= 0 || pwg->length <= 0) continue;
    TPrinterMedia m;
    m.Keyword = keyword;
    // CUPS gives hundredths of a millimetre and the record holds tenths: A4 is 21000 by 29700 and
    // becomes 2100 by 2970.
    m.Width = static_cast<int16_t>(std::lround(pwg->width / 10.0));
    m.Length = static_cast<int16_t>(std::lround(pwg->length / 10.0));
    // The same size in whole millimetres, 210 by 297 for A4. The fuzzy match accepts small
    // deviations from a standard size.
    const QPageSize size(QSizeF(pwg->width / 100.0, pwg->length / 100.0), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    const int id = size.windowsId();
    // Papers without a standard code all share DMPAPER_USER, so only the keyword tells them apart.
    m.Code = static_cast<int16_t>(id > 0 && id < DMPAPER_USER ? id : DMPAPER_USER);
    if (pwg->ppd != nullptr) m.Name = Utf8ToUnicode(pwg->ppd);
    else if (UnicodeString l = dest.Localized(CUPS_MEDIA, keyword); !l.empty()) m.Name = l;
    else m.Name = FromQString(size.name());
    bool seen = false;
    for (const TPrinterMedia& other : o.Media) seen = seen || other.Keyword == keyword;
    if (seen) continue;
    // Taken before the paper is added, so the size of the list is the index it is about to get.
    if (keyword == defaultMedia) o.DefaultMedia = static_cast<int>(o.Media.size());
    o.Media.push_back(std::move(m));
  }

  // Input trays. "auto" is the automatic choice every printer has; the others are listed.
  int16_t next = DMPAPER_USER + 1;
  const std::string defaultTray = dest.Default(CUPS_MEDIA_SOURCE);
  for (const std::string& keyword : dest.Supported(CUPS_MEDIA_SOURCE)) {
    TPrinterTray t;
    t.Keyword = keyword;
    t.Code = CupsTrayCode(keyword, next);
    t.Name = CupsTrayName(keyword);
    // Falls back from the built-in name to the queue's translation and finally to the raw keyword,
    // so a listed tray has some text to show.
    if (t.Name.empty()) t.Name = dest.Localized(CUPS_MEDIA_SOURCE, keyword);
    if (t.Name.empty()) t.Name = Utf8ToUnicode(keyword);
    // The default is kept as a code, which for trays without a fixed one is known only once the
    // counter has assigned it.
    if (keyword == defaultTray) o.DefaultTray = t.Code;
    o.Trays.push_back(std::move(t));
  }

  // Two-sided printing: binding on the long edge is the platform's vertical duplex.
  o.Duplex = {DMDUP_SIMPLEX};
  // One-sided printing is already in the list, so only the two-sided values add to it.
  for (const std::string& sides : dest.Supported(CUPS_SIDES)) {
    if (sides == CUPS_SIDES_TWO_SIDED_PORTRAIT) o.Duplex.push_back(DMDUP_VERTICAL);
    else if (sides == CUPS_SIDES_TWO_SIDED_LANDSCAPE) o.Duplex.push_back(DMDUP_HORIZONTAL);
  }
  const std::string sides = dest.Default(CUPS_SIDES);
  // With a one-sided or missing default, DefaultDuplex keeps the value from the reset at the top.
  if (sides == CUPS_SIDES_TWO_SIDED_PORTRAIT) o.DefaultDuplex = DMDUP_VERTICAL;
  else if (sides == CUPS_SIDES_TWO_SIDED_LANDSCAPE) o.DefaultDuplex = DMDUP_HORIZONTAL;
  return true;
}

}  // namespace vemora
