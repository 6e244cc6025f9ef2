#pragma once
// The payable-title detail on the demo database, opened on titles of a small fixture through a
// list stand-in that owns the dataset the detail edits (the detail finds it by the list's name).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include "tests/support/LibraryTestSupport.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace payablestest {

using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;


// The list's data as the detail sees it: the title's row with the derived columns it shows,
// written back through an update statement of the columns the tests change.
class ListaTitulos : public plat::ui::Form {
public:
    ListaTitulos() : Form(nullptr, QStringLiteral("F_Titulo_Pagar"))
    {
        Q_TituloPagar = new plat::db::Query(this);
        Q_TituloPagar->setObjectName(QStringLiteral("Q_TituloPagar"));
        Q_TituloPagar->sql.assign({
            QStringLiteral("SELECT T.*, E.CODIGO_ESPECIE, E.DESCRICAO DESCRICAO_ESPECIE_TITULO, F.RAZAO_SOCIAL RAZAO_SOCIAL_FORNECEDOR,"),
            QStringLiteral("       F.CGC CGC_FORNECEDOR, EM.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, EM.RAZAO_SOCIAL RAZAO_SOCIAL_LOCAL,"),
            QStringLiteral("       F.RAZAO_SOCIAL RAZAO_FAVORECIDO, F.CGC CGC_FAVORECIDO, F.RAZAO_SOCIAL BANCO_FAV,"),
            QStringLiteral("       F.CGC CODIGO_AGENCIA_FAV, F.CGC CONTA_CORRENTE_FAV, 0 CONTRATO_CAMBIO"),
            QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR T"),
            QStringLiteral("  LEFT JOIN KALVO_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO"),
            QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR"),
            QStringLiteral("  LEFT JOIN KALVO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA"),
            QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE")});
        Q_TituloPagar->cachedUpdates = true;
        auto* upd = new plat::db::UpdateSql(this);
        upd->modifySql.assign({QStringLiteral("UPDATE KALVO_FIN.TITULO_PAGAR SET NUMERO_TITULO = :NUMERO_TITULO, ORIGEM = :ORIGEM,"),
                               QStringLiteral("       DATA_VENCIMENTO = :DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL = :DATA_VENCIMENTO_ORIGINAL"),
                               QStringLiteral(" WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR")});
        Q_TituloPagar->setUpdateObject(upd);
        auto* ds = new plat::db::DataSource(this);
        ds->setObjectName(QStringLiteral("DS_TituloPagar"));
        ds->setDataSet(Q_TituloPagar);
        Q_Bloqueio = new plat::db::Query(this);
        Q_Bloqueio->setObjectName(QStringLiteral("Q_BloqueiaAlteracaoTitulo"));
        Q_Bloqueio->sql.assign({QStringLiteral("SELECT NVL(MAX(ALTERA_TITULO_PAGAR), 0) ALTERA_TITULO_PAGAR FROM KALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = 1")});
    }
    void abre(double chave)
    {
        Q_TituloPagar->close();
        Q_TituloPagar->params.byName(QStringLiteral("CHAVE")).setValue(chave);
        Q_TituloPagar->open();
        Q_Bloqueio->close();
        Q_Bloqueio->open();
    }
    plat::db::Query* Q_TituloPagar;
    plat::db::Query* Q_Bloqueio;
};

class TituloPagarDetalheTest : public librarytest::LibraryTest {
protected:
    TituloPagarDetalheTest() : LibraryTest(true)
    {
        sync();
        erros.emplace([](const std::exception& e, QObject*) { ADD_FAILURE() << e.what(); });
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        lista = new ListaTitulos;
        lista->finishCreate();
        detalhe = plat::ui::createForm(U_Titulo_Pagar_Detalhe::F_Titulo_Pagar_Detalhe, lista);
    }
    ~TituloPagarDetalheTest() override
    {
        delete lista;
        processDeferredDeletes();
    }

    // A title of company 1 issued today, due in 30 days, of the demo supplier 2001.
    void titulo(int chave, const char* origem, const char* situacao = "N", int nota = 0)
    {
        host->execute("INSERT INTO KALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL,"
                      " SEQUENCIAL_ESPECIE_TITULO, ORIGEM, NUMERO_TITULO, CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL,"
                      " DATA_VENCIMENTO, CODIGO_INDICE, VALOR, SITUACAO_APROVACAO, SEQUENCIAL_NOTA_ENTRADA)"
                      " SELECT :1, 1, 1, MIN(SEQUENCIAL_ESPECIE_TITULO), :2, 'T-' || :3, 2001, TRUNC(SYSDATE), TRUNC(SYSDATE) + 30,"
                      " TRUNC(SYSDATE) + 30, 1, 1500, :4, :5 FROM KALVO_FIN.ESPECIE_TITULO",
                      {chave, std::string(origem), chave, std::string(situacao),
                       nota ? engine::Value(nota) : engine::Value()});
    }

    // Opens the title in the detail (editing or viewing) and runs acao on the shown screen;
    // the screen is then left through its exit button.
    void abre(int chave, bool editar, const std::function<void(TF_Titulo_Pagar_Detalhe&)>& acao)
    {
        lista->abre(chave);
        detalhe->AtivaOuDesativa = editar;
        modal->then([&](plat::ui::Form&) {
            acao(*detalhe);
            if (detalhe->isVisible()) detalhe->B_Sair->click();
        });
        if (editar) detalhe->AlteraRegistro(*lista->Q_TituloPagar);
        else detalhe->showModal();
    }

    // Types the text over the edit's contents and leaves it for the next control.
    static void digita(TF_Titulo_Pagar_Detalhe& d, plat::ui::DbEdit* edit, const QString& texto, QWidget* proximo)
    {
        d.setActiveControl(edit);
        edit->setText(texto);
        edit->textEdited(texto);
        // A refused exit ends the step quietly and keeps the focus in the edit.
        plat::ui::runHandler([&] { d.setActiveControl(proximo); });
    }
    plat::db::Field& campo(const char* nome) { return lista->Q_TituloPagar->field(QString::fromLatin1(nome)); }
    engine::Value guardado(const std::string& coluna, int chave)
    {
        return host->scalar("SELECT " + coluna + " FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
    }

    // An error that reaches the error handler fails the test with its text.
    std::optional<plat::ui::ScopedExceptionHandler> erros;
    ListaTitulos* lista = nullptr;
    TF_Titulo_Pagar_Detalhe* detalhe = nullptr;
};

} // namespace payablestest
