// Stand-ins of the database routines the bank-slip run calls: the slip number of a title, its
// open and updated value, its installment text and the beneficiary code in the bank's format.
#include "erpdb/routines_bank_slips.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"
#include "platform/core/Extenso.h"

namespace erpdb {

void registerBankSlipRoutines();

namespace bank_slips {
namespace {
std::mutex mutexChamadas;
std::vector<double> chamadas;
std::atomic<bool> falhar{false};
} // namespace

std::vector<double> chamadasGeraNossoNumero()
{
    std::lock_guard<std::mutex> l(mutexChamadas);
    return chamadas;
}

void limpaChamadasGeraNossoNumero()
{
    std::lock_guard<std::mutex> l(mutexChamadas);
    chamadas.clear();
}

void falhaGeraNossoNumero(bool f) { falhar = f; }
} // namespace bank_slips

namespace {

using engine::RoutineContext;
using engine::Value;

std::string digitos(const std::string& s)
{
    std::string d;
    for (char ch : s)
        if (ch >= '0' && ch <= '9') d += ch;
    return d;
}

// The open value: value less what was received; null for an unknown title.
Value valorAberto(engine::Connection& c, const Value& titulo)
{
    return c.scalar("SELECT NVL(VALOR, 0) - NVL(VALOR_RECEBIDO, 0) FROM KALVO_FIN.TITULO_RECEBER "
                    "WHERE SEQUENCIAL_TITULO_RECEBER = :1", {titulo});
}

} // namespace

void registerBankSlipRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::ParamMode;
        auto& reg = engine::Registry::instance();

        // The next slip number of the title's numbering (the bank's when it numbers per bank,
        // "B" or none; else the account's: the correspondent account, the title's own, the bank's
        // default), stored as the last used and in the title's NUMERO_TITULO_BANCO.
        reg.addProcedure("KALVO_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO", [](RoutineContext& ctx, std::vector<Value>& args) {
            const Value titulo = args.empty() ? Value() : args[0];
            {
                std::lock_guard<std::mutex> l(bank_slips::mutexChamadas);
                bank_slips::chamadas.push_back(titulo.asReal());
            }
            if (bank_slips::falhar)
                engine::raiseApplicationError(20101, "Falha ao gerar o nosso número do título.");
            auto& c = ctx.connection;
            const Value banco = c.scalar("SELECT NVL(T.BANCO_CORRESPONDENTE, T.CODIGO_BANCO) FROM KALVO_FIN.TITULO_RECEBER T "
                                         "WHERE T.SEQUENCIAL_TITULO_RECEBER = :1", {titulo});
            if (banco.isNull())
                engine::raiseApplicationError(20102, "Título sem banco: não há nosso número a gerar.");
            const Value conta = c.scalar(
                "SELECT NVL(T.SEQ_CONTA_CORRESPONDENTE, NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)) "
                "FROM KALVO_FIN.TITULO_RECEBER T, KALVO_FIN.BANCO B "
                "WHERE B.CODIGO_BANCO = NVL(T.BANCO_CORRESPONDENTE, T.CODIGO_BANCO) AND T.SEQUENCIAL_TITULO_RECEBER = :1", {titulo});
            const std::string tipo = c.scalar("SELECT NVL(TIPO_NUMERACAO_BOLETO, 'B') FROM KALVO_FIN.BANCO WHERE CODIGO_BANCO = :1",
                                              {banco}).asText();
            Value proximo;
            if (tipo == "C") {
                proximo = c.scalar("SELECT NVL(NUMERO_BOLETO, NVL(NOSSO_NUMERO_INI, 1) - 1) + 1 FROM KALVO_FIN.CONTA_CORRENTE "
                                   "WHERE SEQUENCIAL_CONTA_CORRENTE = :1", {conta});
                if (proximo.isNull())
                    engine::raiseApplicationError(20103, "Conta corrente do título não encontrada.");
                c.execute("UPDATE KALVO_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = :1 WHERE SEQUENCIAL_CONTA_CORRENTE = :2",
                          {proximo, conta});
            } else {
                proximo = c.scalar("SELECT NVL(NUMERO_BOLETO, 0) + 1 FROM KALVO_FIN.BANCO WHERE CODIGO_BANCO = :1", {banco});
                c.execute("UPDATE KALVO_FIN.BANCO SET NUMERO_BOLETO = :1 WHERE CODIGO_BANCO = :2", {proximo, banco});
            }
            c.execute("UPDATE KALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = :1 WHERE SEQUENCIAL_TITULO_RECEBER = :2",
                      {Value(std::to_string(proximo.asInteger())), titulo});
        }, {ParamMode::In});

        // An amount in words ("mil e quinhentos reais e quarenta centavos"); null stays null.
        reg.addFunction("KALVO.EXTENSO", [](RoutineContext&, const std::vector<Value>& args) {
            if (args[0].isNull()) return Value();
            return Value(plat::extenso::Extenso(args[0].asReal()).toStdString());
        }, 1, 1);

        // The title's open value at a date (the stand-in has no partial receipts by date).
        reg.addFunction("KALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO", [](RoutineContext& ctx, const std::vector<Value>& args) {
            return valorAberto(ctx.connection, args[0]);
        }, 2, 2);

        // The open value updated to a date: the fine once and the daily interest for each day
        // past the due date, rounded to cents.
        reg.addFunction("KALVO_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO", [](RoutineContext& ctx, const std::vector<Value>& args) {
            const Value aberto = valorAberto(ctx.connection, args[0]);
            if (aberto.isNull() || args[1].isNull()) return aberto;
            const Value venc = ctx.connection.scalar("SELECT DATA_VENCIMENTO FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1", {args[0]});
            const double dias = venc.isNull() ? 0 : std::floor(args[1].asReal()) - std::floor(venc.asReal());
            if (dias <= 0) return aberto;
            const double multa = ctx.connection.scalar("SELECT NVL(MULTA, 0) FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1", {args[0]}).asReal();
            const double mora = ctx.connection.scalar("SELECT NVL(MORA_DIARIA, 0) FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1", {args[0]}).asReal();
            const double v = aberto.asReal() * (1 + multa / 100) + mora * dias;
            return Value(std::round(v * 100) / 100);
        }, 2, 2);

        // The installment of a title as three digits: the digits after the last "/" or "-" of its
        // number, "001" when there are none.
        reg.addFunction("KALVO_FIN.PARCELA", [](RoutineContext& ctx, const std::vector<Value>& args) {
            const std::string numero = ctx.connection.scalar(
                "SELECT NUMERO_TITULO FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1", {args[0]}).asText();
            const auto corte = numero.find_last_of("/-");
            std::string d = corte == std::string::npos ? std::string() : digitos(numero.substr(corte + 1));
            if (d.empty()) d = "1";
            while (d.size() < 3) d = "0" + d;
            return Value(d);
        }, 1, 1);

        // The beneficiary code as the bank's remittance files write it: its digits with the last
        // one (the check digit) after a "-"; null stays null.
        reg.addFunction("KALVO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE", [](RoutineContext&, const std::vector<Value>& args) {
            if (args.size() < 2 || args[1].isNull()) return Value();
            const std::string d = digitos(args[1].asText());
            if (d.size() < 2) return Value(d);
            return Value(d.substr(0, d.size() - 1) + "-" + d.substr(d.size() - 1));
        }, 2, 2, true);
    });
}

} // namespace erpdb
