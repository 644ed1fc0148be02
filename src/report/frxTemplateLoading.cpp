// Template loading, saving and inheritance of TfrxReport: the compressor and crypter hooks, the
// options a load keeps, the hidden password and its prompt, the error report, parent templates
// and the merge that makes a report inherit from a template file.

#include <algorithm>
#include <filesystem>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/XMLReader.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

namespace fs = std::filesystem;

namespace {

// Backslashes become slashes first, so a name written with backslashes splits into folders even
// where only the slash separates them.
fs::path ToPath(const UnicodeString& name) { return fs::path(UnicodeToUtf8(frxReplaceChar(name, u'\\', u'/'))); }

UnicodeString FromPath(const fs::path& p) { return Utf8ToUnicode(p.generic_string()); }

bool IsExistingFile(const UnicodeString& name) {
  // With the error code a failed look-up counts as no file instead of throwing; a folder gives
  // false too.
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(ToPath(name), ec);
}

// A name with a drive, a network name or a name from the root.
bool IsAbsoluteName(const UnicodeString& name) {
  // Three forms count: "C:..." by its second character, a double backslash, and a leading slash. A
  // single leading backslash does not, so SetParentReport still tries such a name against folders.
  if (name.size() >= 2 && name[1] == u':') return true;
  if (name.size() >= 2 && name[0] == u'\\' && name[1] == u'\\') return true;
  return !name.empty() && name[0] == u'/';
}

UnicodeString FolderOf(const UnicodeString& fileName) {
  if (fileName.empty()) return UnicodeString();
  // A bare "a.fr3" has an empty folder, and JoinPath then returns the other name unchanged.
  return FromPath(ToPath(fileName).parent_path());
}

UnicodeString JoinPath(const UnicodeString& folder, const UnicodeString& name) {
  if (folder.empty()) return name;
  // A name that is rooted once its backslashes are turned replaces the folder instead of being
  // added to it.
  return FromPath(ToPath(folder) / ToPath(name));
}

// The key under which a parent template takes part in the chain of templates being loaded.
UnicodeString ChainKey(const UnicodeString& fileName) {
  if (fileName.empty()) return UnicodeString();
  std::error_code ec;
  // Dots and links are resolved, so "/r/./b.fr3" and "/r/b.fr3" give one key and a loop is found
  // however the names are spelled. The file need not exist.
  fs::path p = fs::weakly_canonical(fs::absolute(ToPath(fileName), ec), ec);
  return FromPath(p);
}

// The parent templates being loaded on this thread, outermost first.
std::vector<UnicodeString>& ParentChain() {
  // Holds ChainKey values. Being per thread, loads running in parallel do not take each other's
  // templates for a loop.
  thread_local std::vector<UnicodeString> chain;
  return chain;
}

// A resource text, or the given text when the tables have no entry.
UnicodeString TextOr(const UnicodeString& key, const UnicodeString& fallback) {
  UnicodeString s = frxResources().Get(key);
  return s == key ? fallback : s;
}

}  // namespace

// ---- loading ---------------------------------------------------------------------------------

