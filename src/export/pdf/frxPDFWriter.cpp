// The file layer of the PDF export: output primitives, object numbers, stream objects,
// strings, colours, the page object and the objects written at the end of the document.

#include <fcntl.h>
#include <unistd.h>
#include <libdeflate.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <ctime>

#include "export/pdf/PdfText.h"
#include "export/pdf/frxExportPDF.h"
#include "export/pdf/frxPDFFont.h"
#include "export/pdf/frxPDFOutput_p.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/frxReport.h"

namespace vemora {

// ---- output stage ----------------------------------------------------------------------------

namespace {

// The limit is tested after a piece has been appended, so the buffer can run past it by the size
// of that last piece before it is written out.
constexpr size_t kFileBufferSize = 256 * 1024;

std::string Reason(int Error) { return std::strerror(Error); }

}  // namespace

// The target's position at construction is kept as the origin, so offsets are positions in the
// target itself. If it stands at 100 and 20 bytes are written here, Seek answers 120, not 20.
TfrxPDFOutput::TfrxPDFOutput(TStream& Target) : FTarget(&Target) { FStart = Target.Position(); }

TfrxPDFOutput::TfrxPDFOutput(const UnicodeString& FileName) : FFileName(FileName) {
  const std::string path = UnicodeToUtf8(FileName);
  // O_TRUNC empties an existing file at once, so its old content is gone even if the export fails
  // later. The mode 0666 is cut down by the process umask, and O_CLOEXEC keeps the descriptor out
  // of programs started by exec.
  FFile = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFile < 0)
    throw EFOpenError("Cannot create file \"" + path + "\". " + Reason(errno));
  FBuffer.reserve(kFileBufferSize);
}

// Only the descriptor is released here. Bytes still in the buffer are not written, so a complete
// file needs a call to Close first; that also lets errors reach the caller, which a destructor
// could not do.
TfrxPDFOutput::~TfrxPDFOutput() {
  if (FFile >= 0) ::close(FFile);
}

// This always throws, so FlushBuffer never carries on behind it. The flag is set and the buffer
// emptied first, which keeps a later Write or Close from sending the same bytes again.
void TfrxPDFOutput::Fail(int Error) {
  FFailed = true;
  FBuffer.clear();
  if (FFile >= 0)
    throw EWriteError("Cannot write file \"" + UnicodeToUtf8(FFileName) + "\". " + Reason(Error));
  throw EWriteError("Stream write error");
}

void TfrxPDFOutput::FlushBuffer() {
  size_t done = 0;
  while (done < FBuffer.size()) {
    // write may accept fewer bytes than it was offered, so the loop goes on from what has been
    // done: of 1000 bytes with 600 accepted, the next call offers the remaining 400.
    const ssize_t n = ::write(FFile, FBuffer.data() + done, FBuffer.size() - done);
    if (n < 0) {
      // A signal came before anything was written, so the same range is simply offered again.
      if (errno == EINTR) continue;
      Fail(errno);
    }
    // A result of zero sets no error code and would keep the loop turning forever, so it is
    // reported as a full disk.
    if (n == 0) Fail(ENOSPC);
    done += static_cast<size_t>(n);
  }
  FBuffer.clear();
}

int64_t TfrxPDFOutput::Write(const void* buffer, int64_t count) {
  // After a failure the bytes are dropped but the full count is returned, so code that goes on
  // writing does not meet a second error here. FWritten stands still from then on.
  if (count <= 0 || FFailed) return count;
  if (FFile >= 0) {
    FBuffer.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    if (FBuffer.size() >= kFileBufferSize) FlushBuffer();
  } else {
    try {
      FTarget->WriteBuffer(buffer, count);
    } catch (const Exception&) {
      FFailed = true;
      throw;
    }
  }
  // Buffered bytes count as written, which lets object offsets be taken without a flush.
  FWritten += count;
  return count;
}

