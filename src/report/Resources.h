#pragma once
// The process-wide string table: every text the report machinery shows is looked up by key
// (a short name such as "clErrors" or a decimal number such as "1"). A key that no table holds
// yields the key itself.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/graphics/ImageList.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"
#include "report/WideStrings.h"

namespace vemora {

class TSpeedButton;

class TfrxResources {
 public:
  // The seventeen compile messages of the script engine, in this order of keys: SLangNotFound,
  // SInvalidLanguage, SIdRedeclared, SUnknownType, SIncompatibleTypes, SIdUndeclared,
  // SClassRequired, SIndexRequired, SStringError, SClassError, SArrayRequired, SVarRequired,
  // SNotEnoughParams, STooManyParams, SLeftCantAssigned, SForError, SEventError.
  using TfrxScriptMessages = std::array<UnicodeString, 17>;
  using TfrxScriptMessagesHandler = std::function<void(const TfrxScriptMessages&)>;

  TfrxResources();
  TfrxResources(const TfrxResources&) = delete;
  TfrxResources& operator=(const TfrxResources&) = delete;

  // The text for the key (keys ignore letter case), else the key; a leading "!" is dropped.
  UnicodeString Get(const UnicodeString& StrName) const;
  // Adds a key or replaces its text in place.
  void AddW(const UnicodeString& Ref, const UnicodeString& Str);
  void Add(const UnicodeString& Ref, const UnicodeString& Str);
  // One entry per "key=text" line; lines with an empty key or text are skipped.
  void AddStrings(const UnicodeString& Str);
  // A string-table document in UTF-8.
  void AddXML(std::string_view Str);
  void Clear();
  // Does nothing when the file does not exist.
  void LoadFromFile(const UnicodeString& FileName);
  // Reads a string-table document (root "Resources" with a numeric "CodePage", "StrRes"
  // children with "Name" and "Text"), then refreshes the script messages.
  void LoadFromStream(TStream& Stream);
  // Hands the script messages to the installed handler.
  void UpdateFSResources();
  // The script messages as the current tables give them.
  TfrxScriptMessages FSMessages() const;
  // The script engine's side installs where the messages go; it is called at once.
  void SetOnUpdateFSResources(TfrxScriptMessagesHandler handler);

  // Opens the help file at the topic of the sender's class (an empty name: the default page).
  void Help(const UnicodeString& senderClassName = {}) const;

  // The pictures of tool-bar buttons, report objects and wizards. Each list but the disabled one
  // is filled on first use, while it is empty, from the picture strip of its name (see
  // frxRegisterImageStrip): "DesgnButtons" for the main buttons (with greyed copies going to the
  // disabled list), "PreviewButtons", "ObjectButtons", "WizardButtons". A strip nobody
  // registered raises "Resource <name> not found": this program carries the preview tools'
  // pictures only.
  TImageList& MainButtonImages();
  TImageList& DisabledButtonImages() { return FDisabledButtonImages; }
  TImageList& PreviewButtonImages();
  TImageList& ObjectImages();
  TImageList& WizardImages();
  // Cut Images into tiles of the list's size (each masked by its lower-left pixel), after
  // emptying the list first when Clear; the button tiles also go greyed to the disabled list.
  void SetButtonImages(TBitmap& Images, bool Clear = false);
  void SetPreviewButtonImages(TBitmap& Images, bool Clear = false);
  void SetObjectImages(TBitmap& Images, bool Clear = false);
  void SetWizardImages(TBitmap& Images, bool Clear = false);
  // Gives the button a two-image glyph of main button image Index and its disabled copy, on
  // olive where the images are transparent. An index the lists do not hold leaves its half
  // olive, as the image lists draw nothing for it.
  void SetGlyph(TSpeedButton& Button, int32_t Index);

  const TStringList& Languages() const { return FLanguages; }
  const UnicodeString& HelpFile() const { return FHelpFile; }
  void SetHelpFile(const UnicodeString& value) { FHelpFile = value; }
  // The CodePage attribute of the last table loaded.
  uint32_t CP() const { return FCP; }

 private:
  void BuildLanguageList();

  TImageList FDisabledButtonImages{16, 16};
  TImageList FMainButtonImages{16, 16};
  TStringList FNames;
  TImageList FObjectImages{16, 16};
  TImageList FPreviewButtonImages{16, 16};
  TImageList FWizardImages{32, 32};
  TfrxWideStrings FValues;
  TStringList FLanguages;
  UnicodeString FHelpFile;
  uint32_t FCP = 0;
  TfrxScriptMessagesHandler FOnUpdateFSResources;
};

// The single instance, created on first call with the built-in Russian table in it.
TfrxResources& frxResourcesInstance();
inline TfrxResources& frxResources() { return frxResourcesInstance(); }
// Get of the id written in decimal.
UnicodeString frxResTextById(int id);
inline UnicodeString frxGet(int id) { return frxResTextById(id); }
// Makes the picture strip of that name known to the image lists of the string resources; the
// module that draws the pictures registers it. A later registration replaces an earlier one.
void frxRegisterImageStrip(const UnicodeString& Name, std::function<std::unique_ptr<TBitmap>()> Make);
// Shows a help topic; there is no help viewer, so nothing happens.
void frxShowHelpTopic(void* handle, const UnicodeString& path);

// The built-in Russian string table (a UTF-8 string-table document).
std::string_view frxBuiltInResourcesRu();

}  // namespace vemora