void TfrxReport::LoadFromStream(TStream& Stream) {
  // The bytes are decompressed first and decrypted second, the reverse of SaveToStream, and only
  // then read as a template. A failure in either hook reports its error and returns before the
  // settings are touched.
  FErrors->Clear();
  TStream* source = &Stream;

  std::unique_ptr<TfrxCustomCompressor> compressor;
  if (frxCompressorClass()) {
    try {
      compressor.reset(frxCompressorClass()());
      compressor->SetReport(this);
      compressor->SetIsRI3File(true);
      compressor->CreateStream();
      // The hook is tried whenever a compressor class is installed, whatever FCompressed says;
      // false leaves source on the stream as it came.
      if (compressor->Decompress(*source)) source = compressor->Stream();
    } catch (const Exception&) {
      compressor.reset();
      FErrors->Add(frxResources().Get(u"clDecompressError"));
      ReportErrors();
      return;
    }
  }

  // FHiddenPassword is the key tried below.
  FReportOptions->FPassword = FReportOptions->FHiddenPassword;

  std::unique_ptr<TfrxCustomCrypter> crypter;
  bool decrypted = false;
  if (frxCrypterClass()) {
    try {
      crypter.reset(frxCrypterClass()());
      crypter->CreateStream();
      decrypted = crypter->Decrypt(*source, UnicodeToAnsi(FReportOptions->FPassword));
      // From here source belongs to the crypter, which in turn may have read from the compressor,
      // so both are kept until the template has been read.
      if (decrypted) source = crypter->Stream();
    } catch (const Exception&) {
      crypter.reset();
      FErrors->Add(frxResources().Get(u"clDecryptError"));
      ReportErrors();
      return;
    }
  }

  // Reading a template can overwrite these settings, which belong to the running program rather
  // than to the file. They are copied now and put back after the read.
  TfrxEngineOptions savedEngine;
  savedEngine.Assign(FEngineOptions.get());
  TfrxPreviewOptions savedPreview;
  savedPreview.Assign(FPreviewOptions.get());
  const UnicodeString savedIniFile = FIniFile;
  TfrxCustomPreview* savedPreviewRef = FPreview;
  const bool savedOldStyle = FOldStyleProgress, savedShowProgress = FShowProgress, savedStoreInDFM = FStoreInDFM;

  FLoadStream = source;
  const int32_t designInfo = DesignInfo();
  try {
    // A hook that returns true has done the whole load itself; otherwise the normal component
    // reader runs.
    const bool hooked = frxVA2Events().OnLoad && frxVA2Events().OnLoad(this, *source);
    if (!hooked) TfrxComponent::LoadFromStream(*source);
  } catch (const TfrxInvalidXMLException& e) {
    // Decrypting with a wrong key can still yield bytes, so unreadable XML after a decryption is
    // reported as a wrong password.
    FErrors->Add(decrypted ? UnicodeString(u"Invalid password") : e.Message());
  } catch (const Exception& e) {
    FErrors->Add(e.Message());
  }
  // Both handlers only note the message, so the steps from here on, including the restoring of the
  // settings, also run after a failed read.
  SetDesignInfo(designInfo);
  FLoadStream = nullptr;
  compressor.reset();
  crypter.reset();

  CheckDataPage();

  {
    // These three values are the template's to decide: they are read before Assign puts the former
    // options back, then written over them. If the file turns DoublePass on, it stays on, while
    // the other engine options return to what they were.
    const bool convertNulls = FEngineOptions->ConvertNulls();
    const bool ignoreDevByZero = FEngineOptions->IgnoreDevByZero();
    const bool doublePass = FEngineOptions->DoublePass();
    FEngineOptions->Assign(&savedEngine);
    FEngineOptions->SetConvertNulls(convertNulls);
    FEngineOptions->SetIgnoreDevByZero(ignoreDevByZero);
    FEngineOptions->SetDoublePass(doublePass);

    TfrxPreviewOptions& po = *FPreviewOptions;
    // The same exchange for the preview: outline, thumbnail and page cache settings come from the
    // template, the rest from before the load.
    const bool outlineVisible = po.FOutlineVisible, outlineExpand = po.FOutlineExpand,
               thumbnailVisible = po.FThumbnailVisible;
    const int32_t outlineWidth = po.FOutlineWidth, pagesInCache = po.FPagesInCache;
    po.Assign(&savedPreview);
    po.FOutlineVisible = outlineVisible;
    po.FOutlineWidth = outlineWidth;
    po.FOutlineExpand = outlineExpand;
    po.FPagesInCache = pagesInCache;
    po.FThumbnailVisible = thumbnailVisible;
  }
  FIniFile = savedIniFile;
  FPreview = savedPreviewRef;
  FOldStyleProgress = savedOldStyle;
  FShowProgress = savedShowProgress;
  FStoreInDFM = savedStoreInDFM;

  // Undoes the frxHidePassword of SaveToStream. That method hides the password only when no
  // crypter is used, so a decrypted template already holds it in plain form.
  if (!decrypted) FReportOptions->FPassword = frxRevealPassword(FReportOptions->FPassword);

  // With FInfo set the report is emptied and neither the password check nor the error report runs.
  if (FReportOptions->FInfo) {
    Clear();
    return;
  }
  // The order matters: CheckPassword comes last, so it is not reached for a snapshot being copied,
  // a thread-safe engine or a template that was just decrypted. A failed check empties the report.
  if (FReloading || FEngineOptions->EnableThreadSafe() || decrypted || CheckPassword())
    ReportErrors();
  else
    Clear();
}