// Output only grows at its end. The one request answered is a move by zero from the current
// position, which asks where the next byte will go; anything else is refused.
int64_t TfrxPDFOutput::Seek(int64_t offset, TSeekOrigin origin) {
  if (offset != 0 || origin != TSeekOrigin::soCurrent) throw EStreamError("Stream seek error");
  return FStart + FWritten;
}

void TfrxPDFOutput::Close() {
  if (FFile < 0) return;
  if (!FFailed) FlushBuffer();
  // The member is reset before the close so that neither a second Close nor the destructor closes
  // the same number again. If FlushBuffer throws above, the descriptor is still held and the
  // destructor closes it.
  const int fd = FFile;
  FFile = -1;
  // The system may report a delayed write error only at close. It is raised unless an earlier
  // failure has already been raised.
  if (::close(fd) != 0 && !FFailed) {
    FFailed = true;
    throw EWriteError("Cannot write file \"" + UnicodeToUtf8(FFileName) + "\". " + Reason(errno));
  }
}

// ---- primitives ------------------------------------------------------------------------------

void TfrxPDFExport::WriteAnsi(TStream& Stream, std::string_view Bytes) {
  // Stream errors end here and are passed on with their message to the report's error routine, so
  // callers of the writing methods have no error result to test.
  try {
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  } catch (const Exception& E) {
    frxReportExportError(Report(), E.Message());
  }
}

void TfrxPDFExport::WriteAnsiLn(TStream& Stream, std::string_view Bytes) {
  // Text and line end go out in one write. The longest text taken here has 255 bytes, which with
  // CR and LF makes 257 and fits the 258-byte buffer without a heap allocation.
  if (Bytes.size() < 256) {
    char buf[258];
    std::memcpy(buf, Bytes.data(), Bytes.size());
    buf[Bytes.size()] = '\r';
    buf[Bytes.size() + 1] = '\n';
    WriteAnsi(Stream, std::string_view(buf, Bytes.size() + 2));
  } else {
    std::string s(Bytes);
    s += "\r\n";
    WriteAnsi(Stream, s);
  }
}

void TfrxPDFExport::WriteText(TStream& Stream, UnicodeStringView Text) { WriteAnsi(Stream, UnicodeToAnsi(Text)); }

void TfrxPDFExport::WriteTextLn(TStream& Stream, UnicodeStringView Text) {
  WriteAnsiLn(Stream, UnicodeToAnsi(Text));
}

// ---- numbering -------------------------------------------------------------------------------

std::string TfrxPDFExport::XRefOffset(int64_t N) {
  std::string s = std::to_string(N);
  // The cross-reference table needs offsets of ten digits, so 1234 becomes 0000001234.
  if (s.size() < 10) s.insert(0, 10 - s.size(), '0');
  return s;
}

// An object's number is its one-based place in FXRef: with four entries present the new one is 5.
// The offset noted is the current position, so the object header must be the very next output, or
// SetXRefOffset has to correct the entry once the object is really written.
int32_t TfrxPDFExport::NewObject() {
  FXRef.push_back(XRefOffset(pdf->Position()));
  return static_cast<int32_t>(FXRef.size());
}

// Serves objects whose number was taken before their body could be written, for example because
// something else had to refer to them. Call it right before the header goes out; numbers not yet
// given out are ignored.
void TfrxPDFExport::SetXRefOffset(int32_t Number) {
  if (Number >= 1 && Number <= static_cast<int32_t>(FXRef.size())) FXRef[Number - 1] = XRefOffset(pdf->Position());
}

std::string TfrxPDFExport::ObjHeader(int32_t N) { return std::to_string(N) + " 0 obj"; }

std::string TfrxPDFExport::ObjRef(int32_t N) { return std::to_string(N) + " 0 R"; }

// ---- streams ---------------------------------------------------------------------------------

void TfrxPDFExport::TCompressorFree::operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }

