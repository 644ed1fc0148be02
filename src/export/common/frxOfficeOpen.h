#pragma once
// Services shared by the office-document exports (XLSX, DOCX, ODS): colour values as the
// documents write them, XML escaping, the folder skeleton of a package, writers of part files
// and a de-duplicating string list whose indexes serve as stable ids (fonts, fills, borders,
// cell formats, shared strings).
//
//   TfrxFileWriter w(folder + u"/xl/styles.xml");
//   w.Write(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true);
//   TfrxStrList fonts;  int id = fonts.Add(u"<font>...</font>");   // same text, same id
//   w.Write(u"fonts", fonts);                                        // <fonts count="n">...</fonts>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/common/Picture.h"
#include "export/common/PictureBitmap.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"
#include "report/Utils.h"

namespace vemora {

class TBitmapCanvas;
class TGraphic;

// A file-system operation of an export that failed (a folder that cannot be created); the
// message names the path and the system's reason.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// One worksheet of the XLSX export.
struct TfrxMap {
  int32_t FirstRow = 0;
  int32_t LastRow = 0;
  TfrxRect Margins;  // millimetres
  int32_t PaperSize = 0;
  int32_t PageOrientation = 0;  // 0 portrait, 1 landscape
  int32_t Index = 0;            // from 1
};

// 0x00RRGGBB of a platform colour (0x00BBGGRR; negative: a system colour).
int32_t frxColorToRGB(int32_t Color);
// Sum of the four bytes of the XOR of the two values (0 .. 1020); equal colours give 0.
int32_t frxColorDistance(int32_t Color1, int32_t Color2);
// "&", '"', "<" and ">" as entities; the apostrophe stays.
UnicodeString frxEscapeXML(const UnicodeString& S);
// Creates Folder + "/" + Name for each name in order; a folder that cannot be created (or
// already exists) raises EInOutError naming it.
void frxCreateFolders(const UnicodeString& Folder, std::initializer_list<UnicodeString> Names);
void frxCreateFolders(const UnicodeString& Folder, const std::vector<UnicodeString>& Names);
// Appends the UTF-8 bytes of the text to Out; an unpaired surrogate becomes U+FFFD.
void frxAppendUtf8(std::string& Out, std::u16string_view S);
// The same with "&", '"', "<" and ">" as entities (frxEscapeXML and frxAppendUtf8 in one pass).
void frxAppendEscapedUtf8(std::string& Out, std::u16string_view S);
// The text's UTF-8 bytes, or its bytes in the ANSI code page; nothing for an empty text.
void frxWriteString(TStream& Stream, const UnicodeString& S, bool UTF8);
// <Name count="n">, each line followed by CR LF (UTF-8), </Name>.
void frxWriteSection(TStream& Stream, const UnicodeString& Name, const TStrings& List);

// The RGBA pixels of the canvas's top-left w x h; with KeyTransparent, pixels of the
// transparent key colour stay unpainted (alpha 0).
TPlainBitmap frxCanvasPixels(TBitmapCanvas& Canvas, int Width, int Height, bool KeyTransparent);
// The RGBA pixels of a metafile or bitmap drawn at its own size; what it does not paint stays
// transparent. The exports store pictures from these.
TPlainBitmap frxRenderGraphic(const TGraphic& Graphic);
// The media type of a picture type ("image/png"; "application/octet-stream" for none known).
const char16_t* frxMimeOfPictureType(TfrxPictureType Type);

// The error-list message of a single sheet that went on over further sheets: Key names the
// resource text, which takes the rows a sheet holds and the count of sheets.
UnicodeString frxSheetRowsContinued(const UnicodeString& Key, int32_t Rows, int32_t Sheets);

// A file written through a buffer: part files are written in many small pieces. Reading or
// moving the position writes the buffer out first; the destructor writes what is left (Flush
// before it to learn about write errors).
class TfrxBufferedFileStream : public TStream {
 public:
  // Creates (or truncates) the file; EFOpenError when it cannot be created.
  explicit TfrxBufferedFileStream(const UnicodeString& FileName);
  ~TfrxBufferedFileStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void Flush();