bool TfrxReport::LoadFromFile(const UnicodeString& FileName, bool ExceptionIfNotFound) {
  // The report is emptied even when the file turns out to be missing, so a false result means an
  // empty report, not the former one.
  Clear();
  FFileName.clear();
  const bool exists = IsExistingFile(FileName);
  // With ExceptionIfNotFound a missing file is opened all the same, which leaves the error to
  // TFileStream.
  if (exists || ExceptionIfNotFound) {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    // Set before reading, because SetParentReport resolves a relative parent name against the
    // folder of FFileName.
    FFileName = FileName;
    LoadFromStream(f);
  }
  return exists;
}

// ---- saving ----------------------------------------------------------------------------------

void TfrxReport::SaveToStream(TStream& Stream, bool SaveChildren, bool SaveDefaultValues, bool Streaming) {
  std::unique_ptr<TfrxCustomCompressor> compressor;
  std::unique_ptr<TfrxCustomCrypter> crypter;
  TStream* target = &Stream;
  TfrxReportOptions& ro = *FReportOptions;
  // Chooses where the template is written: the crypter's stream if there is one, else the
  // compressor's, else Stream itself. The finish step below moves the bytes on from there.
  if (ro.FCompressed && frxCompressorClass()) {
    compressor.reset(frxCompressorClass()());
    compressor->SetReport(this);
    compressor->SetIsRI3File(true);
    compressor->CreateStream();
    target = compressor->Stream();
  }
  if (!ro.FPassword.empty() && frxCrypterClass()) {
    crypter.reset(frxCrypterClass()());
    crypter->CreateStream();
    target = crypter->Stream();
  }
  ro.FPrevPassword = ro.FPassword;
  const UnicodeString plain = ro.FPassword;
  // Without a crypter the password would be readable in the saved text, so it is hidden for the
  // time of writing. With one, the whole text is encrypted and the plain password is written.
  if (!crypter) ro.FPassword = frxHidePassword(plain);
  TfrxCustomPreview* preview = FPreview;
  // The preview is detached while writing, so that no reference to it gets into the template.
  FPreview = nullptr;

  // Puts the report's own fields back first, so they are right even if a hook then throws. Next
  // the crypter writes into the compressor's stream, or into Stream when there is none, and the
  // compressor writes to Stream last; swapping the two would lose the encrypted bytes.
  auto finish = [&] {
    FPreview = preview;
    ro.FPassword = plain;
    if (crypter) {
      crypter->Crypt(compressor ? *compressor->Stream() : Stream, UnicodeToUtf8(plain));
      crypter.reset();
    }
    if (compressor) {
      compressor->Compress(Stream);
      compressor.reset();
    }
  };
  try {
    TfrxComponent::SaveToStream(*target, SaveChildren, SaveDefaultValues, Streaming);
  } catch (...) {
    // A second error while finishing is dropped, so the caller gets the one that broke the save.
    try {
      finish();
    } catch (...) {
    }
    throw;
  }
  finish();
}

void TfrxReport::SaveToFile(const UnicodeString& FileName) {
  // A full parent name is made relative to the folder saved into, so both files can be moved
  // together. Parent "/r/base/p.fr3" saved with "/r/out/a.fr3" becomes "../base/p.fr3". Names
  // starting with a backslash are kept, as is one for which no relative path exists. The change
  // stays in the report after the save.
  if (IsAbsoluteName(FParentReport) && !(FParentReport.size() >= 2 && FParentReport[0] == u'\\')) {
    fs::path rel = ToPath(FParentReport).lexically_relative(ToPath(FolderOf(FileName)));
    if (!rel.empty()) FParentReport = FromPath(rel);
  }
  TFileStream f(FileName, fmCreate);
  SaveToStream(f, true, false);
}

// ---- parent templates ------------------------------------------------------------------------