void TfrxPDFExport::WriteStreamObject(TStream& Target, std::unique_ptr<TMemoryStream> Data, int32_t Number,
                                      bool Compress, bool Encrypt, bool OpenDict, bool CloseDict) {
  WriteStreamObject(Target, std::string_view(Data->DataString()), Number, Compress, Encrypt, OpenDict, CloseDict);
}

// The caller has already written the object header, and with OpenDict false also the opening
// brackets of the dictionary and any entries of its own. Compression comes before encryption,
// because encrypted bytes hardly shrink.
void TfrxPDFExport::WriteStreamObject(TStream& Target, std::string_view Data, int32_t Number, bool Compress,
                                      bool Encrypt, bool OpenDict, bool CloseDict) {
  std::string_view bytes = Data;
  if (Compress) {
    if (!FCompressor) FCompressor.reset(libdeflate_alloc_compressor(kDeflateLevel));
    if (!FCompressor) throw Exception("Stream compression failed");
    const size_t bound = libdeflate_zlib_compress_bound(FCompressor.get(), bytes.size());
    // The compressor and this buffer are kept between calls, and the buffer only grows, so a
    // document with many streams does not allocate for each one. With room for the bound, a result
    // of zero means that compression failed.
    if (FDeflated.size() < bound) FDeflated.resize(bound);
    const size_t size =
        libdeflate_zlib_compress(FCompressor.get(), bytes.data(), bytes.size(), FDeflated.data(), FDeflated.size());
    if (size == 0) throw Exception("Stream compression failed");
    bytes = std::string_view(FDeflated.data(), size);
  }
  // Even with a 20-digit length the text comes to 63 characters, so it is never cut and n is its
  // true length. The length must be that of the stored bytes, so for encrypted data CryptedSize
  // has to agree with what CryptStream writes.
  char head[96];
  int n = std::snprintf(head, sizeof head, "%s/Length %zu%s%s", OpenDict ? "<<" : "",
                        Encrypt ? CryptedSize(bytes.size()) : bytes.size(),
                        Compress ? "/Filter/FlateDecode" : "", CloseDict ? "\r\n>>\r\nstream\r\n" : "\r\n\r\nstream\r\n");
  WriteAnsi(Target, std::string_view(head, static_cast<size_t>(n)));
  if (Encrypt) {
    TMemoryStream plain{std::string(bytes)};
    CryptStream(plain, Target, Number);
  } else {
    WriteAnsi(Target, bytes);
  }
  // The line feed before endstream is a separator and is not counted in the length.
  WriteAnsi(Target, "\nendstream\r\nendobj\r\n");
}

// ---- strings ---------------------------------------------------------------------------------

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

void AppendHex4(std::string& out, char16_t c) {
  out += kHexUpper[(c >> 12) & 0xF];
  out += kHexUpper[(c >> 8) & 0xF];
  out += kHexUpper[(c >> 4) & 0xF];
  out += kHexUpper[c & 0xF];
}

}  // namespace

std::string TfrxPDFExport::TextStringBytes(UnicodeStringView Text) {
  // The byte-order mark FE FF tells a reader that UTF-16 with the high byte first follows. The
  // letter A gives FE FF 00 41, and a surrogate pair passes through as its two units.
  std::string s("\xFE\xFF", 2);
  for (char16_t c : Text) {
    s += static_cast<char>(c >> 8);
    s += static_cast<char>(c & 0xFF);
  }
  return s;
}

std::string TfrxPDFExport::HexTextString(UnicodeStringView Text) { return "FEFF" + HexText(Text); }

std::string TfrxPDFExport::HexText(UnicodeStringView Text) {
  std::string s;
  AppendHexText(s, Text);
  return s;
}

