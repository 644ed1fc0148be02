#pragma once
// Published-property type information and the class registry.
//
// Every class whose objects are stored in templates, copied through them or shown to scripts
// carries one TClassInfo: its name, its parent class, a factory, and the table of its published
// properties in declaration order from the base class down. The template serializer, the binary
// component writer and reader, object copying and the script bindings all walk these tables;
// no class writes its own attributes by hand.
//
// A class declares itself with VEMORA_CLASS_INFO(T) in its body and builds its table once with
// TClassBuilder<T> (see the example at the end of this header).

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UnicodeString.h"
// Variant (platform/rtl/Variant.h) is needed complete only where variant properties are used.

namespace vemora {

class TPersistent;
class TComponent;
class TCollection;
class TClassInfo;
class TStrings;
class Variant;

// What a published property holds; decides how it is written and read.
enum class TTypeKind : uint8_t {
  tkInteger,      // 32-bit signed
  tkInt64,        // 64-bit signed
  tkFloat,        // 64-bit float
  tkString,       // UTF-16 text
  tkEnumeration,  // ordinal with names (Boolean is one: False, True)
  tkSet,          // bit mask over an enumeration's names
  tkClass,        // a nested persistent object owned by the holder (Font, Frame, option objects, collections)
  tkComponent,    // a reference to a component owned elsewhere
  tkMethod,       // an event: the name of a script procedure, stored as text
  tkVariant,      // a Variant
  tkStrings,      // a string list, stored through its whole text
  tkWideStrings,  // a wide-string list, stored through its whole text (never written by the serializer)
};

// Names of an enumeration's values, ordinal = index.
using TEnumNames = std::vector<UnicodeString>;

// One published property. Accessors take the holder as TPersistent; the builder generates them
// from member pointers, so they are plain function pointers. A null setter means read-only.
struct TPropInfo {
  UnicodeString Name;
  TTypeKind Kind = TTypeKind::tkInteger;
  const TEnumNames* EnumNames = nullptr;  // tkEnumeration, tkSet
  bool IsBoolean = false;                 // tkEnumeration over False, True
  // tkClass, tkComponent: the class the property accepts. Reached through a function, since a
  // class may hold references to its own kind while its table is being built.
  const TClassInfo& (*PropClassFn)() = nullptr;
  const TClassInfo* PropClass() const { return PropClassFn ? &PropClassFn() : nullptr; }
  bool HasDefault = false;                // a declared default (ordinal kinds only)
  int64_t Default = 0;

  int64_t (*GetOrd)(const TPersistent*) = nullptr;
  void (*SetOrd)(TPersistent*, int64_t) = nullptr;
  double (*GetFloat)(const TPersistent*) = nullptr;
  void (*SetFloat)(TPersistent*, double) = nullptr;
  UnicodeString (*GetStr)(const TPersistent*) = nullptr;  // tkString, tkMethod, tkStrings/tkWideStrings text
  void (*SetStr)(TPersistent*, const UnicodeString&) = nullptr;
  Variant (*GetVar)(const TPersistent*) = nullptr;
  void (*SetVar)(TPersistent*, const Variant&) = nullptr;
  TPersistent* (*GetObj)(const TPersistent*) = nullptr;  // tkClass, tkComponent
  void (*SetObj)(TPersistent*, TPersistent*) = nullptr;
  // tkStrings, tkWideStrings: the list object itself, for code that works on its lines (scripts);
  // none when the holder keeps only the text.
  TStrings* (*GetList)(TPersistent*) = nullptr;

  bool (*StoredFn)(const TPersistent*) = nullptr;  // stored rule; none: StoredConst
  bool StoredConst = true;

