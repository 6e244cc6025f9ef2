// Stand-ins of the occurrences of payable titles: the user's right on an occurrence type, and
// the trigger of KALVO_FIN.HISTORICO_OCORRENCIA that carries a title-updating occurrence into the
// title when the occurrence is stored or deleted.
//
// The title-updating types (ATUALIZA_TITULO 1) this database knows:
// - the rebate (TIPO_COMPLEMENTO N, CAMPO_MODIFICACAO A, TIPO_MODIFICACAO A): the title's
//   ABATIMENTO is the sum of the amounts of its rebate occurrences;
// - the due-date extension (TIPO_COMPLEMENTO D, the date typed as ddmmyyyy): the title's
//   DATA_VENCIMENTO is the date of its newest extension, or its original due date without any.
// Both are worked out again from the occurrences that remain, so a delete undoes its occurrence.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerPayableOccurrenceRoutines();

namespace {

using engine::RoutineContext;
using engine::RowChange;
using engine::RowEvent;
using engine::Value;

void atualizaTitulo(engine::Connection& c, const Value& titulo, const Value& tipo)
{
    auto t = c.prepare("SELECT NVL(ATUALIZA_TITULO, 0), TIPO_COMPLEMENTO, CAMPO_MODIFICACAO, TIPO_MODIFICACAO "
                       "FROM KALVO_FIN.OCORRENCIA_PAGAR WHERE ID_OCORRENCIA_PAGAR = :tipo");
    t->bind("tipo", tipo);
    if (!t->next() || t->column(0).asReal() != 1) return;
    const std::string complemento = t->column(1).isNull() ? std::string() : t->column(1).asText();
    const std::string campo = t->column(2).isNull() ? std::string() : t->column(2).asText();
    const std::string modificacao = t->column(3).isNull() ? std::string() : t->column(3).asText();
    if (complemento == "N" && campo == "A" && modificacao == "A") {
        c.execute("UPDATE KALVO_FIN.TITULO_PAGAR SET ABATIMENTO = NVL((SELECT SUM(TO_NUMBER(H.COMPLEMENTO))"
                  "  FROM KALVO_FIN.HISTORICO_OCORRENCIA H, KALVO_FIN.OCORRENCIA_PAGAR O"
                  " WHERE H.SEQUENCIAL_TITULO_PAGAR = :titulo AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR"
                  "   AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.TIPO_MODIFICACAO = 'A'"
                  "   AND O.ATUALIZA_TITULO = 1), 0)"
                  " WHERE SEQUENCIAL_TITULO_PAGAR = :titulo",
                  {titulo});
    } else if (complemento == "D") {
        auto ultima = c.prepare("SELECT H.COMPLEMENTO FROM KALVO_FIN.HISTORICO_OCORRENCIA H, KALVO_FIN.OCORRENCIA_PAGAR O"
                                " WHERE H.SEQUENCIAL_TITULO_PAGAR = :titulo AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR"
                                "   AND O.TIPO_COMPLEMENTO = 'D' AND O.ATUALIZA_TITULO = 1"
                                " ORDER BY H.DATA_CRIACAO DESC, H.ID_HISTORICO_OCORRENCIA DESC");
        ultima->bind("titulo", titulo);
        const Value data = ultima->next() ? ultima->column(0) : Value();
        if (!data.isNull() && (data.asText().size() != 8 || data.asText().find_first_not_of("0123456789") != std::string::npos))
            engine::raiseApplicationError(20001, "Data da ocorrência inválida: " + data.asText());
        c.execute("UPDATE KALVO_FIN.TITULO_PAGAR SET DATA_VENCIMENTO = NVL(TO_DATE(:data, 'DDMMYYYY'), DATA_VENCIMENTO_ORIGINAL)"
                  " WHERE SEQUENCIAL_TITULO_PAGAR = :titulo",
                  {data, titulo});
    }
}

} // namespace

void registerPayableOccurrenceRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // (occurrence type) -> 1 when the database user may record it: a type listed in
        // KALVO_FIN.OCORRENCIA_PAGAR_USUARIO only for its users, any other type for everyone;
        // 0 for no type.
        reg.addFunction("KALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO", [](RoutineContext& ctx, const std::vector<Value>& a) {
            if (a.empty() || a[0].isNull()) return Value(0);
            const Value restrito = ctx.connection.scalar(
                "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM KALVO_FIN.OCORRENCIA_PAGAR_USUARIO U WHERE U.ID_OCORRENCIA_PAGAR = :tipo)"
                "              OR EXISTS (SELECT 1 FROM KALVO_FIN.OCORRENCIA_PAGAR_USUARIO U WHERE U.ID_OCORRENCIA_PAGAR = :tipo"
                "                            AND U.USERNAME = USER) THEN 1 ELSE 0 END FROM DUAL",
                {a[0]});
            return Value(restrito.asReal() == 1 ? 1 : 0);
        }, 1, 1);

        reg.addRowTrigger("KALVO_FIN.TG_HISTORICO_OCORRENCIA_TITULO", "KALVO_FIN.HISTORICO_OCORRENCIA",
                          {RowChange::Insert, RowChange::Delete}, [](RoutineContext& ctx, const RowEvent& ev) {
                              atualizaTitulo(ctx.connection, ev["SEQUENCIAL_TITULO_PAGAR"], ev["ID_OCORRENCIA_PAGAR"]);
                          });
    });
}

} // namespace erpdb
