// The after-invoicing steps of the component screen where it differs from the Manager screen
// (the steps themselves are the shared base's): the slip run takes every authorized invoice
// (no return-note preview) and waits on the screen's clock; the carrier's notifications carry each invoice's XML
// and DANFE; the commitment term's document model comes from the sales parameters; the monitoring
// and commitment-term buttons.
#include "fiscal_components/U_eDoc_Nativo.h"

#include <QFile>
#include <QFileInfo>
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;

namespace {

using U_eDoc_Nativo::campos::campoSeHouver;

// The invoice's authorized XML: the selection's column when it has one, else the invoice's own.
QString xmlAutorizado(plat::db::DataSet& selecao)
{
    if (selecao.findField(QStringLiteral("ARQUIVO_NFE"))) return campoSeHouver(selecao, "ARQUIVO_NFE");
    plat::db::Query q(selecao.database());
    q.sql.assign({QStringLiteral("SELECT ARQUIVO_NFE FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id")});
    q.param(QStringLiteral("id")).setAsFloat(selecao.field(QStringLiteral("ID_NOTA_FISCAL")).asFloat());
    q.open();
    return q.isEmpty() ? QString() : q.field(0).asString();
}

// Moves the selection to the row of the access key; false (the row unchanged) when none has it.
bool localizarChave(plat::db::DataSet& selecao, const QString& chave)
{
    const int atual = selecao.recNo();
    for (selecao.first(); !selecao.eof(); selecao.next())
        if (campoSeHouver(selecao, "CHAVE_ACESSO") == chave) return true;
    selecao.setRecNo(atual);
    return false;
}

void inserirAnexo(plat::db::Database* db, double idNotificacao, const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) throw std::runtime_error(("não foi possível ler o arquivo " + caminho).toStdString());
    plat::db::Query a(db);
    a.sql.assign({QStringLiteral("INSERT INTO KALVO.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)"),
                  QStringLiteral("VALUES (KALVO.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)")});
    a.param(QStringLiteral("ID_NOTIFICACAO")).setAsFloat(idNotificacao);
    a.param(QStringLiteral("ANEXO")).setAsBlob(arquivo.readAll());
    a.param(QStringLiteral("NOME_ARQUIVO")).setAsString(QFileInfo(caminho).fileName());
    a.execSql();
}

} // namespace

void TF_eDoc_Nativo::montarPosFaturamento()
{
    for (QWidget* b : {static_cast<QWidget*>(BtnMonitoramento), static_cast<QWidget*>(btnTermoCompromisso)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        b->setEnabled(true);
    }
    events(BtnMonitoramento).onClick = [this](QWidget*) { BtnMonitoramentoClick(); };
    events(btnTermoCompromisso).onClick = [this](QWidget*) {
        try {
            btnTermoCompromissoClick();
        } catch (const plat::SilentAbort&) {
        } catch (const std::exception& e) {
            messageDlg(plat::ui::errorText(e), MsgType::Error);
        }
    };
}

void TF_eDoc_Nativo::aguardarRegistroBoletos(int ms)
{
    if (esperar) esperar(ms);
}

void TF_eDoc_Nativo::anexarNotasTransportadora(double idNotificacao, const QStringList& chaves, plat::db::DataSet& notas)
{
    const QString pasta = U_ClienteManager::TClienteManager::GetNomeDiretorioTemp();
    if (Caminho_RTM.isEmpty()) Caminho_RTM = spdNFe().templateFolder() + QStringLiteral("Danfe\\retrato.rtm");
    for (const QString& chave : chaves) {
        // An invoice of the shipment that was not selected is listed but not attached.
        if (chave.isEmpty() || !localizarChave(notas, chave)) continue;
        const QString xml = xmlAutorizado(notas);
        const QString arquivoXml = pasta + chave + QStringLiteral(".xml");
        const QString arquivoPdf = pasta + chave + QStringLiteral(".pdf");
        QFile f(arquivoXml);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml.toUtf8()) < 0)
            throw std::runtime_error(("não foi possível gravar o arquivo " + arquivoXml).toStdString());
        f.close();
        spdNFe().exportarDanfe(QStringLiteral("1"), xml, Caminho_RTM, 1, arquivoPdf, false);
        inserirAnexo(notas.database(), idNotificacao, arquivoXml);
        inserirAnexo(notas.database(), idNotificacao, arquivoPdf);
    }
}

void TF_eDoc_Nativo::btnTermoCompromissoClick()
{
    if (!Q_ParametrosVendas->active()) {
        Q_ParametrosVendas->param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresaPrincipal());
        Q_ParametrosVendas->open();
    }
    const plat::db::Field* documento = Q_ParametrosVendas->findField(QStringLiteral("ID_DOCUMENTO_TERMO_COMPROMISSO"));
    if (Q_ParametrosVendas->isEmpty() || !documento || documento->isNull()) {
        messageDlg(u("É necessário parametrizar o documento referente ao Termo de Compromisso nos Parâmetros Comerciais aba "
                     "Faturamento. Verifique!"),
                   MsgType::Warning);
        plat::abortSilently();
    }
    // Printed without the print dialog.
    imprimirTermoCompromisso(documento->value(), false);
}

} // namespace U_eDoc_Nativo
