/*
 * Builds the executable form of a script, its statements, expressions and designators, from the
 * XML elements the parser produced. ParseILScript takes a whole tree and ParseILLines reads
 * elements one at a time; both run under Guarded, which turns an exception into the program's
 * error message, position and unit. Routines are declared before statements are built, so a call
 * may precede the routine's body. BuildStatement dispatches on the element name, BuildExpression
 * handles operands and operators, and DoDesignator resolves names. These steps share the current
 * error position, unit name, type root and list of open with statements. fsBuildLateDesignator
 * resolves postponed designators later.
 */
#include "script/fs_builder.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "script/fs_iconst.h"
#include "script/fs_classes.h"
#include "script/fs_expression.h"
#include "script/fs_objects.h"
#include "script/fs_ole.h"
#include "script/fs_program.h"
#include "script/fs_script.h"
#include "script/fs_statements.h"
#include "script/fs_value.h"
#include "script/fs_xml.h"

namespace vemora {

namespace {

// Folds A to Z and leaves other characters alone, which is enough for operator words and for the
// type name void.
UnicodeString Lower(const UnicodeString& S) {
  UnicodeString R = S;
  for (char16_t& C : R)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return R;
}

UnicodeString Quoted(const UnicodeString& Name) { return u"'" + Name + u"'"; }

UnicodeString TextOf(TfsXMLItem* Item) { return Item->Prop(u"text"); }

// Declared ahead because Named needs it before its definition further down.
bool TagNamed(UnicodeStringView Name, UnicodeStringView Lower);

// A null item simply does not match, so callers need no check of their own.
bool Named(TfsXMLItem* Item, UnicodeStringView Name) { return Item && TagNamed(Item->Name(), Name); }

UnicodeString IntText(int N) { return Utf8ToUnicode(std::to_string(N)); }

}  // namespace

// ---------------------------------------------------------------- builder

TfsILBuilder::TfsILBuilder(TfsScript* AProgram, TfsXMLItem* GrammarRoot, bool NeedDeclareVars,
                           UnicodeStringView SourceText, const UnicodeString& UnitName)
    : FProgram(AProgram),
      FGrammarRoot(GrammarRoot),
      FNeedDeclareVars(NeedDeclareVars),
      FSourceText(SourceText),
      FUnitName(UnitName) {
  // Entry Y - 1 holds the offset at which line Y starts. For the text "a", line feed, "bc" the
  // entries are 0 and 2. PlainPosition depends on the first entry being there even for an empty
  // text.
  FLineStarts.push_back(0);
  for (size_t i = 0; i < FSourceText.size(); ++i)
    if (FSourceText[i] == u'\n') FLineStarts.push_back(static_cast<int>(i + 1));
}

// Raise carries just a message, so the position has to be set before work that may fail. Guarded
// reports whatever FErrorPos holds when the exception arrives. A null item leaves the earlier
// position in place.
void TfsILBuilder::SetPos(TfsXMLItem* Item) {
  // Decoded straight into FErrorPos: its memory is reused from one element to the next.
  if (Item) Item->ReadProp(u"pos", FErrorPos);
}

void TfsILBuilder::Raise(const UnicodeString& Message) { throw Exception(Message); }

// Runs a whole build and turns failure into a false result with the error stored in the program.
// On success it clears the error position. Exceptions other than the two kinds caught here pass
// through to the caller.
template <typename Body>
bool TfsILBuilder::Guarded(Body&& B) {
  // A build starts outside any with statement and in the main script, whose unit name is empty.
  // BuildUses sets FUnitName while a unit is being built.
  FWithList.clear();
  FProgram->SetErrorUnit(UnicodeString());
  FUnitName.clear();
  try {
    B();
  } catch (const Exception& E) {
    FProgram->SetErrorMsg(E.Message());
    FProgram->SetErrorPos(FErrorPos);
    // FUnitName still names the unit that failed, because BuildUses does not restore it when an
    // exception passes through.
    FProgram->SetErrorUnit(FUnitName);
    return false;
  } catch (const std::bad_alloc&) {
    // A declaration sized by the script (a static array) that memory cannot hold.
    FProgram->SetErrorMsg(u"Out of memory");
    FProgram->SetErrorPos(FErrorPos);
    FProgram->SetErrorUnit(FUnitName);
    return false;
  }
  FProgram->SetErrorPos(UnicodeString());
  return true;
}

// The tree must be complete before this call; BuildProgram makes Root the place where type aliases
// are looked up.
bool TfsILBuilder::ParseILScript(TfsXMLItem* Root) {
  return Guarded([&] { BuildProgram(Root, FProgram); });
}

// Gives the result of ParseILScript without holding the whole tree: an element is read, built and
// dropped before the next one. FLines is kept because BuildProgramLines releases segments through
// it.
bool TfsILBuilder::ParseILLines(TfsXMLLines& Lines) {
  FLines = &Lines;
  return Guarded([&] {
    // The program element as the tree would have it once its statements are built and
    // dropped: only the type aliases stay.
    TfsXMLItem Root;
    Root.SetName(u"program");
    if (FGrammarRoot) Root.Add()->Assign(FGrammarRoot->FindItem(u"types"));
    TfsXMLItem* SavedRoot = FProgRoot;
    // ResolveTypeName looks for aliases under FProgRoot, so it has to point at an element with a
    // types item while the lines are being built.
    FProgRoot = &Root;
    // R is declared after Root and therefore destroyed before it. FProgRoot is put back while Root
    // still exists, also when an exception leaves the lambda.
    struct Restore {
      TfsXMLItem*& Ref;
      TfsXMLItem* Saved;
      ~Restore() { Ref = Saved; }
    } R{FProgRoot, SavedRoot};
    TfsXMLLineReader Reader(Lines);
    if (Lines.RoutinesFound) {
      // Only the routines are read ahead, straight from where the parser's check found them.
      for (const TfsXMLLines::TPlace& Place : Lines.Routines) {
        // A separate reader does the jumping, so Reader itself stays at the start for the
        // statement pass below.
        TfsXMLLineReader Ahead(Lines);
        Ahead.Seek(Place);
        std::unique_ptr<TfsXMLItem> Element(Ahead.ReadElement());
        DeclareRoutine(Element.get(), FProgram);
      }
    } else {
      // The first pass runs on a copy; Reader must still stand at the first statement when
      // BuildProgramLines takes it.
      TfsXMLLineReader Ahead = Reader;
      DeclareRoutines(Ahead, FProgram);
    }
    BuildProgramLines(Reader, FProgram, FProgram->Statement());
  });
}

namespace {

// Name (case ignored for ASCII letters) is Lower.
template <typename Char>
bool TagNamed(std::basic_string_view<Char> Name, std::basic_string_view<Char> Lower) {
  // With equal lengths one index serves both texts. Only Name is folded, so Lower has to be given
  // in lower case or a match is impossible.
  if (Name.size() != Lower.size()) return false;
  for (size_t i = 0; i < Name.size(); ++i) {
    Char C = Name[i];
    if (C >= 'A' && C <= 'Z') C = static_cast<Char>(C + 32);
    if (C != Lower[i]) return false;
  }
  return true;
}

// A template parameter cannot be deduced from a string literal, so these overloads let callers
// pass one directly. The explicit template argument matters: without it the call would pick the
// overload itself again and recurse without end.
bool TagNamed(std::string_view Name, std::string_view Lower) { return TagNamed<char>(Name, Lower); }
bool TagNamed(UnicodeStringView Name, UnicodeStringView Lower) { return TagNamed<char16_t>(Name, Lower); }

}  // namespace

// First pass over the lines: declares routines at this level and inside compound statements, and
// skips everything else. A routine nested in some other statement is declared later by
// BuildRoutineBody.
void TfsILBuilder::DeclareRoutines(TfsXMLLineReader& Reader, TfsScript* Prog) {
  TfsXMLLineReader::TTag Tag;
  while (Reader.Peek(Tag) && Tag.Kind != TfsXMLLineReader::tkClose) {
    if (Tag.Kind == TfsXMLLineReader::tkOpen && TagNamed(Tag.Name, "compoundstmt")) {
      // The first Skip passes the block's opening tag. The recursion stops in front of the closing
      // tag, which the second Skip passes; without it the loop would take that tag for the end of
      // the outer level.
      Reader.Skip();
      DeclareRoutines(Reader, Prog);
      Reader.Skip();
    } else if (TagNamed(Tag.Name, "procedure") || TagNamed(Tag.Name, "function")) {
      std::unique_ptr<TfsXMLItem> Element(Reader.ReadElement());
      DeclareRoutine(Element.get(), Prog);
    } else {
      Reader.SkipElement();
    }
  }
}

// Second pass over the lines. Blocks are opened and walked here instead of being read as one
// element, so a large main block is never held in memory as a whole. Nested blocks add to the same
// List.
void TfsILBuilder::BuildProgramLines(TfsXMLLineReader& Reader, TfsScript* Prog, TfsStatement* List) {
  TfsXMLLineReader::TTag Tag;
  while (Reader.Peek(Tag) && Tag.Kind != TfsXMLLineReader::tkClose) {
    if (Tag.Kind == TfsXMLLineReader::tkOpen && TagNamed(Tag.Name, "compoundstmt")) {
      // What BuildStatement does with a block, its statements read one by one.
      std::unique_ptr<TfsXMLItem> Block(TfsXMLLineReader::MakeItem(Tag));
      SetPos(Block.get());
      Reader.Skip();
      BuildProgramLines(Reader, Prog, List);
      Reader.Skip();
    } else {
      std::unique_ptr<TfsXMLItem> Element(Reader.ReadElement());
      BuildStatement(Element.get(), Prog, List);
      // The segment is released after the element has been built, as the walk moves forward.
      // FLines must have been set, which ParseILLines does.
      FLines->Release(Reader.Segment());
    }
  }
}

// Builds a main program, a unit or a routine body into Prog. Element becomes the type root for the
// duration, and the destructor of Restore puts the former root back for the enclosing level, also
// after an exception.
void TfsILBuilder::BuildProgram(TfsXMLItem* Element, TfsScript* Prog) {
  TfsXMLItem* SavedRoot = FProgRoot;
  FProgRoot = Element;
  struct Restore {
    TfsXMLItem*& Ref;
    TfsXMLItem* Saved;
    ~Restore() { Ref = Saved; }
  } R{FProgRoot, SavedRoot};
  // Must run before the loop: statements may call routines whose elements come later.
  DeclareRoutines(Element, Prog);
  for (int i = 0; i < Element->Count(); ++i) {
    BuildStatement(Element->Items(i), Prog, Prog->Statement());
    // Elements are dropped as soon as they are built when the tree may be consumed. The types item
    // stays, since ResolveTypeName still searches it for the statements that follow.
    if (FConsumeIL && !Named(Element->Items(i), u"types")) Element->Items(i)->Discard();
  }
}

// The tree form of the first pass, with the same reach: this level and nested compound statements,
// not the insides of other statements.
void TfsILBuilder::DeclareRoutines(TfsXMLItem* Element, TfsScript* Prog) {
  for (int i = 0; i < Element->Count(); ++i) {
    TfsXMLItem* Child = Element->Items(i);
    if (Named(Child, u"compoundstmt")) DeclareRoutines(Child, Prog);
    else if (Named(Child, u"procedure") || Named(Child, u"function")) DeclareRoutine(Child, Prog);
  }
}

// Creates the routine with its name, result type and parameters, and leaves the body to
// BuildRoutineBody. The elements differ: a function has name and type children looked up by name,
// while a procedure's name is its first child.
TfsProcVariable* TfsILBuilder::DeclareRoutine(TfsXMLItem* Element, TfsScript* Prog) {
  SetPos(Element);
  const bool IsFunction = Named(Element, u"function");
  UnicodeString Name;
  UnicodeString TypeName;
  TfsVarType Typ = fvtInt64;
  if (IsFunction) {
    int N = Element->Find(u"name");
    if (N >= 0) Name = TextOf(Element->Items(N));
    int T = Element->Find(u"type");
    if (T >= 0) {
      SetPos(Element->Items(T));
      TypeName = TextOf(Element->Items(T));
      Typ = ResolveTypeName(TypeName);
    } else {
      // A function without a type element returns a Variant.
      Typ = fvtVariant;
    }
  } else if (Element->Count() > 0) {
    Name = TextOf(Element->Items(0));
  }
  SetPos(Element);
  // Checks this scope alone, so a routine may reuse a name from an outer scope.
  if (Prog->FindLocal(Name)) Raise(SIdRedeclared + Quoted(Name));
  // A function whose type is written void is registered as a procedure, that is, as a routine
  // without a result.
  const bool IsFunc = IsFunction && Lower(TypeName) != u"void";
  auto* Proc = new TfsProcVariable(Name, Typ, TypeName, Prog, IsFunc);
  Proc->SetSourcePos(Element->Prop(u"pos"));
  Proc->SetSourceUnit(FUnitName);
  Prog->Add(Name, Proc);

  for (int i = 0; i < Element->Count(); ++i) {
    TfsXMLItem* Params = Element->Items(i);
    if (!Named(Params, u"parameters")) continue;
    // A varparams mark makes the whole var group after it pass by reference, and the flag is
    // cleared once that group is done. A varparam mark inside a group covers just the next name:
    // with varparam, A, B the parameter A is by reference and B by value.
    bool GroupByRef = false;
    for (int j = 0; j < Params->Count(); ++j) {
      TfsXMLItem* Group = Params->Items(j);
      if (Named(Group, u"varparams")) {
        GroupByRef = true;
        continue;
      }
      if (!Named(Group, u"var")) continue;
      bool NameByRef = false;
      for (int k = 0; k < Group->Count(); ++k) {
        TfsXMLItem* Child = Group->Items(k);
        if (Named(Child, u"varparam")) {
          NameByRef = true;
          continue;
        }
        if (!Named(Child, u"ident")) continue;
        SetPos(Child);
        UnicodeString ParamName = TextOf(Child);
        if (Proc->Prog()->FindLocal(ParamName)) Raise(SIdRedeclared + Quoted(ParamName));
        // The cast holds because BuildVariable creates a TfsParamItem whenever its IsParam
        // argument is true.
        auto* P = static_cast<TfsParamItem*>(
            BuildVariable(Group, Proc->Prog(), ParamName, nullptr, true, GroupByRef || NameByRef));
        // The initial value, either the declared default or the empty value of the type, is kept
        // as the default. CheckArguments reads it when a call leaves the argument out.
        P->SetDefValue(P->Value());
        Proc->Add(P);
        // The parameter is registered twice on purpose: in the routine for matching call arguments
        // by position, and in the routine's own scope so the body finds it by name.
        Proc->Prog()->Add(ParamName, P);
        NameByRef = false;
      }
      GroupByRef = false;
    }
  }
  return Proc;
}

// Builds the children from From up to but not including To; a negative To stands for the end of
// the element.
void TfsILBuilder::BuildChildren(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List, int From, int To) {
  if (To < 0) To = Element->Count();
  for (int i = From; i < To; ++i) {
    BuildStatement(Element->Items(i), Prog, List);
    if (FConsumeIL) Element->Items(i)->Discard();
  }
}

// Adds to List whatever the element describes. Declarations go to Prog instead, and an element
// with a name not listed here, such as types, builds nothing.
void TfsILBuilder::BuildStatement(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List) {
  // The statement keeps its own copy of the position, because building its parts moves FErrorPos
  // on. An element without a position leaves FErrorPos as it was.
  UnicodeString Pos;
  if (Element->ReadProp(u"pos", Pos)) FErrorPos = Pos;
  // The element's name is compared in place: no lower-cased copy per statement.
  auto Is = [Name = UnicodeStringView(Element->Name())](UnicodeStringView Kind) { return TagNamed(Name, Kind); };
  // Registers the statement's position as a line with code, after its parts have been built
  // without an error.
  auto Done = [&] { FProgram->AddCodeLine(FUnitName, Pos); };

  if (Is(u"assignstmt")) {
    BuildAssign(Element, Prog, List, Pos);
  } else if (Is(u"callstmt")) {
    auto* S = new TfsCallStmt(Prog, FUnitName, Pos);
    // The statement joins the list before its parts are built, here and in the branches below. If
    // a part raises, the statement is already held by the list and not by a bare pointer.
    List->Add(S);
    S->FDesignator = DoDesignator(Element->Items(0), Prog);
    // A second child is an operator applied to the designator itself, so the statement writes to
    // it and a read-only target has to be refused.
    if (Element->Count() > 1) {
      S->FModificator = TextOf(Element->Items(1));
      if (S->FDesignator->IsReadOnly()) Raise(SLeftCantAssigned);
    }
    Done();
  } else if (Is(u"ifstmt")) {
    auto* S = new TfsIfStmt(Prog, FUnitName, Pos);
    List->Add(S);
    S->FCondition = BuildExpression(Element->Items(0), Prog);
    for (int i = 1; i < Element->Count(); ++i) {
      TfsXMLItem* Part = Element->Items(i);
      // The if statement itself serves as the list of its then part; the else part has a list of
      // its own.
      if (Named(Part, u"thenstmt")) BuildChildren(Part, Prog, S);
      else if (Named(Part, u"elsestmt")) BuildChildren(Part, Prog, S->ElseStmt());
    }
    Done();
  } else if (Is(u"casestmt")) {
    auto* S = new TfsCaseStmt(Prog, FUnitName, Pos);
    List->Add(S);
    S->FCondition = BuildExpression(Element->Items(0), Prog);
    for (int i = 1; i < Element->Count(); ++i) {
      TfsXMLItem* Part = Element->Items(i);
      if (Named(Part, u"caseselector")) {
        if (Part->Count() != 2) continue;  // an empty branch: its values reach the else part
        SetPos(Part);
        auto* Sel = new TfsCaseSelector(Prog, FUnitName, Part->Prop(u"pos"));
        S->Add(Sel);
        Sel->FSetExpression = BuildSet(Part->Items(0), Prog);
        BuildStatement(Part->Items(1), Prog, Sel);
      } else {
        // Anything that is not a selector belongs to the else part.
        BuildStatement(Part, Prog, S->FElseStmt);
      }
    }
    Done();
  } else if (Is(u"forstmt")) {
    auto* S = new TfsForStmt(Prog, FUnitName, Pos);
    List->Add(S);
    S->FVariable = BuildLoopVariable(Element, Prog);
    S->FBeginValue = BuildExpression(Element->Items(1), Prog);
    CheckAssignable(S->FVariable, S->FBeginValue);
    // The end value sits at index 2, or at 3 when a downto mark comes before it. The body starts
    // right after it, so at 3 or 4.
    int Next = 2;
    if (Element->Count() > 2 && Named(Element->Items(2), u"downto")) {
      S->FDown = true;
      Next = 3;
    }
    S->FEndValue = BuildExpression(Element->Items(Next), Prog);
    CheckAssignable(S->FVariable, S->FEndValue);
    BuildChildren(Element, Prog, S, Next + 1);
    Done();
  } else if (Is(u"vbforstmt")) {
    auto* S = new TfsVbForStmt(Prog, FUnitName, Pos);
    List->Add(S);
    S->FVariable = BuildLoopVariable(Element, Prog);
    S->FBeginValue = BuildExpression(Element->Items(1), Prog);
    CheckAssignable(S->FVariable, S->FBeginValue);
    S->FEndValue = BuildExpression(Element->Items(2), Prog);
    CheckAssignable(S->FVariable, S->FEndValue);
    int Next = 3;
    // The step is optional. A fourth child counts as the step only if it is an expression;
    // otherwise it is already the first statement of the body.
    if (Element->Count() >= 4 && Named(Element->Items(3), u"expr")) {
      S->FStep = BuildExpression(Element->Items(3), Prog);
      CheckAssignable(S->FVariable, S->FStep);
      Next = 4;
    }
    BuildChildren(Element, Prog, S, Next);
    Done();
  } else if (Is(u"cppforstmt")) {
    auto* S = new TfsCppForStmt(Prog, FUnitName, Pos);
    List->Add(S);
    // The children are placed by position: 0 is the initial statement, 1 the condition, 2 the
    // statement run between rounds, and the body starts at 3.
    if (Element->Count() > 0) BuildStatement(Element->Items(0), Prog, S->FFirstStmt);
    if (Element->Count() > 1) S->FExpression = BuildExpression(Element->Items(1), Prog);
    else S->FExpression = nullptr;
    if (!S->FExpression) {
      // a missing condition loops until break
      auto* E = new TfsExpression(FProgram);
      E->AddConst(Variant(true));
      E->Finalize();
      S->FExpression = E;
    }
    if (Element->Count() > 2) BuildStatement(Element->Items(2), Prog, S->FSecondStmt);
    BuildChildren(Element, Prog, S, 3);
    Done();
  } else if (Is(u"whilestmt")) {
    auto* S = new TfsWhileStmt(Prog, FUnitName, Pos);
    List->Add(S);
    S->FCondition = BuildExpression(Element->Items(0), Prog);
    BuildChildren(Element, Prog, S, 1);
    Done();
  } else if (Is(u"repeatstmt")) {
    auto* S = new TfsRepeatStmt(Prog, FUnitName, Pos);
    List->Add(S);
    // The condition is the last child, or the one before an inverse mark. With body, condition and
    // inverse the count is 3, so CondIndex goes from 2 to 1 and the body is the range 0 to 1. A
    // loop without a body gives the empty range 0 to 0.
    int CondIndex = Element->Count() - 1;
    if (CondIndex >= 0 && Named(Element->Items(CondIndex), u"inverse")) {
      S->FInverseCondition = true;
      --CondIndex;
    }
    BuildChildren(Element, Prog, S, 0, CondIndex);
    S->FCondition = BuildExpression(Element->Items(CondIndex), Prog);
    Done();
  } else if (Is(u"trystmt")) {
    auto* S = new TfsTryStmt(Prog, FUnitName, Pos);
    List->Add(S);
    for (int i = 0; i < Element->Count(); ++i) {
      TfsXMLItem* Part = Element->Items(i);
      // Both kinds of handler go into FExceptStmt; FIsExcept alone tells an except part from a
      // finally part.
      if (Named(Part, u"exceptstmt")) {
        S->FIsExcept = true;
        BuildChildren(Part, Prog, S->FExceptStmt);
      } else if (Named(Part, u"finallystmt")) {
        BuildChildren(Part, Prog, S->FExceptStmt);
      } else {
        BuildStatement(Part, Prog, S);
      }
    }
    Done();
  } else if (Is(u"break")) {
    List->Add(new TfsBreakStmt(Prog, FUnitName, Pos));
    Done();
  } else if (Is(u"continue")) {
    List->Add(new TfsContinueStmt(Prog, FUnitName, Pos));
    Done();
  } else if (Is(u"exit")) {
    List->Add(new TfsExitStmt(Prog, FUnitName, Pos));
    Done();
  } else if (Is(u"return")) {
    if (Element->Count() > 0) {
      TfsXMLItem* ExprElement = Element->Items(0);
      SetPos(ExprElement);
      const UnicodeString ExprPos = ExprElement->Prop(u"pos");
      // A returned value is built as an assignment to Result followed by an exit, so the usual
      // checks on read-only targets and types apply to it.
      auto* D = new TfsDesignator(Prog);
      std::unique_ptr<TfsDesignator> Guard(D);
      auto* Item = new TfsDesignatorItem();
      Item->SetSourcePos(ExprPos);
      D->Add(Item);
      Item->SetRef(FindOrDeclare(Prog, u"Result"));
      D->Finalize();
      // MakeFast may delete the designator it is given and return another one, so the guard has to
      // let go first.
      Guard.release();
      D = MakeFast(D, Prog);
      BuildAssignment(D, ExprElement, u" ", Prog, List, ExprPos);
    }
    List->Add(new TfsExitStmt(Prog, FUnitName, Pos));
    Done();
  } else if (Is(u"with")) {
    BuildWith(Element, Prog, List);
  } else if (Is(u"delete")) {
    auto* S = new TfsCallStmt(Prog, FUnitName, Pos);
    List->Add(S);
    // The emFree mode makes DoDesignator append a call of Free to the object named.
    S->FDesignator = DoDesignator(Element->Items(0), Prog, emFree);
    Done();
  } else if (Is(u"compoundstmt")) {
    BuildChildren(Element, Prog, List);
  } else if (Is(u"uses")) {
    BuildUses(Element, Prog);
  } else if (Is(u"var")) {
    BuildVars(Element, Prog, List);
  } else if (Is(u"const")) {
    BuildConst(Element, Prog);
  } else if (Is(u"procedure") || Is(u"function")) {
    BuildRoutineBody(Element, Prog);
  }
}

// Accepts Integer, Int64, floating-point and Variant variables; a string or Boolean counter raises
// SForError. Where declarations are not required, an unknown name is created as a Variant and
// passes.
TfsCustomVariable* TfsILBuilder::BuildLoopVariable(TfsXMLItem* Element, TfsScript* Prog) {
  TfsXMLItem* Ident = Element->Items(0);
  SetPos(Ident);
  TfsCustomVariable* V = FindOrDeclare(Prog, TextOf(Ident));
  if (!V->IsKind(TfsCustomVariable::ikVariable) ||
      !(V->Typ() == fvtInt || V->Typ() == fvtFloat || V->Typ() == fvtVariant || V->Typ() == fvtInt64))
    Raise(SForError);
  return V;
}

void TfsILBuilder::BuildAssign(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List,
                               const UnicodeString& Pos) {
  // The children are target and value, or target, operator and value. A single space as Op stands
  // for plain assignment.
  TfsDesignator* D = DoDesignator(Element->Items(0), Prog);
  UnicodeString Op = u" ";
  int ExprIndex = 1;
  if (Element->Count() > 2 && Named(Element->Items(1), u"modificator")) {
    Op = TextOf(Element->Items(1));
    ExprIndex = 2;
  }
  BuildAssignment(D, Element->Items(ExprIndex), Op, Prog, List, Pos);
}

// Takes ownership of D, also when it raises. The value is built and checked against the target
// before a statement object exists.
void TfsILBuilder::BuildAssignment(TfsDesignator* D, TfsXMLItem* ExprElement, UnicodeString Op, TfsScript* Prog,
                                   TfsStatement* List, const UnicodeString& Pos) {
  std::unique_ptr<TfsDesignator> DGuard(D);
  if (D->IsReadOnly()) Raise(SLeftCantAssigned);
  std::unique_ptr<TfsExpression> E(BuildExpression(ExprElement, Prog));
  CheckAssignable(D, E.get());
  // A plain assignment may still be turned into an in-place one: when Optimize answers with an
  // operator, the choice below picks the matching statement class. An operator written in the
  // script is left as it is.
  if (Op == u" ") Op = E->Optimize(D);
  TfsAssignmentStmt* S;
  // An addition has two forms: one for a value that is a single item and one for a whole
  // expression tree.
  if (Op == u"+" && E->SingleItem()) S = new TfsAssignPlusStmt(Prog, FUnitName, Pos);
  else if (Op == u"+") S = new TfsAssignPlusTreeStmt(Prog, FUnitName, Pos);
  else if (Op == u"-") S = new TfsAssignMinusStmt(Prog, FUnitName, Pos);
  else if (Op == u"*") S = new TfsAssignMulStmt(Prog, FUnitName, Pos);
  else if (Op == u"/") S = new TfsAssignDivStmt(Prog, FUnitName, Pos);
  else if (Op == u"&") S = new TfsAssignStrCatStmt(Prog, FUnitName, Pos);
  else S = new TfsAssignmentStmt(Prog, FUnitName, Pos);
  // From here the statement holds the designator and then the expression, so both guards give up
  // their pointers.
  S->FDesignator = DGuard.release();
  List->Add(S);
  S->Optimize(E.release());
  FProgram->AddCodeLine(FUnitName, Pos);
}

// The last child is the body and the ones before it are the objects. Each object goes into a
// hidden variable, and the pair of variable name and statement is pushed on FWithList, where
// ResolveInWith finds it while the body and any later objects are built.
void TfsILBuilder::BuildWith(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List) {
  const int N = Element->Count();
  int Added = 0;
  struct PopWith {
    std::vector<std::pair<UnicodeString, TfsWithStmt*>>& L;
    int& Count;
    // Removes as many entries as this statement pushed, also when the body raises. Count refers to
    // Added, so it sees the number reached by then.
    ~PopWith() {
      for (int i = 0; i < Count && !L.empty(); ++i) L.pop_back();
    }
  } Pop{FWithList, Added};
  for (int i = 0; i < N - 1; ++i) {
    TfsXMLItem* Child = Element->Items(i);
    SetPos(Child);
    TfsDesignator* D = DoDesignator(Child, Prog);
    if (D->Typ() != fvtClass && D->Typ() != fvtVariant) {
      delete D;
      Raise(SClassRequired);
    }
    UnicodeString Name;
    // Takes the first free number. Hidden variables stay in Prog, so a second with in the same
    // scope gets _WithList_1 after _WithList_0. Names on FWithList are checked too, since an
    // enclosing with may live in another scope.
    for (int K = 0;; ++K) {
      Name = u"_WithList_" + IntText(K);
      bool Taken = Prog->FindLocal(Name) != nullptr;
      for (auto& W : FWithList)
        if (fsUpperName(W.first) == fsUpperName(Name)) Taken = true;
      if (!Taken) break;
    }
    auto* Var = new TfsVariable(Name, D->Typ(), D->TypeName());
    Prog->Add(Name, Var);
    auto* S = new TfsWithStmt(Prog, FUnitName, Child->Prop(u"pos"));
    S->FDesignator = D;
    S->FVariable = Var;
    List->Add(S);
    FWithList.emplace_back(Name, S);
    ++Added;
  }
  if (N > 0) BuildStatement(Element->Items(N - 1), Prog, List);
}

// One element may declare several names; each gets its own variable. The name is registered after
// its initialiser has been built, so the initialiser cannot see the new variable.
void TfsILBuilder::BuildVars(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List) {
  for (int i = 0; i < Element->Count(); ++i) {
    TfsXMLItem* Child = Element->Items(i);
    if (!Named(Child, u"ident")) continue;
    SetPos(Child);
    UnicodeString Name = TextOf(Child);
    if (Prog->FindLocal(Name)) Raise(SIdRedeclared + Quoted(Name));
    TfsCustomVariable* V = BuildVariable(Element, Prog, Name, List, false, false);
    Prog->Add(Name, V);
  }
}

// Makes a variable or parameter for one name of a declaration and returns it to the caller, who
// registers it. An initialiser becomes a default value for a parameter, and for a variable an
// assignment statement added to List.
TfsCustomVariable* TfsILBuilder::BuildVariable(TfsXMLItem* Element, TfsScript* Prog, const UnicodeString& Name,
                                               TfsStatement* List, bool IsParam, bool ByRef) {
  UnicodeString TypeName = u"Variant";
  bool TypeAfterNames = false;
  int TypeIndex = Element->Find(u"type");
  if (TypeIndex >= 0) {
    TypeName = TextOf(Element->Items(TypeIndex));
    // Decides which names an array or init element applies to. With the type first, as in "int a,
    // b[3]", the search below stops at the next name, so the array belongs to b alone. With the
    // type after the names, as in "a, b: array", it runs past later names and both get it.
    TypeAfterNames = TypeIndex != 0;
    SetPos(Element->Items(TypeIndex));
  }
  const TfsVarType Typ = ResolveTypeName(TypeName);
  Variant Init;
  // The value a variable holds before anything is assigned: 0 for numbers, and for objects too,
  // where it means no object; Variant and the remaining types start as Null.
  switch (Typ) {
    case fvtInt:
    case fvtFloat:
    case fvtClass:
    case fvtInt64: Init = Variant(0); break;
    case fvtBool: Init = Variant(false); break;
    case fvtChar:
    case fvtString: Init = Variant(UnicodeString()); break;
    default: Init = fsNull(); break;
  }

  TfsXMLItem* ArrayElement = nullptr;
  TfsXMLItem* InitElement = nullptr;
  int NameIndex = -1;
  const UnicodeString UName = fsUpperName(Name);
  for (int i = 0; i < Element->Count(); ++i)
    if (Named(Element->Items(i), u"ident") && fsUpperName(TextOf(Element->Items(i))) == UName) {
      NameIndex = i;
      break;
    }
  if (NameIndex >= 0) {
    for (int i = NameIndex + 1; i < Element->Count(); ++i) {
      TfsXMLItem* C = Element->Items(i);
      if (!TypeAfterNames && Named(C, u"ident")) break;
      if (Named(C, u"array")) ArrayElement = C;
      else if (Named(C, u"init")) InitElement = C;
    }
  }

  TfsArrayHelper* Helper = nullptr;
  TfsVarType ObjTyp = Typ;
  if (ArrayElement) {
    SetPos(ArrayElement);
    std::vector<std::pair<int, int>> Bounds;
    for (int i = 0; i < ArrayElement->Count(); ++i) {
      TfsXMLItem* Dim = ArrayElement->Items(i);
      if (!Named(Dim, u"dim")) continue;
      std::vector<int> Values;
      for (int j = 0; j < Dim->Count(); ++j) {
        if (!Named(Dim->Items(j), u"expr")) continue;
        std::unique_ptr<TfsExpression> E(BuildExpression(Dim->Items(j), Prog));
        // Bounds are evaluated now, while the script is being built, so the array has its size
        // before anything runs.
        Values.push_back(fsToInt(E->Value()));
      }
      // Two values are the low and high bound. One value is a count: 10 gives the bounds 0 to 9.
      if (Values.size() >= 2) Bounds.emplace_back(Values[0], Values[1]);
      else if (Values.size() == 1) Bounds.emplace_back(0, Values[0] - 1);
    }
    // An array without usable dimensions gets one element with index 0.
    if (Bounds.empty()) Bounds.emplace_back(0, 0);
    Init = fsArrayCreate(Bounds);
    // The helper keeps the element type, while the variable itself becomes an array. DoDesignator
    // later reaches the helper through RefItem when an index follows the name.
    Helper = new TfsArrayHelper(u"", static_cast<int>(Bounds.size()), Typ, TypeName);
    Prog->Add(u"", Helper);
    ObjTyp = fvtArray;
  }

  if (IsParam && InitElement && InitElement->Count() > 0) {
    std::unique_ptr<TfsExpression> E(BuildExpression(InitElement->Items(0), Prog));
    // The parameter does not exist yet, so a temporary variable of the declared type serves as the
    // target for checking the default value.
    TfsVariable Temp(u"", Typ, TypeName);
    CheckAssignable(&Temp, E.get());
    Init = E->Value();
  }

  TfsCustomVariable* V;
  if (IsParam) {
    // The fourth argument marks a parameter with a default, which lets a call leave it out.
    V = new TfsParamItem(Name, ObjTyp, TypeName, InitElement != nullptr, ByRef);
    V->SetValue(Init);
  } else if (ObjTyp == fvtChar || ObjTyp == fvtString) {
    V = new TfsStringVariable(Name, ObjTyp, TypeName);
    V->SetValue(Init);
  } else {
    V = new TfsVariable(Name, ObjTyp, TypeName);
    *V->PValue() = Init;
  }
  std::unique_ptr<TfsCustomVariable> VGuard(V);
  V->SetRefItem(Helper);
  V->SetSourcePos(FErrorPos);
  V->SetSourceUnit(FUnitName);
  V->SetOnGetVarValue(FProgram->OnGetVarValue());

  // The initial value is assigned by a statement placed in List, so it is computed when the script
  // reaches the declaration and not while it is built.
  if (InitElement && List && !IsParam && InitElement->Count() > 0) {
    const UnicodeString Pos = Element->Prop(u"pos");
    auto* D = new TfsVariableDesignator(Prog);
    // This guard comes after VGuard and is destroyed first, so after an exception the designator
    // goes before the variable it refers to.
    std::unique_ptr<TfsDesignator> DGuard(D);
    auto* Item = new TfsDesignatorItem();
    Item->SetRef(V);
    Item->SetSourcePos(Pos);
    D->Add(Item);
    D->Finalize();
    std::unique_ptr<TfsExpression> E(BuildExpression(InitElement->Items(0), Prog));
    CheckAssignable(V, E.get());
    UnicodeString Op = E->Optimize(D);
    (void)Op;  // an initialiser never refers to its own variable
    auto* S = new TfsAssignmentStmt(Prog, FUnitName, Pos);
    S->FDesignator = DGuard.release();
    List->Add(S);
    S->Optimize(E.release());
    FProgram->AddCodeLine(FUnitName, Pos);
  }
  return VGuard.release();
}

// The value is computed once at build time and the constant takes its type from the expression. An
// element with fewer than two children declares nothing.
void TfsILBuilder::BuildConst(TfsXMLItem* Element, TfsScript* Prog) {
  if (Element->Count() < 2) return;
  SetPos(Element->Items(0));
  UnicodeString Name = TextOf(Element->Items(0));
  if (Prog->FindLocal(Name)) Raise(SIdRedeclared + Quoted(Name));
  std::unique_ptr<TfsExpression> E(BuildExpression(Element->Items(1), Prog));
  auto* C = new TfsVariable(Name, E->Typ(), E->TypeName());
  *C->PValue() = E->Value();
  // Set after the value is stored. BuildAssignment refuses a target that reports itself read-only.
  C->SetIsReadOnly(true);
  C->SetSourcePos(Element->Items(0)->Prop(u"pos"));
  C->SetSourceUnit(FUnitName);
  Prog->Add(Name, C);
}

// Finds the routine declared by the first pass, reading its name the same way DeclareRoutine does,
// and builds the body in the routine's own scope.
void TfsILBuilder::BuildRoutineBody(TfsXMLItem* Element, TfsScript* Prog) {
  UnicodeString Name;
  if (Named(Element, u"function")) {
    int N = Element->Find(u"name");
    if (N >= 0) Name = TextOf(Element->Items(N));
  } else if (Element->Count() > 0) {
    Name = TextOf(Element->Items(0));
  }
  // A routine nested in another statement was not declared by the first pass: it is
  // declared where its body is met. A plain variable is never taken as its scope.
  auto* Proc = dynamic_cast<TfsProcVariable*>(Prog->FindLocal(Name));
  // A variable of the same name also ends up here, and DeclareRoutine then raises SIdRedeclared.
  if (!Proc) Proc = DeclareRoutine(Element, Prog);
  BuildProgram(Element, Proc->Prog());
}

// Builds a unit into the same scope as the program using it. The text supplied through OnGetILUnit
// comes first; when it is empty, the program elements nested in this one are built instead.
void TfsILBuilder::BuildUses(TfsXMLItem* Element, TfsScript* Prog) {
  UnicodeString Saved = FUnitName;
  FUnitName = Element->Prop(u"unit");
  UnicodeString ILText;
  if (FProgram->OnGetILUnit()) FProgram->OnGetILUnit()(FProgram, FUnitName, ILText);
  if (!ILText.empty()) {
    TfsXMLDocument Doc;
    TMemoryStream Stream;
    std::string Utf8 = UnicodeToUtf8(ILText);
    Stream.Write(Utf8.data(), static_cast<int64_t>(Utf8.size()));
    // Writing leaves the stream at its end, so it has to be rewound before the document can be
    // read.
    Stream.SetPosition(0);
    Doc.LoadFromStream(Stream);
    // Doc is gone at the end of this block. Late-bound designators therefore hold their own copy
    // of the element they need.
    BuildProgram(Doc.Root(), Prog);
  } else {
    for (int i = 0; i < Element->Count(); ++i)
      if (Named(Element->Items(i), u"program")) BuildProgram(Element->Items(i), Prog);
  }
  // Skipped when the unit raises, which is how Guarded learns the failing unit's name.
  FUnitName = Saved;
}

// Replaces an alias by the type it names, looking in the current root first and in the grammar's
// types if nothing is found there. The replacement happens once; an alias of an alias is not
// followed. A class type must also be known to the program.
TfsVarType TfsILBuilder::ResolveTypeName(const UnicodeString& TypeName) {
  UnicodeString Name = TypeName;
  TfsXMLItem* Types = FProgRoot ? FProgRoot->FindItem(u"types") : nullptr;
  int Index = Types ? Types->Find(Name) : -1;
  if (Index >= 0) {
    Name = Types->Items(Index)->Prop(u"type");
  } else if (FGrammarRoot) {
    TfsXMLItem* GTypes = FGrammarRoot->FindItem(u"types");
    int G = GTypes->Find(Name);
    if (G >= 0) Name = GTypes->Items(G)->Prop(u"type");
  }
  TfsVarType T = fsVarTypeByName(Name, FProgram);
  if (T == fvtClass && !FProgram->FindClass(Name)) Raise(SUnknownType + Quoted(Name));
  return T;
}

// An unknown name either raises or becomes a Variant. The new variable goes into FProgram and not
// into Prog, so a name first used inside a routine is shared by the whole script.
TfsCustomVariable* TfsILBuilder::FindOrDeclare(TfsScript* Prog, const UnicodeString& Name) {
  if (TfsCustomVariable* Item = Prog->Find(Name)) return Item;
  if (FNeedDeclareVars) Raise(SIdUndeclared + Quoted(Name));
  auto* V = new TfsVariable(Name, fvtVariant, u"");
  FProgram->Add(Name, V);
  return V;
}

namespace {

// A published string list takes a whole text as well as a list (Memo1.Memo := 'text').
bool TakesWholeText(TfsCustomVariable* Var, TfsCustomExpression* Expr) {
  if (Expr->Typ() != fvtString && Expr->Typ() != fvtChar && Expr->Typ() != fvtVariant) return false;
  auto* D = dynamic_cast<TfsDesignator*>(Var);
  // The last step is the one assigned to, so its property decides; the steps before it merely lead
  // there.
  if (!D || D->Count() == 0) return false;
  auto* P = dynamic_cast<TfsPropertyHelper*>(D->GetItem(D->Count() - 1)->Ref());
  return P && P->TakesText();
}

}  // namespace

// The common type check for assignments, loop values, defaults and call arguments. The error
// position must already point at the value concerned.
void TfsILBuilder::CheckAssignable(TfsCustomVariable* Var, TfsCustomExpression* Expr) {
  if (!fsAssignCompatible(Var, Expr, FProgram) && !TakesWholeText(Var, Expr))
    Raise(SIncompatibleTypes + u": " + Quoted(Var->GetFullTypeName()) + u", " +
          Quoted(Expr->GetFullTypeName()));
}

int TfsILBuilder::PlainPosition(const UnicodeString& Pos) const {
  if (Pos.empty()) return -1;
  TfsPoint P;
  try {
    P = fsSourcePosToPoint(Pos);
  } catch (const Exception&) {
    return -1;
  }
  if (P.Y < 1 || P.Y > static_cast<int>(FLineStarts.size())) return -1;
  return FLineStarts[P.Y - 1] + P.X;
}

// Returns a finished expression that the caller owns. KeepSource also stores the expression's text
// as written, which DoDesignator asks for when the routine called is a macro.
TfsExpression* TfsILBuilder::BuildExpression(TfsXMLItem* Element, TfsScript* Prog, bool KeepSource) {
  SetPos(Element);
  auto* E = new TfsExpression(FProgram);
  std::unique_ptr<TfsExpression> Guard(E);
  E->SetSourcePos(FErrorPos);
  FillExpression(E, Element, Prog);
  if (KeepSource) {
    int P0 = PlainPosition(Element->Prop(u"pos"));
    int P1 = PlainPosition(Element->Prop(u"pos1"));
    // P1 is the offset just past the end. P0 = 3 and P1 = 5 take the two characters at 3 and 4. If
    // the offsets do not fit the source text, the expression simply keeps no source.
    if (P0 >= 1 && P1 >= P0 && P1 - 1 <= static_cast<int>(FSourceText.size()))
      E->SetSource(UnicodeString(FSourceText.substr(P0 - 1, P1 - P0)));
  }
  // An empty answer means the types fit. Otherwise it is the position of the mismatch, or a single
  // space when there is no position to give, in which case FErrorPos stays. A missing operand is
  // reported first, with its own message.
  UnicodeString Bad = E->Finalize();
  if (E->MissingOperand()) Raise(u"Expression expected");
  if (!Bad.empty()) {
    if (Bad != u" ") FErrorPos = Bad;
    Raise(SIncompatibleTypes);
  }
  return Guard.release();
}

// Adds operands and operators to E in the order of the elements. A nested expr element feeds the
// same E, with no expression object of its own.
void TfsILBuilder::FillExpression(TfsExpression* E, TfsXMLItem* Element, TfsScript* Prog) {
  const int N = Element->Count();
  for (int i = 0; i < N; ++i) {
    TfsXMLItem* Child = Element->Items(i);
    SetPos(Child);
    E->SetSourcePos(FErrorPos);
    const UnicodeStringView Kind = Child->Name();
    if (TagNamed(Kind, u"op")) {
      UnicodeString Op = Lower(TextOf(Child));
      // An operator that ends its element has no operand after it and is left out. A closing
      // bracket is different, because it rightly comes last.
      if (Op != u")" && i == N - 1) continue;
      E->AddOperator(Op);
    } else if (TagNamed(Kind, u"number") || TagNamed(Kind, u"string")) {
      E->AddConst(fsLiteralToVariant(TextOf(Child)));
    } else if (TagNamed(Kind, u"dsgn")) {
      TfsCustomVariable* Plain = nullptr;
      // A null result means the operand is a plain variable, returned through Plain, so no
      // designator has to be made for it.
      if (TfsDesignator* D = DoDesignator(Child, Prog, emNone, &Plain)) E->AddDesignator(D);
      else E->AddVariable(Plain);
    } else if (TagNamed(Kind, u"set")) {
      E->AddSet(BuildSet(Child, Prog));
    } else if (TagNamed(Kind, u"new")) {
      if (Child->Count() > 0) E->AddDesignator(DoDesignator(Child->Items(0), Prog, emCreate));
    } else if (TagNamed(Kind, u"expr")) {
      FillExpression(E, Child, Prog);
    }
  }
}

TfsSetExpression* TfsILBuilder::BuildSet(TfsXMLItem* Element, TfsScript* Prog) {
  SetPos(Element);
  auto* S = new TfsSetExpression(u"", fvtVariant, u"");
  std::unique_ptr<TfsSetExpression> Guard(S);
  for (int i = 0; i < Element->Count(); ++i) {
    TfsXMLItem* C = Element->Items(i);
    // A range leaves a null entry between its bounds: the children expr, range, expr, expr, as for
    // [1..5, 7], give the entries 1, null, 5, 7. Readers of the set rely on that order.
    if (Named(C, u"expr")) S->AddEntry(BuildExpression(C, Prog));
    else if (Named(C, u"range")) S->AddEntry(nullptr);
  }
  return Guard.release();
}

// Looks Name up in the open with statements. Returns 0 if none applies, 1 if a member was found
// and the with variable was put in front of it, and 2 if D has been completed as a late-bound
// designator.
int TfsILBuilder::ResolveInWith(TfsDesignator* D, TfsDesignatorItem* Item, const UnicodeString& Name,
                                TfsXMLItem* Element, TfsScript* Prog) {
  // Runs from the innermost with outwards, so an inner object hides members of an outer one. An
  // entry whose variable is not local to Prog belongs to another routine and is passed over.
  for (size_t k = FWithList.size(); k-- > 0;) {
    TfsCustomVariable* WithVar = Prog->FindLocal(FWithList[k].first);
    if (!WithVar) continue;
    if (WithVar->Typ() == fvtVariant) {
      // The members of a Variant are unknown at build time, so a name the program already knows
      // wins over the object.
      if (Prog->Find(Name)) return 0;
      Item->SetRef(WithVar);
      D->Finalize();
      // The copy gets the hidden variable as its first node, so Caption becomes
      // _WithList_0.Caption. It can then be resolved later, when FWithList is no longer filled.
      auto* Copy = new TfsXMLItem();
      Copy->Assign(Element);
      auto* First = new TfsXMLItem();
      First->SetName(u"node");
      First->SetProp(u"text", WithVar->Name());
      First->SetProp(u"pos", Item->SourcePos());
      Copy->InsertItem(0, First);
      D->SetLateBindingXmlSource(Copy);
      return 2;
    }
    TfsClassVariable* Cls = FProgram->FindClass(WithVar->TypeName());
    if (!Cls) Raise(SUnknownType + Quoted(WithVar->TypeName()));
    // The member step stays last in D, so arguments and further steps attach to it and not to the
    // with variable.
    if (TfsCustomHelper* Member = Cls->Find(Name)) {
      Item->SetRef(Member);
      auto* Front = new TfsDesignatorItem();
      Front->SetRef(WithVar);
      Front->SetSourcePos(Item->SourcePos());
      D->Add(Front);
      // move the new front step before the member step
      D->Remove(Front);
      D->InsertFront(Front);
      return 1;
    }
  }
  return 0;
}

// Swaps a general designator for the special class of its kind. The result may be another object,
// in which case D has been deleted, so callers must go on with the returned pointer.
TfsDesignator* TfsILBuilder::MakeFast(TfsDesignator* D, TfsScript* Prog) {
  TfsDesignator* Fast = nullptr;
  switch (D->Kind()) {
    case dkVariable: Fast = new TfsVariableDesignator(Prog); break;
    case dkStringArray: Fast = new TfsStringDesignator(Prog); break;
    case dkArray: Fast = new TfsArrayDesignator(Prog); break;
    default: return D;
  }
  Fast->Borrow(D);
  Fast->SetNeedResult(D->NeedResult());
  delete D;
  return Fast;
}

// Completes and checks the arguments of each step, moving FErrorPos along so an error points at
// the step or argument concerned.
void TfsILBuilder::CheckArguments(TfsDesignator* D) {
  for (int i = 0; i < D->Count(); ++i) {
    TfsDesignatorItem* Item = D->GetItem(i);
    TfsCustomVariable* Ref = Item->Ref();
    if (!Ref || Ref->IsKind(TfsCustomVariable::ikDesignator)) continue;
    FErrorPos = Item->SourcePos();
    if (Item->Count() < Ref->GetNumberOfRequiredParams()) Raise(SNotEnoughParams);
    if (Item->Count() > Ref->Count()) Raise(STooManyParams);
    // Fills in omitted arguments. A routine with parameters A and B = 5, called with one argument,
    // gets a constant 5 as the second, so the step ends up with one argument per parameter.
    for (int j = Item->Count(); j < Ref->Count(); ++j) {
      auto* E = new TfsExpression(FProgram);
      E->AddConst(Ref->GetParam(j)->DefValue());
      E->Finalize();
      Item->Add(E);
    }
    for (int j = 0; j < Item->Count(); ++j) {
      TfsCustomExpression* Arg = Item->Items(j);
      if (Arg->HasSourcePos()) FErrorPos = Arg->SourcePos();
      CheckAssignable(Ref->GetParam(j), Arg);
    }
  }
}

// Resolves a chain such as a.b[c].d step by step, where the type reached so far decides how the
// next node is read. The caller owns the result. With PlainRead given, a null result means the
// variable is in *PlainRead instead.
TfsDesignator* TfsILBuilder::DoDesignator(TfsXMLItem* Element, TfsScript* Prog, TfsEmitOp EmitOp,
                                          TfsCustomVariable** PlainRead) {
  // The short way is closed while a with is open, because the name might be a member of that
  // object.
  if (PlainRead && EmitOp == emNone && FWithList.empty() && Element->Count() == 1 &&
      TagNamed(Element->Items(0)->Name(), u"node")) {
    // A plain variable read, the commonest operand, without a designator made and dropped.
    TfsXMLItem* Child = Element->Items(0);
    SetPos(Child);
    TfsCustomVariable* Var = FindOrDeclare(Prog, TextOf(Child));
    if (Var->IsKind(TfsCustomVariable::ikVariable) && Var->Count() == 0) {
      // the position as checking the designator's arguments would have left it
      FErrorPos = TfsSourcePos(FErrorPos).Get();
      *PlainRead = Var;
      return nullptr;
    }
    // anything else takes the general way; the name is declared by now and found again
  }
  auto* D = new TfsDesignator(Prog);
  std::unique_ptr<TfsDesignator> Guard(D);
  // Ends the build of this designator and keeps a copy of the whole element, from which
  // fsBuildLateDesignator can resolve it once the values are known. A copy is needed because the
  // element itself may be discarded after building.
  auto LateBound = [&]() {
    D->Finalize();
    auto* Copy = new TfsXMLItem();
    Copy->Assign(Element);
    D->SetLateBindingXmlSource(Copy);
    return Guard.release();
  };
  const int N = Element->Count();
  for (int i = 0; i < N; ++i) {
    TfsXMLItem* Child = Element->Items(i);
    SetPos(Child);
    const UnicodeStringView Kind = Child->Name();
    if (TagNamed(Kind, u"node")) {
      const UnicodeString Text = TextOf(Child);
      if (D->Count() == 0) {
        auto* Item = new TfsDesignatorItem();
        Item->SetSourcePos(FErrorPos);
        D->Add(Item);
        int With = ResolveInWith(D, Item, Text, Element, Prog);
        // With 1 the member is already set and with 2 nothing is left to do; with 0 the name is
        // looked up as an ordinary identifier.
        if (With == 2) return Guard.release();
        if (With == 0) Item->SetRef(FindOrDeclare(Prog, Text));
        // The class name gets a Create step behind it. Constructor arguments come as later expr
        // children and attach to the last step, which is then Create.
        if (EmitOp == emCreate) {
          auto* Cls = dynamic_cast<TfsClassVariable*>(D->GetItem(D->Count() - 1)->Ref());
          if (!Cls) Raise(SClassRequired);
          TfsCustomHelper* Create = Cls->Find(u"Create");
          if (!Create) Raise(SIdUndeclared + Quoted(u"Create"));
          auto* CreateItem = new TfsDesignatorItem();
          CreateItem->SetSourcePos(FErrorPos);
          CreateItem->SetRef(Create);
          D->Add(CreateItem);
        }
        continue;
      }
      TfsDesignatorItem* Prev = D->GetItem(D->Count() - 1);
      TfsCustomVariable* PrevRef = Prev->Ref();
      auto* Method = dynamic_cast<TfsMethodHelper*>(PrevRef);
      // A method that needs an index must be followed by a bracket. The flag records that the
      // bracket has been seen, so the node after the index is read as a normal step.
      if (Method && Method->IndexMethod() && !Prev->Flag()) {
        Prev->SetFlag(true);
        if (Text != u"[") Raise(SIndexRequired);
        continue;
      }
      TfsVarType PrevTyp = PrevRef ? PrevRef->Typ() : fvtVariant;
      UnicodeString PrevTypeName = PrevRef ? PrevRef->TypeName() : UnicodeString();
      auto* Item = new TfsDesignatorItem();
      Item->SetSourcePos(FErrorPos);
      std::unique_ptr<TfsDesignatorItem> ItemGuard(Item);
      if (PrevTyp == fvtVariant) {
        // Only stored values decide at build time; calling a routine to learn its value
        // here would run it while the program is being compiled.
        Variant V = fsNull();
        const bool Stored = PrevRef && PrevRef->IsKind(TfsCustomVariable::ikVariable | TfsCustomVariable::ikParam);
        if (Stored) V = *PrevRef->PValue();
        // Without a value there is no type to go by. While building, the designator is postponed;
        // when it is already being resolved late, a member of a stored empty value is an error.
        if (fsIsNull(V) || fsIsEmpty(V)) {
          // Reading, writing or calling a member of nil fails, in every language alike.
          if (FLate && Stored && Text != u"[") fsRaiseNilObject(Text);
          return LateBound();
        }
        if (fsIsString(V)) {
          PrevTyp = fvtString;
        } else if (fsVarType(V) == varDispatch) {
          // every later member is an automation member bound by name when it runs
          ItemGuard.reset();
          for (int j = i; j < N; ++j) {
            TfsXMLItem* C = Element->Items(j);
            SetPos(C);
            if (Named(C, u"node")) {
              if (TextOf(C) == u"[") continue;
              auto* Ole = new TfsOLEHelper(TextOf(C));
              Prog->Add(u"", Ole);
              auto* OleItem = new TfsDesignatorItem();
              OleItem->SetSourcePos(FErrorPos);
              OleItem->SetRef(Ole);
              D->Add(OleItem);
            } else if (Named(C, u"expr")) {
              TfsDesignatorItem* Last = D->GetItem(D->Count() - 1);
              Last->Add(BuildExpression(C, Prog));
              // One parameter is added per argument, so the helper's parameter count matches the
              // call.
              Last->Ref()->Add(new TfsParamItem(u"", fvtVariant, u"", false, false));
            }
          }
          D->Finalize();
          return Guard.release();
        } else if (fsIsArray(V)) {
          // An array value has no members, so an index must follow; the element is reached through
          // the shared helper looked up by name.
          if (Text != u"[") Raise(SIndexRequired);
          Item->SetRef(Prog->Find(u"__ArrayHelper"));
          if (!Item->Ref()) Raise(SArrayRequired);
          D->Add(ItemGuard.release());
          continue;
        } else {
          // taken as an object reference: it must name a live object
          int64_t Handle = fsToInt64(V);
          // Zero means no object yet and is treated like an empty Variant, postponed or raised.
          if (Handle == 0) {
            if (FLate && Text != u"[") fsRaiseNilObject(Text);
            return LateBound();
          }
          // The object's actual class supplies the members. If the program has no class for it,
          // the registry's class name is used, and the lookup below may then raise SUnknownType.
          TfsClassVariable* ObjClass = fsFindClassOfObject(FProgram, Handle);
          PrevTypeName = ObjClass ? ObjClass->Name() : TfsObjectRegistry::Instance().ClassNameOf(Handle);
          PrevTyp = fvtClass;
        }
      }
      if (PrevTyp == fvtString) {
        if (Text != u"[") Raise(SStringError);
        Item->SetRef(Prog->Find(u"__StringHelper"));
        if (!Item->Ref()) Raise(SStringError);
      } else if (PrevTyp == fvtClass) {
        TfsClassVariable* Cls = FProgram->FindClass(PrevTypeName);
        if (!Cls) Raise(SUnknownType + Quoted(PrevTypeName));
        if (Text == u"[") {
          // The bracket has been consumed by this node. Without the flag, an indexed default
          // property would ask for a second bracket at the next step.
          Item->SetFlag(true);
          if (!Cls->DefProperty()) {
            UnicodeString Msg = SClassError;
            // The text can be replaced at start-up, so one without %s is raised as it stands.
            size_t P = Msg.find(u"%s");
            if (P != UnicodeString::npos) Msg.replace(P, 2, PrevTypeName);
            Raise(Msg);
          }
          Item->SetRef(Cls->DefProperty());
        } else if (TfsCustomHelper* Member = Cls->Find(Text)) {
          Item->SetRef(Member);
        } else {
          Variant PV = fsNull();
          if (PrevRef && PrevRef->IsKind(TfsCustomVariable::ikVariable | TfsCustomVariable::ikParam))
            PV = *PrevRef->PValue();
          // A step that is neither a variable nor a parameter leaves PV Null and so counts as
          // having no object.
          bool NoObject = fsIsNull(PV) || fsIsEmpty(PV) || (!fsIsString(PV) && !fsIsArray(PV) && fsToInt64(PV) == 0);
          if (NoObject && !FProgram->IsRunning() && FProgram->UseClassLateBinding()) {
            // The steps built so far are removed down to the first one, since the whole element
            // will be resolved again from the copy. The type is set to Variant because the real
            // one is not known yet.
            while (D->Count() > 1) {
              TfsItemList* Last = D->RawItem(D->Count() - 1);
              D->Remove(Last);
              delete Last;
            }
            D->Finalize();
            D->SetTyp(fvtVariant);
            auto* Copy = new TfsXMLItem();
            Copy->Assign(Element);
            D->SetLateBindingXmlSource(Copy);
            return Guard.release();
          }
          Raise(SIdUndeclared + Quoted(Text));
        }
      } else if (PrevTyp == fvtArray) {
        // This is the helper BuildVariable attached to the array variable, and it carries the
        // element type.
        Item->SetRef(PrevRef->RefItem());
        if (!Item->Ref()) Raise(SArrayRequired);
      } else {
        Raise(SArrayRequired);
      }
      D->Add(ItemGuard.release());
    } else if (TagNamed(Kind, u"expr")) {
      // Arguments and indexes belong to the step before them, so one that comes before any step is
      // ignored.
      if (D->Count() == 0) continue;
      TfsDesignatorItem* Last = D->GetItem(D->Count() - 1);
      TfsCustomVariable* Callee = Last->Ref();
      Last->Add(BuildExpression(Child, Prog, Callee && Callee->IsMacro()));
    } else if (TagNamed(Kind, u"addr")) {
      // An address such as @Handler is exactly two elements, the mark and the name. It becomes a
      // string variable holding the name, so the value passed on is the text 'Handler'.
      if (N != 2) Raise(SVarRequired);
      TfsXMLItem* Target = Element->Items(1);
      SetPos(Target);
      auto* S = new TfsStringVariable(u"", fvtString, u"");
      S->SetValue(Variant(TextOf(Target)));
      Prog->Add(u"", S);
      auto* Item = new TfsDesignatorItem();
      Item->SetSourcePos(FErrorPos);
      Item->SetRef(S);
      D->Add(Item);
      break;
    }
  }
  // Turns "delete Obj" into Obj.Free. The last step must give an object or a Variant, and Free is
  // taken from TObject whatever the object's own class is.
  if (EmitOp == emFree) {
    TfsCustomVariable* Last = D->Count() ? D->GetItem(D->Count() - 1)->Ref() : nullptr;
    if (!Last || (Last->Typ() != fvtClass && Last->Typ() != fvtVariant)) Raise(SClassRequired);
    TfsClassVariable* TObject = FProgram->FindClass(u"TObject");
    TfsCustomHelper* Free = TObject ? TObject->Find(u"Free") : nullptr;
    if (!Free) Raise(SIdUndeclared + Quoted(u"Free"));
    auto* Item = new TfsDesignatorItem();
    Item->SetSourcePos(FErrorPos);
    Item->SetRef(Free);
    D->Add(Item);
  }
  D->Finalize();
  // The longer way may also end in a plain variable. It is checked while D still exists, and the
  // guard then deletes D on return.
  if (PlainRead && D->Kind() == dkVariable) {
    CheckArguments(D);
    *PlainRead = D->RefItem();
    return nullptr;
  }
  // The guard lets go because MakeFast may delete D, and takes the result again because
  // CheckArguments can raise.
  Guard.release();
  D = MakeFast(D, Prog);
  Guard.reset(D);
  CheckArguments(D);
  return Guard.release();
}

// ---------------------------------------------------------------- late binding

TfsDesignator* fsBuildLateDesignator(TfsXMLItem* Source, TfsScript* Script) {
  TfsILBuilder Builder(Script, nullptr, true, UnicodeStringView());
  // Turns a member access on a stored empty value or object handle 0 into an error; without it
  // such a designator would be postponed again.
  Builder.FLate = true;
  return Builder.DoDesignator(Source, Script, emNone);
}

// Deletes the item where its type is complete, so code that knows just the name TfsXMLItem can
// still have its destructor run. Null is allowed.
void fsFreeXMLItem(TfsXMLItem* Item) { delete Item; }

}  // namespace vemora