void TfrxPDFExport::AppendHexText(std::string& Out, UnicodeStringView Text) {
  const size_t at = Out.size();
  // The string is grown once and then filled in place, four digits for each code unit, and what
  // Out held before is kept.
  Out.resize(at + Text.size() * 4);
  char* p = Out.data() + at;
  for (char16_t c : Text) {
    p[0] = kHexUpper[(c >> 12) & 0xF];
    p[1] = kHexUpper[(c >> 8) & 0xF];
    p[2] = kHexUpper[(c >> 4) & 0xF];
    p[3] = kHexUpper[c & 0xF];
    p += 4;
  }
}

// The result belongs between the caller's angle brackets in a text-showing array. After a space
// the hex string is closed, a spacing number is put in and a new string is opened. Glyphs and
// Source are matched by index, so each glyph must stand at the index of its character.
std::string TfrxPDFExport::HexTextSpaced(UnicodeStringView Source, UnicodeStringView Glyphs, double Adjust) {
  std::string s;
  double sum = 0;
  const double whole = static_cast<double>(static_cast<int64_t>(Adjust));
  const double frac = Adjust - whole;
  for (size_t i = 0; i < Glyphs.size(); ++i) {
    AppendHex4(s, Glyphs[i]);
    if (i < Source.size() && Source[i] == u' ') {
      int64_t n = static_cast<int64_t>(whole);
      // Only whole numbers are written, so the fraction is saved up until it passes one. With
      // Adjust 2.4 the first three spaces get 2, 2 and 3, and about 0.2 is carried on to the next.
      sum += frac;
      if (sum > 1.0) {
        sum -= static_cast<double>(static_cast<int64_t>(sum));
        ++n;
      }
      if (n != 0) s += ">" + std::to_string(n) + "<";
    }
  }
  return s;
}

// A reader takes a bare carriage return inside a literal string for a line feed, which would spoil
// binary values such as password entries, so line ends are escaped along with brackets and
// backslashes. Other bytes pass unchanged, zero included.
std::string TfrxPDFExport::EscapeLiteral(std::string_view Bytes) {
  std::string s;
  s.reserve(Bytes.size() + 8);
  for (char c : Bytes) {
    switch (c) {
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '(': s += "\\("; break;
      case ')': s += "\\)"; break;
      case '\\': s += "\\\\"; break;
      default: s += c;
    }
  }
  return s;
}

// Number is the object in which the string will stand. It goes into the encryption, so the caller
// must have taken the object number before it builds its text.
std::string TfrxPDFExport::TextString(UnicodeStringView Text, bool Protected, int32_t Number) const {
  if (!Protected) return "<" + HexTextString(Text) + ">";
  return "(" + CryptLiteral(TextStringBytes(Text), true, Number) + ")";
}

std::string TfrxPDFExport::QuotePdfString(UnicodeStringView Text) {
  bool plain = true;
  int depth = 0;
  for (char16_t c : Text) {
    if (c < 32 || c > 126) {
      plain = false;
      break;
    }
    if (c == u'(') ++depth;
    // Balanced brackets may stand in a literal without escapes, so only the balance matters. The
    // text ")(" takes the depth to -1 and "(a" leaves it at 1, and both are written in hex.
    if (c == u')' && --depth < 0) {
      plain = false;
      break;
    }
  }
  if (plain && depth == 0) {
    std::string s = "(";
    for (char16_t c : Text) s += static_cast<char>(c);
    return s + ")";
  }
  return "<" + HexText(Text) + ">";
}

std::string TfrxPDFExport::FloatText(double v) {
  std::string s;
  AppendFloatText(s, v);
  return s;
}

void TfrxPDFExport::AppendFloatText(std::string& Out, double v) { AppendNumber(Out, v); }

std::string TfrxPDFExport::ColorText(int32_t Color) {
  if (Color == 0) return "0 0 0";
  if (Color == 0xFFFFFF) return "1 1 1";
  // One colour is remembered under its unresolved value. Black and white are answered before this
  // test and leave the entry alone, so text that switches between black and one other colour
  // formats that colour once.
  if (Color == FLastColor) return FLastColorResult;
  const int32_t rgb = ColorToRGB(Color);
  FLastColorResult = FloatText(GetRValue(rgb) / 255.0) + " " + FloatText(GetGValue(rgb) / 255.0) + " " +
                     FloatText(GetBValue(rgb) / 255.0);
  FLastColor = Color;
  return FLastColorResult;
}

