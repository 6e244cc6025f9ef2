/*
 * Every class offers the same two things: its name in kClasse and a membros template that passes
 * each listed member to a visitor as a name and a const reference. One generic visitor can
 * therefore walk a whole message, going from romaneio through pedido down to entrada and caixa.
 * The lists and the nested batch are held by unique_ptr, so a message owns its whole tree and is
 * filled by moving finished parts into it. Because of that ownership romaneio, pedido and caixa
 * can be moved but not copied.
 */
#pragma once
// The messages of the meat-traceability service: per sales order of a shipping manifest, the
// boxes that left (caixa, with its deboning batch) and where their raw material came from
// (entrada: slaughter batch, carcass, farm and its documents). Plain data; each class lists its
// members in the service's field order (membros), which is the order they are written in.
#include <memory>
#include <vector>
#include <QString>
#include <QtGlobal>

namespace WSIntegracaoSafeTrace {

struct loteDesossa {
    static constexpr const char* kClasse = "loteDesossa";
    QString inter;

    // The visitor gets the name as a separate literal, so renaming the C++ field does not change
    // the name it sees.
    template <class V> void membros(V&& v) const { v("inter", inter); }
};

struct caixa {
    static constexpr const char* kClasse = "caixa";
    int codigoArquivo = 0;
    QString numeroPedido;
    qint64 codigoProduto = 0;
    QString nomeProduto, pesoLiquidoProduto, idCaixa, dataDesossa;
    // The type is written with its namespace because the member bears the same name and hides it
    // inside this class. It stays null until a batch is assigned.
    std::unique_ptr<WSIntegracaoSafeTrace::loteDesossa> loteDesossa;
    QString sifFrigorifico, numeroNota, palete;
    qint64 cnpjDestino = 0;

    template <class V> void membros(V&& v) const
    {
        v("codigoArquivo", codigoArquivo);
        v("numeroPedido", numeroPedido);
        v("codigoProduto", codigoProduto);
        v("nomeProduto", nomeProduto);
        v("pesoLiquidoProduto", pesoLiquidoProduto);
        v("idCaixa", idCaixa);
        v("dataDesossa", dataDesossa);
        // The visitor receives the unique_ptr itself, not the batch, so it needs its own case for
        // this type and for a null pointer.
        v("loteDesossa", loteDesossa);
        v("sifFrigorifico", sifFrigorifico);
        v("numeroNota", numeroNota);
        v("palete", palete);
        v("cnpjDestino", cnpjDestino);
    }
};

struct entrada {
    static constexpr const char* kClasse = "entrada";
    int codigoArquivo = 0;
    QString numeroPedido, dataAbate, loteAbate, sequencialAbateLote, sexo, idBanda;
    int qtdeDentes = 0;
    // Here loteDesossa is plain text, while in caixa the same name is a nested object; a visitor
    // sees two different types under one name.
    QString acabamento, pesoCarcacaQuente, dataDesossa, loteDesossa, nomeQuarto, sifFrigorifico,
        razaosocialFrigorifico;
    qint64 cnpjFrigorifico = 0;
    QString ufFrigorifico, municipioFrigorifico, nomePropriedade, razaoSocialPropriedade;
    qint64 cnpjPropriedade = 0;
    QString ufPropriedade, nirfPropriedade, municipioPropriedade, latitudePropriedade, longitudePropriedade, CAR,
        codPropriedade, nfPropriedade, GTA, sifDesossa;

    // Nothing ties this list to the declarations above: a field added there but not here compiles
    // and is never visited. Numbers that were not filled in arrive as 0, with no mark that they
    // are unset.
    template <class V> void membros(V&& v) const
    {
        v("codigoArquivo", codigoArquivo);
        v("numeroPedido", numeroPedido);
        v("dataAbate", dataAbate);
        v("loteAbate", loteAbate);
        v("sequencialAbateLote", sequencialAbateLote);
        v("sexo", sexo);
        v("idBanda", idBanda);
        v("qtdeDentes", qtdeDentes);
        v("acabamento", acabamento);
        v("pesoCarcacaQuente", pesoCarcacaQuente);
        v("dataDesossa", dataDesossa);
        v("loteDesossa", loteDesossa);
        v("nomeQuarto", nomeQuarto);
        v("sifFrigorifico", sifFrigorifico);
        v("razaosocialFrigorifico", razaosocialFrigorifico);
        v("cnpjFrigorifico", cnpjFrigorifico);
        v("ufFrigorifico", ufFrigorifico);
        v("municipioFrigorifico", municipioFrigorifico);
        v("nomePropriedade", nomePropriedade);
        v("razaoSocialPropriedade", razaoSocialPropriedade);
        v("cnpjPropriedade", cnpjPropriedade);
        v("ufPropriedade", ufPropriedade);
        v("nirfPropriedade", nirfPropriedade);
        v("municipioPropriedade", municipioPropriedade);
        v("latitudePropriedade", latitudePropriedade);
        v("longitudePropriedade", longitudePropriedade);
        v("CAR", CAR);
        v("codPropriedade", codPropriedade);
        v("nfPropriedade", nfPropriedade);
        v("GTA", GTA);
        v("sifDesossa", sifDesossa);
    }
};

// A list member: assigned whole through its setter, which marks it present.
template <class T>
struct Lista {
    std::vector<std::unique_ptr<T>> itens;
    // Separates an empty list from one never set: atribuir with an empty vector gives no items but
    // presente true. Adding to itens directly leaves it false.
    bool presente = false;
    void atribuir(std::vector<std::unique_ptr<T>> novos)
    {
        // Replaces the former items and destroys them; a second call does not append.
        itens = std::move(novos);
        presente = true;
    }
};

struct pedido {
    static constexpr const char* kClasse = "pedido";
    QString tipoProteina, numeroPedido, emailRetorno, sifFrigorifico, siglaWebService;
    Lista<entrada> entradas;
    Lista<caixa> caixas;

    // The vector holds unique_ptrs, so callers must move it in or pass a temporary.
    void setEntradas(std::vector<std::unique_ptr<entrada>> e) { entradas.atribuir(std::move(e)); }
    void setCaixas(std::vector<std::unique_ptr<caixa>> c) { caixas.atribuir(std::move(c)); }

    template <class V> void membros(V&& v) const
    {
        v("tipoProteina", tipoProteina);
        v("numeroPedido", numeroPedido);
        v("emailRetorno", emailRetorno);
        v("sifFrigorifico", sifFrigorifico);
        v("siglaWebService", siglaWebService);
        v("entradas", entradas);
        v("caixas", caixas);
    }
};

// A message: the orders of one send (the export builds one order per message).
struct romaneio {
    static constexpr const char* kClasse = "romaneio";
    Lista<pedido> pedidos;

    void setPedidos(std::vector<std::unique_ptr<pedido>> p) { pedidos.atribuir(std::move(p)); }

    template <class V> void membros(V&& v) const { v("pedidos", pedidos); }
};

} // namespace WSIntegracaoSafeTrace
