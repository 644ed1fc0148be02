// The platform's base classes as scripts see them: objects, persistents, collections, pointer
// lists, string lists, streams, components and the script engine's XML tree, with the file-open
// modes and seek origins. Other modules name TPersistent, TComponent, TStrings and TStream as
// the ancestors of their classes, so this module comes before them.
//
// Streams opened by scripts open exactly the file the script names, through the platform's file
// stream (no shell in between): a template's script acts with the rights of the user who runs it.

#include <algorithm>
#include <string>

#include "platform/components/Collection.h"
#include "platform/components/Component.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "bindings/fs_bindings.h"
#include "bindings/fs_bindings_p.h"
#include "script/fs_xml.h"

namespace vemora {

namespace {

using V = Variant;

// ---- XML items: handles leave the registry before the items they name are freed

void ForgetXMLChildren(TfsXMLItem* Item) {
  // Works depth first: for an item that holds A, which in turn holds B, B leaves the registry
  // first and then A. The item passed in keeps its own handle, because callers differ: Clear goes
  // on using that item, while deleting a document unregisters the root as a separate step. Nothing
  // is freed here, so the tree must still be whole when this runs.
  for (int i = 0; i < Item->Count(); ++i) {
    TfsXMLItem* Child = Item->Items(i);
    ForgetXMLChildren(Child);
    TfsObjectRegistry::Instance().Unregister(Child);
  }
}

// The deleter the TfsXMLItem row hands over with the class. It gets an untyped pointer, so the
// cast is right only for a pointer that started as a TfsXMLItem*. The handles below the item are
// dropped while its children can still be walked; after the delete there would be no tree left to
// visit. The item's own handle is not touched here.
void DeleteXMLItem(void* P) {
  auto* Item = static_cast<TfsXMLItem*>(P);
  ForgetXMLChildren(Item);
  delete Item;
}

// The deleter of the TfsXMLDocument row. ForgetXMLChildren skips the item it is given, so the
// root, which a script may have fetched through the Root property, is unregistered on its own
// line. Both steps ask the document for its root and so have to come before the delete.
void DeleteXMLDocument(void* P) {
  auto* Doc = static_cast<TfsXMLDocument*>(P);
  ForgetXMLChildren(Doc->Root());
  TfsObjectRegistry::Instance().Unregister(Doc->Root());
  delete Doc;
}

// Shared by the members that hand out tree nodes, so that a node reaches the script under one
// class name. No deleter goes with it, unlike the objects this module registers itself: the node
// belongs to its tree, and the handle merely names it.
V XMLItemResult(TfsXMLItem* Item) { return fsNativeResult(Item, u"TfsXMLItem"); }


// Turns the numbers of soFromBeginning, soFromCurrent and soFromEnd into the platform's
// enumeration. The cases have to stay in step with the constants 0, 1 and 2 that the module adds.
// Any other number, such as 7 or -1, counts from the beginning and raises no error.
TSeekOrigin OriginOf(int Origin) {
  switch (Origin) {
    case 1: return TSeekOrigin::soCurrent;
    case 2: return TSeekOrigin::soEnd;
    default: return TSeekOrigin::soBeginning;
  }
}

// Takes the instance as the base class TStream and then narrows it with a checked cast. When the
// object is another kind of stream, such as a file stream, the script gets a conversion error and
// the memory stream member does not run. The reference is meant for the current call and should
// not be kept.
TMemoryStream& MemoryStreamOf(TfsCall& C) {
  auto* M = dynamic_cast<TMemoryStream*>(C.Self<TStream>());
  if (!M) throw EConvertError("Invalid class typecast: TMemoryStream expected");
  return *M;
}

// The same narrowing for string lists. Find, Sort, Duplicates and Sorted go through here because
// they need a TStringList, while the instance is known only as TStrings, a base that other kinds
// of list can share.
TStringList& StringListOf(TfsCall& C) {
  auto* L = dynamic_cast<TStringList*>(C.Self<TStrings>());
  if (!L) throw EConvertError("Invalid class typecast: TStringList expected");
  return *L;
}

// What TObject.Create makes: an object with nothing but its class.
struct TPlainObject {};

// A collection of plain items: the class alone does not say which items a collection holds.
void* MakeCollection() {
  // The cast to TPersistent* is made before the pointer loses its type. A void* has to be turned
  // back into the very type it came from, and the address of a base part need not equal that of
  // the whole object, so the cast should stay even though it looks redundant.
  return static_cast<TPersistent*>(new TCollection(TCollectionItem::StaticClassInfo()));
}

// Scripts hold objects as integer handles; this looks up the pointer behind the handle in one
// argument. The result is untyped and no class is checked, which suits callers that store or
// compare the pointer, as the list members do. Members that call into an argument use Obj or Ref
// with a type instead.
void* ObjectArg(TfsCall& C, int Index) { return TfsObjectRegistry::Instance().Get(fsToInt64(C.Arg(Index))); }
// The counterpart for property setters, where the handle arrives as the written value and not as
// an argument.
void* ObjectValue(const Variant& Value) { return TfsObjectRegistry::Instance().Get(fsToInt64(Value)); }

// The members of TStrings; the report's wide-string list shares most of them.
std::vector<TfsMember> StringsMembers() {
  // Builds a new table on each call, which StringsRowMembers takes whole and fsStringsMembers
  // picks from by name. There is no constructor in it, so a class that borrows these members does
  // not inherit a way to make a TStringList. In a setter the index is argument 0 and the assigned
  // value comes from Written(). A handler must return a Variant, so procedures and setters answer
  // with 0.
  return {
        fsMethod(u"function Add(const S: string): Integer", [](TfsCall& C) { return V(C.Self<TStrings>()->Add(C.Str(0))); }),
        fsMethod(u"function AddObject(const S: string; AObject: TObject): Integer",
                 [](TfsCall& C) { return V(C.Self<TStrings>()->AddObject(C.Str(0), ObjectArg(C, 1))); }),
        fsMethod(u"procedure Clear",
                 [](TfsCall& C) {
                   C.Self<TStrings>()->Clear();
                   return V(0);
                 }),
        fsMethod(u"procedure Delete(Index: Integer)",
                 [](TfsCall& C) {
                   C.Self<TStrings>()->Delete(C.Int(0));
                   return V(0);
                 }),
        fsMethod(u"function IndexOf(const S: string): Integer",
                 [](TfsCall& C) { return V(C.Self<TStrings>()->IndexOf(C.Str(0))); }),
        fsMethod(u"function IndexOfName(const Name: string): Integer",
                 [](TfsCall& C) { return V(C.Self<TStrings>()->IndexOfName(C.Str(0))); }),
        fsMethod(u"function IndexOfObject(AObject: TObject): Integer",
                 [](TfsCall& C) { return V(C.Self<TStrings>()->IndexOfObject(ObjectArg(C, 0))); }),
        fsMethod(u"procedure Insert(Index: Integer; const S: string)",
                 [](TfsCall& C) {
                   C.Self<TStrings>()->Insert(C.Int(0), C.Str(1));
                   return V(0);
                 }),
        fsMethod(u"procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
                 [](TfsCall& C) {
                   C.Self<TStrings>()->InsertObject(C.Int(0), C.Str(1), ObjectArg(C, 2));
                   return V(0);
                 }),
        fsMethod(u"procedure LoadFromFile(const FileName: string)",
                 [](TfsCall& C) {
                   C.Self<TStrings>()->LoadFromFile(C.Str(0));
                   return V(0);
                 }),
        fsMethod(u"procedure LoadFromStream(Stream: TStream)",
                 [](TfsCall& C) {
                   // The argument is taken as a reference to a TStream, so a script may pass a
                   // file stream, a memory stream or another descendant. The call works on the
                   // script's own stream object and does not close it.
                   C.Self<TStrings>()->LoadFromStream(C.Ref<TStream>(0));
                   return V(0);
                 }),
        fsMethod(u"procedure SaveToFile(const FileName: string)",
                 [](TfsCall& C) {
                   C.Self<TStrings>()->SaveToFile(C.Str(0));
                   return V(0);
                 }),
        fsMethod(u"procedure Move(CurIndex, NewIndex: Integer)",
                 [](TfsCall& C) {
                   C.Self<TStrings>()->Move(C.Int(0), C.Int(1));
                   return V(0);
                 }),
        fsMethod(u"procedure SaveToStream(Stream: TStream)",
                 [](TfsCall& C) {
                   C.Self<TStrings>()->SaveToStream(C.Ref<TStream>(0));
                   return V(0);
                 }),
        fsProp(
            u"CommaText", u"string", [](TfsCall& C) { return V(C.Self<TStrings>()->CommaText()); },
            [](TfsCall& C) {
              C.Self<TStrings>()->SetCommaText(fsToStr(C.Written()));
              return V(0);
            }),
        fsProp(u"Count", u"Integer", [](TfsCall& C) { return V(C.Self<TStrings>()->Count()); }, fsIgnoreWrite),
        fsIndexProp(u"Names", u"Integer", u"string", [](TfsCall& C) { return V(C.Self<TStrings>()->Names(C.Int(0))); }),
        fsIndexProp(
            u"Objects", u"Integer", u"TObject",
            [](TfsCall& C) { return V::FromObject(C.Self<TStrings>()->Objects(C.Int(0))); },
            [](TfsCall& C) {
              // What is stored is the pointer behind the handle, not the handle. The getter makes
              // the way back with FromObject. Nothing here passes ownership to the list, so the
              // object has to live at least as long as the entry is used.
              C.Self<TStrings>()->SetObjects(C.Int(0), ObjectValue(C.Written()));
              return V(0);
            }),
        fsIndexProp(
            u"Values", u"String", u"string", [](TfsCall& C) { return V(C.Self<TStrings>()->Values(C.Str(0))); },
            [](TfsCall& C) {
              C.Self<TStrings>()->SetValues(C.Str(0), fsToStr(C.Written()));
              return V(0);
            }),
        fsDefaultProp(
            u"Strings", u"Integer", u"string", [](TfsCall& C) { return V(C.Self<TStrings>()->Strings(C.Int(0))); },
            [](TfsCall& C) {
              C.Self<TStrings>()->SetStrings(C.Int(0), fsToStr(C.Written()));
              return V(0);
            }),
        fsProp(
            u"Text", u"string", [](TfsCall& C) { return V(C.Self<TStrings>()->Text()); },
            [](TfsCall& C) {
              C.Self<TStrings>()->SetText(fsToStr(C.Written()));
              return V(0);
            })};
}

std::vector<TfsMember> StringsRowMembers() {
  // The constructor goes in front and the shared members are copied behind it. It stands here and
  // not in StringsMembers because it belongs to the TStrings row alone.
  std::vector<TfsMember> Members = {fsCtor(u"constructor Create",
               [](TfsCall& C) -> V {
                 // the abstract class named itself: the list is a string list
                 if (!C.Instance) {
                   // The TStrings row has no maker, so creating that class arrives without an
                   // instance and the object is made here. It is registered as TStringList, with
                   // the deleter of that same type, so the registry later destroys what was really
                   // built. The script receives the new handle.
                   auto* L = new TStringList();
                   return V(TfsObjectRegistry::Instance().Register(L, u"TStringList", fsDeleteNative<TStringList>));
                 }
                 // A class with a maker of its own, such as TStringList, comes in with the object
                 // already built. Making another one here would leave two lists where the script
                 // asked for one.
                 return V::FromObject(C.Instance);
               })};
  for (const TfsMember& M : StringsMembers()) Members.push_back(M);
  return Members;
}

// The class name made the component without an owner. With one, the component is made again
// by its own constructor, which decides what the owner means: a report object belongs to the
// owner's report and becomes the owner's child. A platform object that is no component (a data
// source) belongs to the script, whatever owner it was given.
V ConstructComponent(TfsCall& C) {
  // A script may pass nil as the owner, which shows up as a null pointer and is dealt with below.
  TComponent* Owner = C.Obj<TComponent>(0);
  // The registry entry gives the object as a TPersistent, and the checked cast tells whether it is
  // a component at all. A null result covers both an entry without a persistent and a persistent
  // of another kind. In that case, or without an owner, the first object is already the answer and
  // its handle goes back unchanged.
  const TfsObjectInfo Made = TfsObjectRegistry::Instance().Info(fsHandle(C.Instance));
  auto* Component = dynamic_cast<TComponent*>(Made.Persistent);
  if (!Component || !Owner) return V::FromObject(C.Instance);
  // ClassInfo() is asked on the object itself, so the second object has the same actual class as
  // the first, not merely TComponent. From here until the end of the function two objects can
  // exist side by side.
  TPersistent* Owned = Component->ClassInfo().Create(Owner);
  // A class that yields nothing for an owner keeps its first object, which is then attached to the
  // owner by hand. The script still ends up with an owned component, and its handle is the one
  // made first.
  if (!Owned) {
    Owner->InsertComponent(Component);
    return V::FromObject(C.Instance);
  }
  // The spare object is released only now, when its replacement is known to exist; earlier, the
  // fallback above would have had nothing to return. Component points to the freed object from
  // this line on, so it must not be used again. The script gets the handle of the second object,
  // not that of the first.
  TfsObjectRegistry::Instance().Free(fsHandle(C.Instance));
  return fsObjectResult(Owned);
}

// Adds no state to its base: the constructor fills the tables once, and the handlers capture
// nothing. What a handler needs, the instance, the arguments and the written value, comes from the
// TfsCall it is given.
class TfsClassesModule : public TfsBindingModule {
 public:
  explicit TfsClassesModule(TfsScript* AScript);
};

TfsClassesModule::TfsClassesModule(TfsScript* AScript) : TfsBindingModule(AScript) {
  // A script adds an open mode and a share mode, for example fmOpenReadWrite + fmShareDenyWrite =
  // 2 + 32 = 34, and passes the sum to TFileStream.Create. That constructor keeps the low 16 bits,
  // and fmCreate, 0xFF00 or 65280, fits into them. The three seek constants are the numbers
  // OriginOf tests for.
  AddConsts({{u"fmCreate", u"Integer", V(0xFF00)},
             {u"fmOpenRead", u"Integer", V(0)},
             {u"fmOpenWrite", u"Integer", V(1)},
             {u"fmOpenReadWrite", u"Integer", V(2)},
             {u"fmShareExclusive", u"Integer", V(16)},
             {u"fmShareDenyWrite", u"Integer", V(32)},
             {u"fmShareDenyNone", u"Integer", V(64)},
             {u"soFromBeginning", u"Integer", V(0)},
             {u"soFromCurrent", u"Integer", V(1)},
             {u"soFromEnd", u"Integer", V(2)}});
  // A name's place in the text is its number: dupIgnore is 0, dupAccept 1 and dupError 2. The
  // Duplicates property casts between these numbers and the platform's enumeration, so the order
  // must match it, and another name would also need a wider clamp in that setter.
  AddEnums({{u"TDuplicates", u"dupIgnore, dupAccept, dupError"}, {u"TPrinterOrientation", u"poPortrait, poLandscape"}});

  // A row gives name, ancestor, class information, members, maker and deleter, with the tail left
  // out where it has nothing to say. Ancestors stand before their descendants, an order to keep
  // when adding a row. A maker and a deleter must speak of the same type, since the pointer
  // between them is untyped.
  AddClasses({
      {u"TObject", u"", nullptr,
       {fsCtor(u"constructor Create", fsConstructed),
        fsMethod(u"procedure Free",
                 [](TfsCall& C) {
                   // Destruction goes through the registry by handle, not through delete, so that
                   // the object and the entry naming it go together. The instance must not be
                   // touched after this call, which is why the handler returns a plain 0.
                   TfsObjectRegistry::Instance().Free(fsHandle(C.Instance));
                   return V(0);
                 }),
        fsMethod(u"function ClassName: String", [](TfsCall& C) { return V(fsObjectClassName(fsHandle(C.Instance))); })},
       fsMakeNative<TPlainObject>, fsDeleteNative<TPlainObject>},
      {u"TPersistent", u"TObject", fsInfoOf<TPersistent>,
       {fsMethod(u"procedure Assign(Source: TPersistent)", [](TfsCall& C) {
         C.Self<TPersistent>()->Assign(C.Obj<TPersistent>(0));
         return V(0);
       })}},
      {u"TCollectionItem", u"TPersistent", fsInfoOf<TCollectionItem>},
      {u"TCollection", u"TPersistent", fsInfoOf<TCollection>,
       {fsMethod(u"procedure Clear",
                 [](TfsCall& C) {
                   C.Self<TCollection>()->Clear();
                   return V(0);
                 }),
        fsProp(u"Count", u"Integer", [](TfsCall& C) { return V(C.Self<TCollection>()->Count()); }),
        fsDefaultProp(u"Items", u"Integer", u"TCollectionItem", [](TfsCall& C) {
          // Alone among the object results of this module, the item is handed out together with
          // the handle of its container. The item belongs to the collection, and this second
          // handle records where it came from.
          TCollection* Owner = C.Self<TCollection>();
          return fsObjectResult(Owner->Items(C.Int(0)), fsHandle(C.Instance));
        })},
       MakeCollection},
      {u"TList", u"TObject", nullptr,
       {fsMethod(u"function Add(Item: TObject): Integer",
                 [](TfsCall& C) { return V(C.Self<TList>()->Add(ObjectArg(C, 0))); }),
        fsMethod(u"procedure Clear",
                 [](TfsCall& C) {
                   // The list holds bare pointers put there by Add, Insert or the Items setter.
                   // Emptying it is a matter of the list alone: no handle is unregistered here and
                   // no object is freed through the registry.
                   C.Self<TList>()->Clear();
                   return V(0);
                 }),
        fsMethod(u"procedure Delete(Index: Integer)",
                 [](TfsCall& C) {
                   C.Self<TList>()->Delete(C.Int(0));
                   return V(0);
                 }),
        fsMethod(u"function IndexOf(Item: TObject): Integer",
                 [](TfsCall& C) { return V(C.Self<TList>()->IndexOf(ObjectArg(C, 0))); }),
        fsMethod(u"procedure Insert(Index: Integer; Item: TObject)",
                 [](TfsCall& C) {
                   C.Self<TList>()->Insert(C.Int(0), ObjectArg(C, 1));
                   return V(0);
                 }),
        fsMethod(u"function Remove(Item: TObject): Integer",
                 [](TfsCall& C) { return V(C.Self<TList>()->Remove(ObjectArg(C, 0))); }),
        fsProp(u"Count", u"Integer", [](TfsCall& C) { return V(C.Self<TList>()->Count()); }),
        fsDefaultProp(
            u"Items", u"Integer", u"TObject", [](TfsCall& C) { return V::FromObject(C.Self<TList>()->Get(C.Int(0))); },
            [](TfsCall& C) {
              C.Self<TList>()->Put(C.Int(0), ObjectValue(C.Written()));
              return V(0);
            })},
       fsMakeNative<TList>, fsDeleteNative<TList>},
      {u"TStrings", u"TPersistent", nullptr, StringsRowMembers()},
      {u"TStringList", u"TStrings", nullptr,
       {fsMethod(u"function Find(s: String; var Index: Integer): Boolean",
                 [](TfsCall& C) {
                   // The script's second parameter is a var parameter, which the native function
                   // cannot write directly. Find fills a local variable, and SetVar copies it to
                   // argument 1 in both cases, so the script's variable changes even when the
                   // result is False.
                   int Index = 0;
                   const bool Found = StringListOf(C).Find(C.Str(0), Index);
                   C.SetVar(1, V(Index));
                   return V(Found);
                 }),
        fsMethod(u"procedure Sort",
                 [](TfsCall& C) {
                   StringListOf(C).Sort();
                   return V(0);
                 }),
        fsProp(
            u"Duplicates", u"TDuplicates", [](TfsCall& C) { return V(static_cast<int>(StringListOf(C).Duplicates())); },
            [](TfsCall& C) {
              // The number is clamped before the cast, so the enumeration never gets a value it
              // does not have: 5 becomes 2 (dupError) and -3 becomes 0 (dupIgnore), without an
              // error.
              StringListOf(C).SetDuplicates(static_cast<TDuplicates>(std::clamp(fsToInt(C.Written()), 0, 2)));
              return V(0);
            }),
        fsProp(
            u"Sorted", u"Boolean", [](TfsCall& C) { return V(StringListOf(C).Sorted()); },
            [](TfsCall& C) {
              StringListOf(C).SetSorted(fsToBool(C.Written()));
              return V(0);
            })},
       fsMakeNative<TStringList>, fsDeleteNative<TStringList>},
      {u"TStream", u"TObject", nullptr,
       {fsMethod(u"function Read(var Buffer: string; Count: Longint): Longint",
                 [](TfsCall& C) {
                   // Scripts have no raw memory, so a temporary byte buffer stands between the
                   // stream and the string variable. A negative Count is treated as 0; converted
                   // to an unsigned size as it is, it would ask for an enormous buffer.
                   std::string Bytes(static_cast<size_t>(std::max(0, C.Int(1))), '\0');
                   const int64_t Got = C.Self<TStream>()->Read(Bytes.data(), static_cast<int64_t>(Bytes.size()));
                   // Cuts the buffer to what really arrived. With Count 10 and 4 bytes left in the
                   // stream, the script gets a text made from 4 bytes and the result 4, with no
                   // padding zeros. A negative answer from the stream counts as nothing read.
                   Bytes.resize(static_cast<size_t>(std::max<int64_t>(0, Got)));
                   C.SetVar(0, V(fsBytesToText(Bytes)));
                   return V(static_cast<int>(Bytes.size()));
                 }),
        fsMethod(u"function Write(Buffer: string; Count: Longint): Longint",
                 [](TfsCall& C) {
                   // The text is turned into bytes first, with Count, or 0 for a negative one, as
                   // the limit handed to the conversion. The stream is then offered the size of
                   // the converted bytes, not Count itself, so it never reads past the buffer. The
                   // result is the number the stream reports.
                   const std::string Bytes = fsTextToBytes(C.Str(0), static_cast<size_t>(std::max(0, C.Int(1))));
                   return V(static_cast<int>(C.Self<TStream>()->Write(Bytes.data(), static_cast<int64_t>(Bytes.size()))));
                 }),
        fsMethod(u"function Seek(Offset: Longint; Origin: Word): Longint",
                 [](TfsCall& C) { return V(C.Self<TStream>()->Seek(fsToInt64(C.Arg(0)), OriginOf(C.Int(1)))); }),
        fsMethod(u"function CopyFrom(Source: TStream; Count: Longint): Longint",
                 [](TfsCall& C) { return V(C.Self<TStream>()->CopyFrom(C.Ref<TStream>(0), fsToInt64(C.Arg(1)))); }),
        fsProp(
            u"Position", u"Longint", [](TfsCall& C) { return V(C.Self<TStream>()->Position()); },
            [](TfsCall& C) {
              // The value is converted as 64 bits although scripts see a Longint, so a position
              // beyond 2147483647 is not cut off on its way to the stream.
              C.Self<TStream>()->SetPosition(fsToInt64(C.Written()));
              return V(0);
            }),
        fsProp(u"Size", u"Longint", [](TfsCall& C) { return V(C.Self<TStream>()->Size()); }, fsIgnoreWrite)}},
      {u"TFileStream", u"TStream", nullptr,
       {fsCtor(u"constructor Create(Filename: String; Mode: Word)", [](TfsCall& C) -> V {
         // opens exactly the named file, with the mode the script gives
         auto* F = new TFileStream(C.Str(0), static_cast<unsigned>(C.Int(1)) & 0xFFFF);
         // The row has no maker, so this constructor is where the object comes from and where it
         // is registered. If opening the file throws, control never gets here: the memory is
         // released by the failed new expression, and no handle exists for a stream that was not
         // opened.
         return V(TfsObjectRegistry::Instance().Register(F, u"TFileStream", fsDeleteNative<TFileStream>));
       })}},
      {u"TMemoryStream", u"TStream", nullptr,
       {fsMethod(u"procedure Clear",
                 [](TfsCall& C) {
                   MemoryStreamOf(C).Clear();
                   return V(0);
                 }),
        fsMethod(u"procedure LoadFromStream(Stream: TStream)",
                 [](TfsCall& C) {
                   MemoryStreamOf(C).LoadFromStream(C.Ref<TStream>(0));
                   return V(0);
                 }),
        fsMethod(u"procedure LoadFromFile(Filename: String)",
                 [](TfsCall& C) {
                   MemoryStreamOf(C).LoadFromFile(C.Str(0));
                   return V(0);
                 }),
        fsMethod(u"procedure SaveToStream(Stream: TStream)",
                 [](TfsCall& C) {
                   MemoryStreamOf(C).SaveToStream(C.Ref<TStream>(0));
                   return V(0);
                 }),
        fsMethod(u"procedure SaveToFile(Filename: String)",
                 [](TfsCall& C) {
                   MemoryStreamOf(C).SaveToFile(C.Str(0));
                   return V(0);
                 })},
       fsMakeNative<TMemoryStream>, fsDeleteNative<TMemoryStream>},
      {u"TComponent", u"TPersistent", fsInfoOf<TComponent>,
       {fsCtor(u"constructor Create(AOwner: TComponent)", ConstructComponent),
        fsProp(
            u"Owner", u"TComponent", [](TfsCall& C) { return fsObjectResult(C.Self<TComponent>()->Owner()); },
            fsIgnoreWrite)}},
      {u"TfsXMLItem", u"TObject", nullptr,
       {fsCtor(u"constructor Create", fsConstructed),
        fsMethod(u"procedure AddItem(Item: TfsXMLItem)",
                 [](TfsCall& C) {
                   C.Self<TfsXMLItem>()->AddItem(&C.Ref<TfsXMLItem>(0));
                   return V(0);
                 }),
        fsMethod(u"procedure Clear",
                 [](TfsCall& C) {
                   TfsXMLItem* Item = C.Self<TfsXMLItem>();
                   // The handles have to go while the children are still attached, since Clear
                   // leaves nothing to walk. The item itself stays alive and keeps its handle, so
                   // the script can go on filling it.
                   ForgetXMLChildren(Item);
                   Item->Clear();
                   return V(0);
                 }),
        fsMethod(u"procedure InsertItem(Index: Integer; Item: TfsXMLItem)",
                 [](TfsCall& C) {
                   C.Self<TfsXMLItem>()->InsertItem(C.Int(0), &C.Ref<TfsXMLItem>(1));
                   return V(0);
                 }),
        fsMethod(u"function Add: TfsXMLItem", [](TfsCall& C) { return XMLItemResult(C.Self<TfsXMLItem>()->Add()); }),
        fsMethod(u"function Find(const Name: String): Integer",
                 [](TfsCall& C) { return V(C.Self<TfsXMLItem>()->Find(C.Str(0))); }),
        fsMethod(u"function FindItem(const Name: String): TfsXMLItem",
                 [](TfsCall& C) { return XMLItemResult(C.Self<TfsXMLItem>()->FindItem(C.Str(0))); }),
        fsMethod(u"function Root: TfsXMLItem", [](TfsCall& C) { return XMLItemResult(C.Self<TfsXMLItem>()->Root()); }),
        fsProp(
            u"Data", u"Integer", [](TfsCall& C) { return V(reinterpret_cast<intptr_t>(C.Self<TfsXMLItem>()->Data())); },
            [](TfsCall& C) {
              // The slot is pointer-sized, but a script uses it for a number: 42 is stored as the
              // address 42 and read back as 42 by the reverse casts. Nothing in this module
              // follows that address. Going through intptr_t keeps the full width of the pointer.
              C.Self<TfsXMLItem>()->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(fsToInt64(C.Written()))));
              return V(0);
            }),
        fsProp(u"Count", u"Integer", [](TfsCall& C) { return V(C.Self<TfsXMLItem>()->Count()); }, fsIgnoreWrite),
        fsDefaultProp(u"Items", u"Integer", u"TfsXMLItem",
                      [](TfsCall& C) { return XMLItemResult(C.Self<TfsXMLItem>()->Items(C.Int(0))); }),
        fsIndexProp(
            u"Prop", u"String", u"String", [](TfsCall& C) { return V(C.Self<TfsXMLItem>()->GetProp(C.Str(0))); },
            [](TfsCall& C) {
              C.Self<TfsXMLItem>()->SetProp(C.Str(0), fsToStr(C.Written()));
              return V(0);
            }),
        fsProp(
            u"Name", u"String", [](TfsCall& C) { return V(C.Self<TfsXMLItem>()->Name()); },
            [](TfsCall& C) {
              C.Self<TfsXMLItem>()->SetName(fsToStr(C.Written()));
              return V(0);
            }),
        fsProp(
            u"Parent", u"TfsXMLItem", [](TfsCall& C) { return XMLItemResult(C.Self<TfsXMLItem>()->Parent()); },
            fsIgnoreWrite),
        fsProp(
            u"Text", u"String", [](TfsCall& C) { return V(C.Self<TfsXMLItem>()->Text()); },
            [](TfsCall& C) {
              C.Self<TfsXMLItem>()->SetText(fsToStr(C.Written()));
              return V(0);
            })},
       fsMakeNative<TfsXMLItem>, DeleteXMLItem},
      {u"TfsXMLDocument", u"TObject", nullptr,
       {fsCtor(u"constructor Create", fsConstructed),
        fsMethod(u"procedure SaveToStream(Stream: TStream)",
                 [](TfsCall& C) {
                   C.Self<TfsXMLDocument>()->SaveToStream(C.Ref<TStream>(0));
                   return V(0);
                 }),
        fsMethod(u"procedure LoadFromStream(Stream: TStream)",
                 [](TfsCall& C) {
                   TfsXMLDocument* Doc = C.Self<TfsXMLDocument>();
                   // Loading replaces the tree, so the handles of the old items go first, and a
                   // script that held one has to fetch its item again from Root. The root's own
                   // handle is left in place, which relies on the document keeping the same root
                   // object across a load.
                   ForgetXMLChildren(Doc->Root());
                   Doc->LoadFromStream(C.Ref<TStream>(0));
                   return V(0);
                 }),
        fsMethod(u"procedure SaveToFile(const FileName: String)",
                 [](TfsCall& C) {
                   C.Self<TfsXMLDocument>()->SaveToFile(C.Str(0));
                   return V(0);
                 }),
        fsMethod(u"procedure LoadFromFile(const FileName: String)",
                 [](TfsCall& C) {
                   TfsXMLDocument* Doc = C.Self<TfsXMLDocument>();
                   // As with a stream, the handles go before the load begins. They are therefore
                   // gone even when the file cannot be read and the load throws.
                   ForgetXMLChildren(Doc->Root());
                   Doc->LoadFromFile(C.Str(0));
                   return V(0);
                 }),
        fsProp(
            u"Root", u"TfsXMLItem",
            [](TfsCall& C) {
              return fsNativeResult(C.Self<TfsXMLDocument>()->Root(), u"TfsXMLItem");
            },
            fsIgnoreWrite)},
       fsMakeNative<TfsXMLDocument>, DeleteXMLDocument},
  });
}

}  // namespace

// The class sits in an unnamed namespace, so this function is the way for other code to create the
// module.
TfsRTTIModule* fsNewClassesModule(TfsScript* AScript) { return new TfsClassesModule(AScript); }

std::vector<TfsMember> fsStringsMembers(std::initializer_list<const char16_t*> Names) {
  // The outer loop runs over the requested names, so the result follows the caller's order and not
  // the table's: asking for Text and then Add gives Text first, although Add leads the table. A
  // name without a match adds nothing and raises no error, and a name given twice is added twice.
  std::vector<TfsMember> Picked;
  const std::vector<TfsMember> All = StringsMembers();
  for (const char16_t* Name : Names)
    for (const TfsMember& M : All)
      if (fsMemberName(M) == Name) Picked.push_back(M);
  return Picked;
}

}  // namespace vemora