void TfrxReport::SetParentReport(const UnicodeString& Value) {
  // Loads the parent template into this very report, replacing its contents, and keeps a copy of
  // that state in FParentReportObject. A caller that wants its own objects back must save them
  // first, as InheritFromTemplate does.
  UnicodeString resolved;
  UnicodeString chainKey;
  // With an OnLoadTemplate handler the name is the handler's to interpret, so it is neither
  // resolved nor checked for loops here.
  if (!Value.empty() && !OnLoadTemplate) {
    resolved = Value;
    if (Value.size() >= 2 && !IsAbsoluteName(Value)) {
      // The folder of the report's own file is tried first, the application folder second. The
      // second result is taken without a test, so a parent found in neither place leads to a
      // missing file in LoadFromFile.
      resolved = JoinPath(FolderOf(FFileName), Value);
      if (!IsExistingFile(resolved)) resolved = JoinPath(GetApplicationFolder(), Value);
    }
    // A template that is, directly or through other parents, its own parent would be loaded
    // without end: it is refused with an error instead.
    chainKey = ChainKey(resolved);
    // The check comes before any field is changed, so a refused parent leaves the report as it
    // was.
    const std::vector<UnicodeString>& chain = ParentChain();
    if (std::find(chain.begin(), chain.end(), chainKey) != chain.end() ||
        (!FFileName.empty() && ChainKey(FFileName) == chainKey))
      throw Exception(TextOr(u"clCirParentRef", u"Шаблон является собственным родителем:") + u" " + Value);
  }

  FParentReport = Value;
  if (FParentReportObject) {
    FParentReportObject.reset();
    FScript->SetParent(FSaveParentScript);
  }
  // Without a parent nothing is inherited, so the ancestor flags are cleared and the present
  // contents stay.
  if (Value.empty()) {
    SetAncestorFlags(false);
    return;
  }

  // Loading the parent goes through LoadFromFile, which sets FFileName to the parent's name; the
  // report's own name is put back afterwards.
  const UnicodeString savedFileName = FFileName;
  TfrxXMLSerializer* savedSerializer = FXMLSerializer;
  std::vector<UnicodeString>& chain = ParentChain();
  const size_t chainSize = chain.size();
  if (!chainKey.empty()) {
    // Both the report's file and the parent go on the chain. If a.fr3 names b.fr3 and b.fr3 names
    // a.fr3, the nested call finds a.fr3 there and throws instead of loading on.
    if (!savedFileName.empty()) chain.push_back(ChainKey(savedFileName));
    chain.push_back(chainKey);
  }
  // Cuts the chain back in its destructor, so a load that throws does not leave entries behind
  // that would refuse later templates on this thread.
  struct ChainRestore {
    std::vector<UnicodeString>& chain;
    size_t size;
    ~ChainRestore() { chain.resize(size); }
  } chainRestore{chain, chainSize};

  if (OnLoadTemplate)
    OnLoadTemplate(this, Value);
  else
    LoadFromFile(resolved, false);

  // The snapshot is taken now, while the report holds nothing but the parent's contents.
  auto copy = std::make_unique<TfrxReport>(nullptr);
  // The snapshot gets the parent's file name, which FFileName still holds here.
  copy->FFileName = FFileName;
  copy->OnLoadTemplate = OnLoadTemplate;
  // The copy is the report's own snapshot: no second password prompt.
  copy->FReloading = true;
  copy->FEngineOptions->SetNewSilentMode(simSilent);
  copy->AssignAll(this);
  copy->FReloading = false;
  copy->FEngineOptions->SetNewSilentMode(FEngineOptions->NewSilentMode());
  // Messages noted while copying say nothing about the parent, so they are dropped.
  copy->FErrors->Clear();
  // The load may itself have set a parent object, when the template has a parent of its own. The
  // new snapshot takes its place.
  if (FParentReportObject) {
    FScript->SetParent(FSaveParentScript);
    FParentReportObject.reset();
  }
  FParentReportObject = std::move(copy);
  FFileName = savedFileName;

  for (TfrxComponent* c : FParentReportObject->Objects())
    if (auto* page = dynamic_cast<TfrxReportPage*>(c)) page->SetPaperSize(256);
  // Whatever variables and styles exist at this point came from the parent, so all are marked
  // inherited.
  for (int i = 0; i < FVariables->Count(); ++i) FVariables->GetItems(i)->SetIsInherited(true);
  for (int i = 0; i < FStyles->Count(); ++i) FStyles->GetItem(i)->SetIsInherited(true);
  SetAncestorFlags(true);

  // Written again because the load may have replaced it with the template's own parent name.
  FParentReport = Value;
  FXMLSerializer = savedSerializer;
}

// ---- inheritance -----------------------------------------------------------------------------

