// The SQL database, table and query objects that templates place on their data pages, and the
// query's statement run.

#include "engine/frxDBXComponents.h"
#include "bindings/fs_bindings.h"
#include "bindings/fs_bindings_p.h"

namespace vemora {

namespace {

class TfrxDBXModule : public TfsBindingModule {
 public:
  explicit TfrxDBXModule(TfsScript* AScript) : TfsBindingModule(AScript) {
    AddClasses({
        {u"TfrxDBXDatabase", u"TfrxCustomDatabase", fsInfoOf<TfrxDBXDatabase>},
        {u"TfrxDBXTable", u"TfrxCustomTable", fsInfoOf<TfrxDBXTable>},
        {u"TfrxDBXQuery", u"TfrxCustomQuery", fsInfoOf<TfrxDBXQuery>,
         {fsMethod(u"procedure ExecSQL",
                   [](TfsCall& C) {
                     auto* Q = C.Self<TfrxDBXQuery>();
                     // The values the script gave the parameters go with the statement, bound
                     // as values: the SQL text stays exactly what the template says. Without
                     // this copy the statement would run with the values of the query's last
                     // opening (none before the first), and what the script set would be lost.
                     Q->UpdateParams();
                     Q->Query()->ExecSQL();
                     return Variant(0);
                   })}},
    });
  }
};

}  // namespace

TfsRTTIModule* frxNewDBXModule(TfsScript* AScript) { return new TfrxDBXModule(AScript); }

}  // namespace vemora