 private:
  std::unique_ptr<TFileStream> FFile;
  std::string FBuffer;
};

// UTF-8 markup gathered in one reusable buffer and handed to the stream in large pieces: the
// part writers emit a great many short fragments per cell, and neither a temporary string nor
// a stream call per fragment. A fragment of known length (a markup literal) is copied inline,
// with one bounds check. Flush before the stream is closed or moved; the destructor flushes
// what is left without reporting errors.
class TfrxUtf8Writer {
 public:
  explicit TfrxUtf8Writer(TStream& Stream);
  ~TfrxUtf8Writer();
  TfrxUtf8Writer(const TfrxUtf8Writer&) = delete;
  TfrxUtf8Writer& operator=(const TfrxUtf8Writer&) = delete;

  // Bytes as they are (markup literals, already encoded text).
  TfrxUtf8Writer& Raw(std::string_view Bytes) {
    if (static_cast<ptrdiff_t>(Bytes.size()) >= FChunkEnd - FEnd) return RawLong(Bytes);
    std::memcpy(FEnd, Bytes.data(), Bytes.size());
    FEnd += Bytes.size();
    return *this;
  }
  // Decimal digits of the value.
  TfrxUtf8Writer& Int(int64_t Value);
  // The text in UTF-8.
  TfrxUtf8Writer& Text(std::u16string_view S);
  TfrxUtf8Writer& Text(std::initializer_list<std::u16string_view> Texts) {
    for (std::u16string_view t : Texts) Text(t);
    return *this;
  }
  // The text in UTF-8 with "&", '"', "<" and ">" as entities.
  TfrxUtf8Writer& Escaped(std::u16string_view S);
  void Flush();
  TStream& Stream() const { return FStream; }

 private:
  // What is gathered goes to the stream once it reaches kChunk bytes; the buffer has as much
  // room again, so that the fragment crossing that mark is still copied whole.
  static constexpr size_t kChunk = 1 << 16;
  static constexpr size_t kRoom = 2 * kChunk;
  TfrxUtf8Writer& RawLong(std::string_view Bytes);
  // The text in UTF-8, with entities when Escape.
  template <bool Escape>
  TfrxUtf8Writer& Encoded(std::u16string_view S);
  // Makes room for Count bytes at FEnd, writing out what is gathered when they do not fit;
  // false when they would not fit even into an empty buffer.
  bool Reserve(size_t Count);
  void Spill() {
    if (FEnd >= FChunkEnd) Flush();
  }

  TStream& FStream;
  std::unique_ptr<char[]> FBuffer;
  char* FEnd;       // end of what is gathered, below FChunkEnd between calls
  char* FChunkEnd;  // FBuffer + kChunk
};

class TfrxWriter {
 public:
  // Own: the writer frees the stream.
  TfrxWriter(TStream* Stream, bool Own);
  virtual ~TfrxWriter();
  TfrxWriter(const TfrxWriter&) = delete;
  TfrxWriter& operator=(const TfrxWriter&) = delete;

  void Write(const UnicodeString& S, bool UTF8 = false) { frxWriteString(*FStream, S, UTF8); }
  void Write(std::initializer_list<UnicodeString> Texts, bool UTF8 = false);
  void Write(const UnicodeString& Name, const TStrings& List) { frxWriteSection(*FStream, Name, List); }
  // Formatted with the platform's locale settings, written in the ANSI code page.
  void Write(const UnicodeString& Fmt, std::initializer_list<Variant> Args);
  TStream* Stream() const { return FStream; }

 protected:
  TStream* FStream;
  bool FOwn;
};

class TfrxFileWriter : public TfrxWriter {
 public:
  // Creates (or truncates) the file; EFOpenError when it cannot be created.
  explicit TfrxFileWriter(const UnicodeString& FileName);
};

// A string list that never holds a text twice: adding an existing text returns its index.
// Indexes never change once given out.
class TfrxStrList : public TStringList {
 public:
  int Add(const UnicodeString& S) override { return AddObject(S, nullptr); }
  int AddObject(const UnicodeString& S, void* Object) override;
  int IndexOf(const UnicodeString& S) const override;
  void Clear() override;

 private:
  std::unordered_map<UnicodeString, int> FIndex;
};

}  // namespace vemora