namespace {

// Copies a component tree from R, the saved report, into Report, which by now holds the template.
// Pages of the same name are merged; other name clashes are skipped or renamed by DeleteMode.
// References to other objects gather in Fixups, to be set once all objects exist.
struct TInheritMerge {
  TfrxReport* Report;
  TfrxReport* R;
  bool DeleteMode;
  std::vector<TfrxFixupItem> Fixups;

  // First carries the properties of S to T as XML text, then does the same for each child,
  // creating the ones that are missing.
  void Merge(TfrxComponent* S, TfrxComponent* T) {
    {
      TfrxXMLSerializer ser(nullptr);
      ser.SetOwner(Report);
      ser.SetHandleNestedProperties(T->AsReport() != nullptr);
      // Below the report level default values are written too, so that a default in S also
      // replaces a different value already present in T.
      ser.SetSerializeDefaultValues(T->AsReport() == nullptr);
      UnicodeString text = ser.ObjToXML(S);
      ser.XMLToObj(text, T);
      ser.CopyFixupList(Fixups);
    }
    std::vector<TfrxComponent*> children = S->Objects();
    for (TfrxComponent* C : children) {
      TfrxComponent* existing = C->Name().empty() ? nullptr : Report->FindObject(C->Name());
      TfrxComponent* target = nullptr;
      UnicodeString oldName = C->Name();
      bool cleared = false;
      // Two non-page objects with one name cannot both keep it. DeleteMode drops the saved
      // report's object along with its children; otherwise its name is emptied and a new one is
      // made below.
      if (existing && !existing->AsPage()) {
        if (DeleteMode) continue;
        C->SetName(UnicodeString());
        cleared = true;
      } else if (existing) {
        target = existing;
      }
      if (!target) {
        auto* obj = static_cast<TfrxComponent*>(C->ClassInfo().Create(T));
        if (!C->Name().empty()) {
          obj->SetName(C->Name());
        } else {
          obj->CreateUniqueName();
          // The new name is unique in Report but may be in use in R; that other object gives way,
          // so it does not clash when its own turn comes.
          if (TfrxComponent* other = R->FindObject(obj->Name()); other && other != C) other->CreateUniqueName();
          C->SetName(obj->Name());
          // References gathered so far that mean the old name must follow the object to its new
          // one, or they would end up at the template's object of that name.
          for (TfrxFixupItem& f : Fixups)
            if (!oldName.empty() && AnsiCompareText(f.Value, oldName) == 0) f.Value = obj->Name();
        }
        if (auto* ds = dynamic_cast<TfrxDataSet*>(obj)) {
          ds->SetUserName(ds->Name());
          Report->DataSets()->Add(ds);
        }
        if (auto* sub = dynamic_cast<TfrxSubreport*>(C); sub && sub->Page()) {
          // A subreport's page is made anew in Report under a unique name and filled by its own
          // Merge, so it is not mixed with a template page of the same name.
          auto* newPage = new TfrxReportPage(Report);
          newPage->Assign(sub->Page());
          newPage->CreateUniqueName();
          Merge(sub->Page(), newPage);
          static_cast<TfrxSubreport*>(obj)->SetPage(newPage);
          delete sub->Page();
        }
        target = obj;
      }
      (void)cleared;
      Merge(C, target);
    }
  }
};

}  // namespace

