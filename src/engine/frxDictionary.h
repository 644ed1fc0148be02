#pragma once
// The alias dictionary of the prepared pages: every source object gets a short alias ("m1",
// "b3") under which the objects written to prepared pages are named. Names is sorted and ignores
// letter case; each of its entries points at the entry of SourceNames (in registration order)
// that holds the source name ("Page<n>.<object name>") and the source object.

#include <array>
#include <unordered_map>

#include "platform/rtl/Classes.h"

namespace vemora {

class TfrxComponent;

class TfrxDictionary {
 public:
  TfrxDictionary();
  TfrxDictionary(const TfrxDictionary&) = delete;
  TfrxDictionary& operator=(const TfrxDictionary&) = delete;

  // Appends (SourceName, Obj) to SourceNames and files Name under it in Names.
  void Add(const UnicodeString& Name, const UnicodeString& SourceName, TfrxComponent* Obj);
  // CreateUniqueName(Base), then Add; returns the alias made.
  UnicodeString AddUnique(const UnicodeString& Base, const UnicodeString& SourceName, TfrxComponent* Obj);
  // Base + a number not yet in Names: halving from 10000 finds the last number in use quickly,
  // then counting up finds the first free one after it ("m20" after "m1" .. "m19"). An empty
  // dictionary gives Base + "1".
  UnicodeString CreateUniqueName(const UnicodeString& Base) const;
  // The source object of an alias; none for a name not in the dictionary.
  TfrxComponent* GetObject(UnicodeStringView Name) const;
  // The source name of an alias; "" for a name not in the dictionary.
  UnicodeString GetSourceName(UnicodeStringView Name) const;
  void Clear();

  const TStringList& Names() const { return FNames; }
  const TStringList& SourceNames() const { return FSourceNames; }

 private:
  // Index into SourceNames, or -1.
  int IndexOf(UnicodeStringView Name) const;

  TStringList FNames;
  TStringList FSourceNames;
  // Names with ASCII letters folded -> index into SourceNames: the lookup every rebuilt object
  // makes, kept off the sorted list's comparisons.
  std::unordered_map<UnicodeString, int> FIndex;
  // The answers to the last lookups, by their exact spelling in a slot chosen by a hash of it:
  // every object of a rebuilt page asks for its alias, and the same few aliases come again and
  // again. Emptied by Add and Clear.
  struct TRecent {
    bool Set = false;
    int Index = -1;
    UnicodeString Name;
  };
  static constexpr size_t kRecentSlots = 64;
  mutable std::array<TRecent, kRecentSlots> FRecent;
  void ForgetRecent();
};

}  // namespace vemora