  bool IsStored(const TPersistent* obj) const { return StoredFn ? StoredFn(obj) : StoredConst; }
  bool IsWritable() const;
  bool IsReadable() const;
  // Name of an enumeration value; the decimal ordinal when out of range.
  UnicodeString EnumName(int64_t value) const;
  // Ordinal of a name (ASCII case ignored); -1 when there is none.
  int64_t EnumValue(UnicodeStringView name) const;
};

using TPropList = std::vector<const TPropInfo*>;

// Hashing for name maps that are searched with string views, without a temporary string.
struct TNameHash {
  using is_transparent = void;
  size_t operator()(UnicodeStringView s) const noexcept { return std::hash<UnicodeStringView>{}(s); }
};

// Owner as a component, null when it is none; decided by its class information, which costs a
// few pointer comparisons where a dynamic cast compares type names (every object a template or
// a prepared page makes passes here).
TComponent* AsComponentOwner(TPersistent* Owner);
// Owner as a collection, null when it is none. A function rather than a cast in the class
// builder: TCollection is incomplete where the builder's template is defined.
TCollection* AsCollectionOwner(TPersistent* Owner);

// Creates an object of a class: components with their owner, collection items with their
// collection, other persistents with none. Null for abstract classes.
using TObjectFactory = TPersistent* (*)(TPersistent* owner);

class TClassInfo {
 public:
  TClassInfo(UnicodeString name, const TClassInfo* parent);
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const UnicodeString& Name() const { return FName; }
  const TClassInfo* Parent() const { return FParent; }
  TObjectFactory Factory() const { return FFactory; }
  // True for this class and every descendant of Ancestor. Inline: every object a page walk
  // meets is classified through here. A class sits at the same depth in every descendant's
  // chain, so one comparison answers.
  bool InheritsFrom(const TClassInfo* ancestor) const {
    if (!ancestor) return false;
    const size_t depth = ancestor->FAncestors.size() - 1;
    return depth < FAncestors.size() && FAncestors[depth] == ancestor;
  }
  // The same by class name (ASCII case ignored), for classes not yet known to the caller.
  bool InheritsFrom(UnicodeStringView ancestorName) const;
  // Published properties, base class first, in declaration order.
  const std::vector<TPropInfo>& Props() const { return FProps; }
  // A property by name, ASCII letter case ignored; null when there is none.
  const TPropInfo* FindProp(UnicodeStringView name) const;
  TPersistent* Create(TPersistent* owner) const;

 private:
  template <class T> friend class TClassBuilder;
  void AddProp(TPropInfo prop);
  void Seal();