bool TfrxReport::InheritFromTemplate(const UnicodeString& templName, TfrxInheriteMode InheriteMode) {
  // Only names starting with a dot or backslash are made absolute; others are compared as given
  // here and again by ChainKey.
  auto expand = [](const UnicodeString& n) {
    if (n.size() >= 2 && (n[0] == u'.' || n[0] == u'\\')) {
      std::error_code ec;
      return FromPath(fs::absolute(ToPath(n), ec).lexically_normal());
    }
    return n;
  };
  const UnicodeString ownName = expand(FFileName);
  const UnicodeString templFull = expand(templName);
  // A report cannot inherit from itself. This is tested before anything changes.
  if (ownName == templFull || (!ownName.empty() && ChainKey(ownName) == ChainKey(templFull))) return false;

  // SetParentReport below replaces the contents of this report, so the copy is the one place its
  // own objects survive. FReloading keeps the password check out of the copying.
  auto R = std::make_unique<TfrxReport>(nullptr);
  R->FFileName = FFileName;
  R->FReloading = true;
  R->AssignAll(this);
  R->FReloading = false;

  UnicodeString parentName = templName;
  if (!FFileName.empty() && IsAbsoluteName(templFull)) {
    fs::path rel = ToPath(templFull).lexically_relative(ToPath(FolderOf(FFileName)));
    if (!rel.empty()) parentName = FromPath(rel);
  }
  // From here this report holds the template and R what the report held before.
  SetParentReport(parentName);

  bool conflict = false;
  // Pages are left out, since Merge joins pages of the same name.
  for (TfrxComponent* c : R->AllObjects())
    if (!c->AsPage() && !c->Name().empty() && FindObject(c->Name())) {
      conflict = true;
      break;
    }
  bool deleteMode = InheriteMode == imDelete;
  if (conflict && InheriteMode == imDefault) {
    bool choice = false;
    // No prompt installed counts as a refusal. The report then gets its former contents back from
    // R and the call returns false.
    const bool ok = frxInheritConflictPrompt() && frxInheritConflictPrompt()(choice);
    if (!ok) {
      FReloading = true;
      AssignAll(R.get());
      FReloading = false;
      return false;
    }
    deleteMode = choice;
  }

  // Kept before the merge, which can write the report's own script over the template's.
  TStringList templateScript;
  templateScript.Assign(FScriptText);

  TInheritMerge merge{this, R.get(), deleteMode, {}};
  merge.Merge(R.get(), this);

  // Datasets the report listed before are listed again if the list lacks them and an object of
  // that name can be found.
  for (int i = 0; i < R->DataSets()->Count(); ++i) {
    TfrxDataSetItem* item = R->DataSets()->GetItem(i);
    const UnicodeString name = item->DataSetName();
    if (FDataSets->Find(name)) continue;
    if (auto* ds = dynamic_cast<TfrxDataSet*>(FindObject(name))) FDataSets->Add(ds);
  }

  // Runs backwards, so that deleting a variable does not shift those still to be visited. A clash
  // on "Total" either drops the report's variable or turns it into "Total_renamed"; the ones left
  // in R are then added.
  for (int i = R->Variables()->Count() - 1; i >= 0; --i) {
    TfrxVariable* v = R->Variables()->GetItems(i);
    if (FVariables->IndexOf(v->Name()) < 0) continue;
    if (deleteMode)
      delete v;
    else
      v->SetName(v->Name() + u"_renamed");
  }
  for (int i = 0; i < R->Variables()->Count(); ++i) FVariables->Add()->Assign(R->Variables()->GetItems(i));

  for (int i = R->Styles()->Count() - 1; i >= 0; --i) {
    TfrxStyleItem* s = R->Styles()->GetItem(i);
    if (!FStyles->Find(s->Name())) continue;
    if (deleteMode) {
      delete s;
    } else {
      try {
        s->SetName(s->Name() + u"_renamed");
      } catch (const Exception&) {
      }
    }
  }
  for (int i = 0; i < R->Styles()->Count(); ++i) FStyles->Add()->Assign(R->Styles()->GetItem(i));

  // The template's script is kept as reference text: it is appended after the report's own script,
  // between comment marks chosen by script language.
  UnicodeString open, close;
  if (FScriptLanguage == u"C++Script" || FScriptLanguage == u"JScript") {
    open = u"/*";
    close = u"*/";
  } else if (FScriptLanguage == u"BasicScript") {
    open = u"/\\";
    close = u"/\\";
  } else if (FScriptLanguage == u"PascalScript") {
    open = u"{";
    close = u"}";
  }
  FScriptText.Add(open);
  FScriptText.Add(u"**********Script from parent report**********");
  FScriptText.AddStrings(templateScript);
  FScriptText.Add(close);

  for (int i = 0; i < FDataSets->Count(); ++i) {
    TfrxDataSetItem* item = FDataSets->GetItem(i);
    // Writing the name back is not idle: it runs the setter again now that the merged datasets are
    // in place.
    item->SetDataSetName(item->DataSetName());
  }

  // Done last, because a reference may point to an object created later in the merge than the one
  // holding it. A plain name is tried first, then a path; if neither is found the property is left
  // alone.
  for (const TfrxFixupItem& f : merge.Fixups) {
    TComponent* c = FindObject(f.Value);
    if (!c) c = frxFindComponentByPath(this, f.Value);
    if (c && f.PropInfo->SetObj) f.PropInfo->SetObj(f.Obj, c);
  }
  return true;
}

}  // namespace vemora