double TfrxPDFExport::UtcNow() {
  const double local = Now();
  uint16_t y, mo, d, h, mi, s, ms;
  DecodeDateTime(local, y, mo, d, h, mi, s, ms);
  tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // A negative value makes mktime work out from the time zone rules whether daylight saving
  // applied at that moment.
  t.tm_isdst = -1;
  const time_t utc = mktime(&t);
  if (utc == static_cast<time_t>(-1)) return local;
  // The 25569 days lie between 30 December 1899, day zero of TDateTime, and 1 January 1970.
  // Milliseconds are added back because tm has no field for them.
  return static_cast<double>(utc) / 86400.0 + 25569.0 + ms / 86400000.0;
}

// The zone is always written as +00'00', so the argument has to be in UTC, as UtcNow returns it.
std::string TfrxPDFExport::DateText(double UtcDays) {
  uint16_t y, mo, d, h, mi, s, ms;
  // Whole seconds: a time a hair under the next second is written as that second.
  DecodeDateTime(std::floor(UtcDays * 86400.0 + 0.5) / 86400.0, y, mo, d, h, mi, s, ms);
  char buf[40];
  std::snprintf(buf, sizeof buf, "D:%04u%02u%02u%02u%02u%02u+00'00'", y, mo, d, h, mi, s);
  return buf;
}

// ---- pictures of the page --------------------------------------------------------------------

int32_t TfrxPDFExport::FindXObject(const std::array<uint8_t, 16>& Digest) const {
  // The answer is an index into FXObjects, not an object number. Page resources build the
  // picture's name from it, so index 3 is named /Im3.
  for (size_t i = 0; i < FXObjects.size(); ++i)
    if (FXObjects[i].Hash == Digest) return static_cast<int32_t>(i);
  return -1;
}

int32_t TfrxPDFExport::AddXObject(int32_t Number, const std::array<uint8_t, 16>& Digest) {
  FXObjects.push_back(TfrxPDFXObject{Number, Digest});
  return static_cast<int32_t>(FXObjects.size()) - 1;
}

// The entries stay in the list, so AddXObject never hands out an index again, while the cleared
// digest no longer matches the picture it stood for.
void TfrxPDFExport::ResetXObjects() {
  for (auto& x : FXObjects) {
    x.ObjId = 0;
    x.Hash.fill(0);
  }
}

// ---- page object -----------------------------------------------------------------------------

void TfrxPDFExport::WritePageObject() {
  // The content stream is written before the page, because the page dictionary refers to it by
  // number.
  const int32_t content = NewObject();
  WriteAnsiLn(*pdf, ObjHeader(content));
  WriteStreamObject(*pdf, std::string_view(OutStream->DataString()), content, FCompressed, FProtection, true, true);
  OutStream->Clear();
  // OutStream is null after this move, so a new stream must be put in its place before the next
  // page is drawn. The cleared one is kept as a spare.
  FSpareContent = std::move(OutStream);

  for (TfrxPDFFont* font : FPageFonts) {
    if (!font->Saved) {
      // A font gets its number on the first page that uses it, and later pages refer to the same
      // one. The font object is not written here, so the offset noted now has to be replaced when
      // it is.
      font->Reference = NewObject();
      font->Saved = true;
    }
  }

  const int32_t page = NewObject();
  FPagesRef.push_back(page);
  // The parent is fixed as object 1, so the page tree must hold that number.
  std::string s = ObjHeader(page);
  s += "\r\n<<\r\n/Type /Page\r\n/Parent 1 0 R\r\n/MediaBox [0 0 " + FloatText(FWidth) + " " + FloatText(FHeight) +
       " ]\r\n";
  if (FPageAnnots.Size() > 0) {
    s += "/Annots [\r\n";
    s += FPageAnnots.DataString();
    s += "]\r\n";
    FPageAnnots.Clear();
  }
  s += "/Group << /Type /Group /S /Transparency /CS /DeviceRGB >>\r\n/Resources <<\r\n/Font << ";
  // Font names must carry their own slash, as none is added here, unlike the picture names below.
  for (TfrxPDFFont* font : FPageFonts) s += font->Name + " " + ObjRef(font->Reference) + " ";
  s += ">>\r\n";
  if (!FUsedXObjects.empty()) {
    s += "/XObject << ";
    for (int32_t i : FUsedXObjects) s += "/Im" + std::to_string(i) + " " + ObjRef(FXObjects[i].ObjId) + " ";
    s += ">>\r\n";
  }
  s += "/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents " + ObjRef(content) + "\r\n>>\r\nendobj\r\n";
  WriteAnsi(*pdf, s);
}