  UnicodeString FName;
  const TClassInfo* FParent;
  std::vector<const TClassInfo*> FAncestors;  // the root class first, this class last
  TObjectFactory FFactory = nullptr;
  std::vector<TPropInfo> FProps;
  std::unordered_map<UnicodeString, size_t, TNameHash, std::equal_to<>> FIndex;  // upper-case name -> position
};

// ASCII upper case, the comparison property and class names use.
UnicodeString AsciiUpperCase(UnicodeStringView s);
bool AsciiSameText(UnicodeStringView a, UnicodeStringView b);

// A class that is not registered (message "Класс X не найден").
class EClassNotFound : public Exception { using Exception::Exception; };

// The process-wide class registry (lookup by class name, ASCII letter case ignored).
void RegisterClass(const TClassInfo& info);
void UnRegisterClass(const TClassInfo& info);
// The registered class or null.
const TClassInfo* GetClass(UnicodeStringView name);
// The registered class; raises EClassNotFound when there is none.
const TClassInfo& FindClass(UnicodeStringView name);

// Declares the class-information members; place it in the public part of the class body.
#define VEMORA_CLASS_INFO(T)                          \
  static const ::vemora::TClassInfo& StaticClassInfo(); \
  const ::vemora::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

namespace detail {

template <class M> struct MemberTraits;
template <class C, class R, class... A> struct MemberTraits<R (C::*)(A...)> {
  using Value = std::decay_t<R>;
  using Arg = std::tuple_element_t<0, std::tuple<std::decay_t<A>..., void>>;
};
template <class C, class R, class... A> struct MemberTraits<R (C::*)(A...) const> {
  using Value = std::decay_t<R>;
  using Arg = std::tuple_element_t<0, std::tuple<std::decay_t<A>..., void>>;
};
template <class C, class V> struct MemberTraits<V C::*> {
  using Value = V;
  using Arg = V;
};
template <class C, class R, class... A> struct MemberTraits<R (C::*)(A...) noexcept>
    : MemberTraits<R (C::*)(A...)> {};
template <class C, class R, class... A> struct MemberTraits<R (C::*)(A...) const noexcept>
    : MemberTraits<R (C::*)(A...) const> {};

// Reads a member (getter function or field) of T.
template <class T, auto M> decltype(auto) Get(const TPersistent* o) {
  const T* t = static_cast<const T*>(o);
  if constexpr (std::is_member_function_pointer_v<decltype(M)>)
    return (t->*M)();
  else
    return (t->*M);
}

// The type a member setter (function or field) takes.
template <auto M> struct SetterArg {
  using type = typename MemberTraits<decltype(M)>::Arg;
};

template <class T, auto M, class V> void Set(TPersistent* o, V&& v) {
  T* t = static_cast<T*>(o);
  if constexpr (std::is_member_function_pointer_v<decltype(M)>)
    (t->*M)(std::forward<V>(v));
  else
    t->*M = std::forward<V>(v);
}

template <class P> const TClassInfo& ClassOf() {
  using C = std::remove_cv_t<std::remove_pointer_t<std::decay_t<P>>>;
  return C::StaticClassInfo();
}

}  // namespace detail

// Builds the TClassInfo of T with parent Parent's table first. Each property call appends a
// property, or, when a property of that name exists already (declared by an ancestor), replaces
// it in place: a redeclared property keeps its ancestor's position.
template <class T> class TClassBuilder {
 public:
  TClassBuilder(const char* name, const TClassInfo* parent)
      : FInfo(new TClassInfo(Utf8ToUnicode(name), parent)) {
    if constexpr (!std::is_abstract_v<T>) {
      if constexpr (std::is_constructible_v<T, TComponent*>)
        FInfo->FFactory = [](TPersistent* owner) -> TPersistent* {
          return new T(AsComponentOwner(owner));
        };
      else if constexpr (std::is_constructible_v<T, TCollection*>)
        FInfo->FFactory = [](TPersistent* owner) -> TPersistent* {
          return new T(AsCollectionOwner(owner));
        };
      else if constexpr (std::is_default_constructible_v<T>)
        FInfo->FFactory = [](TPersistent*) -> TPersistent* { return new T(); };
    }
  }

  // 32-bit integer.
  template <auto G, auto S = nullptr> TClassBuilder& Int(const char* name) {
    return Ordinal<G, S>(name, TTypeKind::tkInteger, false, 0);
  }
  template <auto G, auto S = nullptr> TClassBuilder& Int(const char* name, int64_t def) {
    return Ordinal<G, S>(name, TTypeKind::tkInteger, true, def);
  }
  template <auto G, auto S = nullptr> TClassBuilder& Int64(const char* name) {
    return Ordinal<G, S>(name, TTypeKind::tkInt64, false, 0);
  }
  template <auto G, auto S = nullptr> TClassBuilder& Int64(const char* name, int64_t def) {
    return Ordinal<G, S>(name, TTypeKind::tkInt64, true, def);
  }
  // Boolean; without a declared default it is always written.
  template <auto G, auto S = nullptr> TClassBuilder& Bool(const char* name) {
    Ordinal<G, S>(name, TTypeKind::tkEnumeration, false, 0);
    return MarkBoolean();
  }
  template <auto G, auto S = nullptr> TClassBuilder& Bool(const char* name, bool def) {
    Ordinal<G, S>(name, TTypeKind::tkEnumeration, true, def ? 1 : 0);
    return MarkBoolean();
  }
  // Enumeration with the names of its values (the names object must outlive the program's use).
  template <auto G, auto S = nullptr> TClassBuilder& Enum(const char* name, const TEnumNames& names) {
    Ordinal<G, S>(name, TTypeKind::tkEnumeration, false, 0);
    FInfo->FProps[FLast].EnumNames = &names;
    return *this;
  }
  template <auto G, auto S = nullptr>
  TClassBuilder& Enum(const char* name, const TEnumNames& names, int64_t def) {
    Ordinal<G, S>(name, TTypeKind::tkEnumeration, true, def);
    FInfo->FProps[FLast].EnumNames = &names;
    return *this;
  }
  // Set over the names; the value is the bit mask (bit i = names[i]).
  template <auto G, auto S = nullptr> TClassBuilder& Set(const char* name, const TEnumNames& names) {
    Ordinal<G, S>(name, TTypeKind::tkSet, false, 0);
    FInfo->FProps[FLast].EnumNames = &names;
    return *this;
  }
  template <auto G, auto S = nullptr>
  TClassBuilder& Set(const char* name, const TEnumNames& names, int64_t def) {
    Ordinal<G, S>(name, TTypeKind::tkSet, true, def);
    FInfo->FProps[FLast].EnumNames = &names;
    return *this;
  }
  template <auto G, auto S = nullptr> TClassBuilder& Float(const char* name) {
    TPropInfo p = Base(name, TTypeKind::tkFloat);
    p.GetFloat = [](const TPersistent* o) -> double { return static_cast<double>(detail::Get<T, G>(o)); };
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetFloat = [](TPersistent* o, double v) {
        detail::Set<T, S>(o, static_cast<typename detail::SetterArg<S>::type>(v));
      };
    return Add(std::move(p));
  }
  template <auto G, auto S = nullptr> TClassBuilder& String(const char* name) {
    return Text<G, S>(name, TTypeKind::tkString);
  }
  // Event: the name of a script procedure.
  template <auto G, auto S = nullptr> TClassBuilder& Event(const char* name) {
    return Text<G, S>(name, TTypeKind::tkMethod);
  }
  // String list, reached through its whole text (getter and setter of the text) and, when L is
  // given, as the list object (L: a member function of T, or a function taking T&, giving the
  // list by reference or pointer).
  template <auto G, auto S = nullptr, auto L = nullptr> TClassBuilder& Strings(const char* name) {
    Text<G, S>(name, TTypeKind::tkStrings);
    return List<L>();
  }
  template <auto G, auto S = nullptr, auto L = nullptr> TClassBuilder& WideStrings(const char* name) {
    Text<G, S>(name, TTypeKind::tkWideStrings);
    return List<L>();
  }
  template <auto G, auto S = nullptr, class V = Variant> TClassBuilder& Var(const char* name) {
    TPropInfo p = Base(name, TTypeKind::tkVariant);
    p.GetVar = [](const TPersistent* o) -> V { return V(detail::Get<T, G>(o)); };
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetVar = [](TPersistent* o, const V& v) { detail::Set<T, S>(o, v); };
    return Add(std::move(p));
  }
  // Nested persistent object owned by the holder; the setter copies (Assign) into it.
  template <auto G, auto S = nullptr> TClassBuilder& Object(const char* name) {
    return Obj<G, S>(name, TTypeKind::tkClass);
  }
  // Reference to a component owned elsewhere.
  template <auto G, auto S = nullptr> TClassBuilder& Ref(const char* name) {
    return Obj<G, S>(name, TTypeKind::tkComponent);
  }
  // Stored rule of the property declared last.
  template <auto F> TClassBuilder& Stored() {
    FInfo->FProps[FLast].StoredFn = [](const TPersistent* o) -> bool { return detail::Get<T, F>(o); };
    return *this;
  }
  TClassBuilder& Stored(bool stored) {
    FInfo->FProps[FLast].StoredFn = nullptr;
    FInfo->FProps[FLast].StoredConst = stored;
    return *this;
  }

  // How objects of the class are made, for classes whose constructor the builder cannot call
  // (controls, created inside a parent).
  TClassBuilder& Factory(TObjectFactory factory) {
    FInfo->FFactory = factory;
    return *this;
  }

  const TClassInfo* Build() {
    FInfo->Seal();
    return FInfo.release();
  }

 private:
  TPropInfo Base(const char* name, TTypeKind kind) {
    TPropInfo p;
    p.Name = Utf8ToUnicode(name);
    p.Kind = kind;
    return p;
  }
  TClassBuilder& Add(TPropInfo p) {
    UnicodeString key = AsciiUpperCase(p.Name);
    auto it = FInfo->FIndex.find(key);
    if (it != FInfo->FIndex.end()) {
      FLast = it->second;
      FInfo->FProps[FLast] = std::move(p);
    } else {
      FLast = FInfo->FProps.size();
      FInfo->FIndex.emplace(std::move(key), FLast);
      FInfo->FProps.push_back(std::move(p));
    }
    return *this;
  }
  TClassBuilder& MarkBoolean() {
    static const TEnumNames kBool = {u"False", u"True"};
    FInfo->FProps[FLast].IsBoolean = true;
    FInfo->FProps[FLast].EnumNames = &kBool;
    return *this;
  }
  template <auto G, auto S>
  TClassBuilder& Ordinal(const char* name, TTypeKind kind, bool hasDefault, int64_t def) {
    TPropInfo p = Base(name, kind);
    p.HasDefault = hasDefault;
    p.Default = def;
    p.GetOrd = [](const TPersistent* o) -> int64_t { return static_cast<int64_t>(detail::Get<T, G>(o)); };
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetOrd = [](TPersistent* o, int64_t v) {
        using A = typename detail::SetterArg<S>::type;
        if constexpr (std::is_same_v<A, bool>)
          detail::Set<T, S>(o, v != 0);
        else
          detail::Set<T, S>(o, static_cast<A>(v));
      };
    return Add(std::move(p));
  }
  template <auto G, auto S> TClassBuilder& Text(const char* name, TTypeKind kind) {
    TPropInfo p = Base(name, kind);
    p.GetStr = [](const TPersistent* o) -> UnicodeString { return UnicodeString(detail::Get<T, G>(o)); };
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetStr = [](TPersistent* o, const UnicodeString& v) { detail::Set<T, S>(o, v); };
    return Add(std::move(p));
  }
  template <auto L> TClassBuilder& List() {
    if constexpr (!std::is_null_pointer_v<decltype(L)>)
      FInfo->FProps[FLast].GetList = [](TPersistent* o) -> TStrings* {
        T* t = static_cast<T*>(o);
        decltype(auto) list = [t]() -> decltype(auto) {
          if constexpr (std::is_member_function_pointer_v<decltype(L)>)
            return (t->*L)();
          else
            return L(*t);
        }();
        if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(list)>>)
          return list;
        else
          return &list;
      };
    return *this;
  }
  template <auto G, auto S> TClassBuilder& Obj(const char* name, TTypeKind kind) {
    using P = std::decay_t<decltype(detail::Get<T, G>(nullptr))>;
    TPropInfo p = Base(name, kind);
    p.PropClassFn = &detail::ClassOf<P>;
    p.GetObj = [](const TPersistent* o) -> TPersistent* {
      return const_cast<TPersistent*>(static_cast<const TPersistent*>(detail::Get<T, G>(o)));
    };
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetObj = [](TPersistent* o, TPersistent* v) {
        using A = typename detail::SetterArg<S>::type;
        using C = std::remove_cv_t<std::remove_pointer_t<A>>;
        detail::Set<T, S>(o, v ? dynamic_cast<C*>(v) : static_cast<C*>(nullptr));
      };
    return Add(std::move(p));
  }

  std::unique_ptr<TClassInfo> FInfo;
  size_t FLast = 0;
};

// Example:
//   class TBox : public TComponent {
//    public:
//     VEMORA_CLASS_INFO(TBox)
//     explicit TBox(TComponent* owner) : TComponent(owner) {}
//     double Left() const; void SetLeft(double v);
//     bool FVisible = true;
//   };
//   const TClassInfo& TBox::StaticClassInfo() {
//     static const TClassInfo* info = TClassBuilder<TBox>("TBox", &TComponent::StaticClassInfo())
//         .Float<&TBox::Left, &TBox::SetLeft>("Left")
//         .Bool<&TBox::FVisible, &TBox::FVisible>("Visible", true)
//         .Build();
//     return *info;
//   }

}  // namespace vemora
