// What both manager screens share beside their tabs: the screen a Manager client reports to, the
// trip list of a shipping list, the expired-certificate panel of a status reply, the certificate
// banner with the days left, and the technical notes in force for an MDF-e.
#include "fiscal_documents/C_eDoc.h"

#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace C_eDoc {

using plat::u;

// All callbacks except aviso capture this screen, so it must outlive the client that holds them.
// The tab and the company are read when a callback runs, not when it is built, so a later tab
// change is seen.
U_ClienteManager::TTelaManager TF_eDocBase::telaManager()
{
    U_ClienteManager::TTelaManager tela;
    tela.abaAtiva = [this] { return abaAtiva(); };
    tela.codigoEmpresa = [this] { return plat::Variant(codigoEmpresaPrincipal()); };
    tela.log = [this](const QString& texto, U_ClienteManager::TColor cor) { escreverLog(texto, cor); };
    tela.erro = [this](const QString& texto) {
        plat::ui::messageBox(texto, caption(), plat::ui::Btn::Ok, plat::ui::MsgType::Error);
    };
    tela.aviso = [](const QString& texto) { plat::ui::messageDlg(texto, plat::ui::MsgType::Warning); };
    return tela;
}

// Tells whether the trip query has rows, running it again for the current shipping list first.
// With a sequence of zero the query is left untouched and the answer is about what it already
// held; a closed query gives false.
bool TF_eDocBase::reabrirViagemRomaneio()
{
    if (v_sequencial_romaneio_viagem != 0) {
        Q_Viagem->close();
        Q_Viagem->param(QStringLiteral("sequencial_romaneio")).setAsInteger(v_sequencial_romaneio_viagem);
        Q_Viagem->open();
    }
    return Q_Viagem->active() && !Q_Viagem->isEmpty();
}

bool TF_eDocBase::verificarCertificadoVencido(const QString& texto)
{
    // The search runs on an upper-case copy, while the text shown is cut from the original. The
    // cut takes 43 characters: the 22 of the marker and up to 21 after it, room for a blank and a
    // full date with time.
    const qsizetype p = texto.toUpper().indexOf(QLatin1String("CERTIFICADO VENCIDO EM"));
    if (p >= 0) {
        exibirFalhaComunicacao(true, u("Atenção! ") + texto.mid(p, 43));
        return true;
    }
    // A reply without the marker takes down an earlier notice, so a caller that sets button states
    // itself has to do it after this call.
    exibirFalhaComunicacao(false, QString());
    return false;
}

void TF_eDocBase::exibirAvisoCertificado(const QString& vencimento, int diasNotificacao)
{
    lblInfoDataCertificado->setText(vencimento);
    // The days by the database's calendar: the expiry's day against today's.
    plat::db::Query dias;
    // Both sides are truncated to the day: an expiry at 08:00 tomorrow counts as 1 day even when
    // it is 23:00 now.
    dias.sql.assign({QStringLiteral("SELECT TRUNC(TO_DATE(:vencimento, 'DD/MM/YYYY HH24:MI:SS')) - TRUNC(SYSDATE) DIAS FROM DUAL")});
    dias.param(QStringLiteral("vencimento")).setAsString(vencimento);
    dias.open();
    const int d = dias.isEmpty() ? 0 : dias.field(0).asInteger();
    QString texto;
    // The limit itself is excluded: with 30 notification days, 29 days left gives the warning and
    // 30 leaves the text empty, which also removes the red style below.
    if (d > 0 && d < diasNotificacao) texto = u("Faltam ") + QString::number(d) + u(" Dia(s) para vencer o Certificado Digital!");
    else if (d == 0) texto = u("O Certificado Digital Vence Hoje!");
    else if (d < 0) texto = u("O Certificado Digital expirou!");
    lblInfoCertificado->setText(texto);
    lblInfoDataCertificado->setStyleSheet(texto.isEmpty() ? QString() : QStringLiteral("color: red;"));
}

// ---- technical notes ----

bool TF_eDocBase::dadosMDFe(int idMdfe, int& codigoEmpresa, QString& modelo)
{
    // Both outputs are reset before the query, so a false result leaves zero and an empty model,
    // never the caller's old values.
    codigoEmpresa = 0;
    modelo.clear();
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT CODIGO_EMPRESA, NVL(MODELO_CODIGO_DOCUMENTO, '58') MODELO FROM KALVO_FIS.MDFE"),
                  QStringLiteral(" WHERE ID_MDFE = :id_mdfe")});
    q.param(QStringLiteral("id_mdfe")).setAsInteger(idMdfe);
    q.open();
    if (q.isEmpty()) return false;
    codigoEmpresa = q.field(0).asInteger();
    modelo = q.field(1).asString();
    return true;
}

plat::DateTime TF_eDocBase::dataVigenciaNotaTecnica(const QString& nota, const QString& modelo, const QString& ambiente,
                                                    double versao, int codigoEmpresa, plat::db::Database* conexao)
{
    plat::db::Query q;
    // Without a connection from the caller the query keeps its default one.
    if (conexao) q.setDatabase(conexao);
    q.sql.assign({QStringLiteral("SELECT KALVO_PDV.DATAVIGENCIANOTATECNICA(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, :VERSAO, :AMBIENTE)"),
                  QStringLiteral("       DATA_VIGENCIA FROM DUAL")});
    q.param(QStringLiteral("CODTECNICO")).setAsString(nota);
    q.param(QStringLiteral("EMPRESA")).setAsInteger(codigoEmpresa);
    q.param(QStringLiteral("MODELO_DOCUMENTO")).setAsString(modelo);
    q.param(QStringLiteral("VERSAO")).setAsFloat(versao);
    q.param(QStringLiteral("AMBIENTE")).setAsString(ambiente);
    q.open();
    return q.field(0).asDateTime();
}

plat::DateTime TF_eDocBase::dataVigenciaNotaTecnicaMDFe(const QString& nota, double versao, int idMdfe)
{
    int empresa = 0;
    QString modelo;
    // An unknown manifest gets 2021-01-01, the date notaTecnicaVigente treats as not in force.
    if (!dadosMDFe(idMdfe, empresa, modelo)) return plat::DateTime::encode(2021, 1, 1);
    // The environment is passed as one letter, the first of the label, so "Homologação" gives "H";
    // an empty label counts as "P".
    const QString ambiente = lblAmbiente->text().isEmpty() ? QStringLiteral("P") : lblAmbiente->text().left(1);
    return dataVigenciaNotaTecnica(nota, modelo, ambiente, versao, empresa);
}

bool TF_eDocBase::notaTecnicaVigente(const QString& nota, double versao, int idMdfe)
{
    const plat::DateTime d = dataVigenciaNotaTecnicaMDFe(nota, versao, idMdfe);
    // In force means strictly after 2021-01-01 and no later than the server's today. The first
    // bound rejects the fallback date of a missing manifest; a note starting today already counts.
    return d.days() > plat::DateTime::encode(2021, 1, 1).days() && d.days() <= U_KALVO::DataHoraServidor().days();
}

bool TF_eDocBase::notaTecnica2021001Vigente(int idMdfe) { return notaTecnicaVigente(QStringLiteral("2021.001"), 1.01, idMdfe); }

} // namespace C_eDoc