// ---- the end of the document -----------------------------------------------------------------

void TfrxPDFExport::WriteInfo(int32_t& Number) {
  // The number is taken first because protected strings are encrypted with it.
  const int32_t i = NewObject();
  Number = i;
  std::string s = ObjHeader(i) + "\r\n<<\r\n";
  s += "/Title " + TextString(FTitle, FProtection, i) + "\r\n";
  s += "/Author " + TextString(FAuthor, FProtection, i) + "\r\n";
  s += "/Subject " + TextString(FSubject, FProtection, i) + "\r\n";
  s += "/Keywords " + TextString(FKeywords, FProtection, i) + "\r\n";
  s += "/Creator " + TextString(FCreator, FProtection, i) + "\r\n";
  s += "/Producer " + TextString(FProducer, FProtection, i) + "\r\n";
  const std::string date = DateText(FCreationTime);
  // A protected date has to go through TextString to be encrypted, so its ASCII characters are
  // widened first. Otherwise it is a plain literal.
  if (FProtection) {
    const UnicodeString d(date.begin(), date.end());
    s += "/CreationDate " + TextString(d, true, i) + "\r\n";
    s += "/ModDate " + TextString(d, true, i) + "\r\n";
  } else {
    s += "/CreationDate (" + date + ")\r\n";
    s += "/ModDate (" + date + ")\r\n";
  }
  s += ">>\r\nendobj\r\n";
  WriteAnsi(*pdf, s);
}

void TfrxPDFExport::WriteEncryptDictionary(int32_t& Number) {
  const int32_t e = NewObject();
  Number = e;
  // These values are raw bytes that may contain brackets or line ends, hence the escapes. They are
  // not encrypted, since a reader needs them to work out the key.
  auto literal = [](const std::string& Bytes) { return "(" + EscapeLiteral(Bytes) + ")"; };
  if (FRevision6) {
    std::string s = ObjHeader(e) + "\r\n<<\r\n/Filter /Standard\r\n/V 5\r\n/R 6\r\n/Length 256\r\n";
    s += "/CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >>\r\n/StmF /StdCF\r\n/StrF /StdCF\r\n";
    s += "/P " + std::to_string(FEncBits) + "\r\n";
    s += "/O " + literal(FO6) + "\r\n/U " + literal(FU6) + "\r\n";
    s += "/OE " + literal(FOE) + "\r\n/UE " + literal(FUE) + "\r\n/Perms " + literal(FPerms) + "\r\n";
    s += ">>\r\nendobj\r\n";
    WriteAnsi(*pdf, s);
    return;
  }
  std::string s = ObjHeader(e) + "\r\n<<\r\n/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n";
  s += "/P " + std::to_string(FEncBits) + "\r\n";
  s += "/O (" + EscapeLiteral(std::string_view(reinterpret_cast<const char*>(FOPass.data()), FOPass.size())) + ")\r\n";
  s += "/U (" + EscapeLiteral(std::string_view(reinterpret_cast<const char*>(FUPass.data()), FUPass.size())) + ")\r\n";
  s += ">>\r\nendobj\r\n";
  WriteAnsi(*pdf, s);
}

void TfrxPDFExport::WriteCatalog(int32_t& Number) {
  const int32_t c = NewObject();
  Number = c;
  // No page content is marked (no structure elements refer to it), so the catalog claims no
  // marked content.
  // Embedded OpenType programs came with PDF 1.6, the Unicode passwords of the security handler
  // with the extension level 8 of PDF 1.7.
  std::string version = "/Version /1.5\r\n";
  // Revision 6 is tested first because the 1.7 it declares also covers the 1.6 that embedded
  // OpenType fonts need.
  if (FRevision6)
    version = "/Version /1.7\r\n/Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >>\r\n";
  else if (FOpenTypeEmbedded)
    version = "/Version /1.6\r\n";
  std::string s = ObjHeader(c) + "\r\n<<\r\n/Type /Catalog\r\n" + version;
  s += "/Pages " + ObjRef(FPagesNumber) + "\r\n";
  s += std::string("/PageMode ") + (FOutline ? "/UseOutlines" : "/UseNone") + "\r\n";
  if (FOutlineRoot > 0) s += "/Outlines " + ObjRef(FOutlineRoot) + "\r\n";
  // These three objects must have their numbers by now; a document whose PDF/A output failed
  // leaves out the references.
  if (FPdfA && !FPdfAFailed) {
    s += "/Metadata " + ObjRef(FMetaFileId) + "\r\n";
    s += "/OutputIntents [ " + ObjRef(FColorProfileId) + " ]\r\n";
    s += "/StructTreeRoot " + ObjRef(FStructId) + "\r\n";
  }
  s += "/ViewerPreferences <<\r\n";
  if (!FTitle.empty()) s += "/DisplayDocTitle true\r\n";
  if (FHideToolbar) s += "/HideToolbar true\r\n";
  if (FHideMenubar) s += "/HideMenubar true\r\n";
  if (FHideWindowUI) s += "/HideWindowUI true\r\n";
  if (FFitWindow) s += "/FitWindow true\r\n";
  if (FCenterWindow) s += "/CenterWindow true\r\n";
  if (!FPrintScaling) s += "/PrintScaling false\r\n";
  s += ">>\r\n>>\r\nendobj\r\n";
  WriteAnsi(*pdf, s);
}

void TfrxPDFExport::WriteXRefAndTrailer(int32_t Root, int32_t Info, int32_t Encrypt) {
  // The position is taken before the table is written, since startxref must point at the word
  // xref.
  FStartXRef = pdf->Position();
  // Object 0, the head of the free list, has no entry in FXRef but counts in the size: twelve
  // objects give "0 13" and /Size 13.
  const std::string size = std::to_string(FXRef.size() + 1);
  std::string s = "xref\r\n0 " + size + "\r\n0000000000 65535 f\r\n";
  // Each entry must be exactly 20 bytes long, since readers find one by multiplying: ten digits of
  // offset and ten more bytes with the line end.
  for (const std::string& x : FXRef) s += x + " 00000 n\r\n";
  s += "trailer\r\n<<\r\n/Size " + size + "\r\n/Root " + ObjRef(Root) + "\r\n/Info " + ObjRef(Info) + "\r\n";
  // The first half identifies the document and the second its current state, so they are equal in
  // a newly written file.
  s += "/ID [<" + FFileID + "><" + FFileID + ">]\r\n";
  if (FProtection) s += "/Encrypt " + ObjRef(Encrypt) + "\r\n";
  s += ">>\r\nstartxref\r\n" + std::to_string(FStartXRef) + "\r\n%%EOF\r\n";
  WriteAnsi(*pdf, s);
}

}  // namespace vemora
