// The risk-management requests of layout "A": the manifest's SMP registered (InsereSMP), queried
// (BuscaSMP, which frees the manifest when the service dropped the SMP) and cancelled
// (CancelaSMP) at the risk-management service, behind the screen's three hidden buttons. Each
// exchange writes one log row holding its own request and reply envelopes, the token masked; a
// failed exchange writes one red line and one row. The start of the trip travels as the local
// date and time of the departure, without zone.
#include "trip_monitoring/U_IntegracaoMonitoramentoViagensOperacao.h"

#include "platform/core/Variant.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "trip_monitoring/ISMP.h"
#include "platform/ui/Controls.h"

namespace U_IntegracaoMonitoramentoViagens {

using namespace operacao;

namespace {

// The statement passed in must name both :codigo_empresa and :sequencial_romaneio, since both are
// set on every call. Each is set once by name, even for localEntregaSql, which uses them in both
// halves of its union. The query is closed first so that a second press of the button reads the
// manifest again with fresh text and values.
void abrir(plat::db::Query* q, const QStringList& sql, double empresa, double romaneio)
{
    q->close();
    q->sql.assign(sql);
    q->param(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    q->param(QStringLiteral("sequencial_romaneio")).setAsFloat(romaneio);
    q->open();
}

// Every envelope that reaches the memo or the log goes through here, because the request carries
// the token in clear text as an element named token.
QString mascarado(const QByteArray& envelope) { return plat::net::soap::doc::masked(QString::fromUtf8(envelope), QStringLiteral("token")); }

// The exception text is read back as UTF-8, which matches the toStdString used when lerTokenSMP
// throws, so accented messages stay legible on the screen and in the log.
QString erroDe(const std::exception& e) { return u("Erro: ") + QString::fromUtf8(e.what()); }

// These are inner joins, so a manifest whose carrier or company has no matching record yields no
// row at all instead of a row with blanks. btnApisulEnviaClick relies on this for its empty check.
const QStringList kRomaneio = {
    QStringLiteral("SELECT R.DATA_SAIDA data_saida, R.HORARIO_SAIDA horario_saida, EM.UF uf, R.ID_TIPO_OPERACAO_TRANSP id_tipo_operacao_transp,"),
    QStringLiteral("       T.CGC transportadora_cnpj, R.OBSERVACOES observacoes"),
    QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_FIS.EMPRESA EM, KALVO_VEN.TRANSPORTADORA T"),
    QStringLiteral(" WHERE R.CODIGO_EMPRESA = :codigo_empresa"),
    QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
    QStringLiteral("   AND EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
    QStringLiteral("   AND T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA")};

// One row per plate of the manifest (tractor, first and second trailer) that is set.
QStringList veiculoSql()
{
    // Builds three SELECTs joined by UNION ALL, one per plate column, differing only in the order
    // number and the column name. A plate is stripped of blanks and hyphens before the null test;
    // Oracle treats an empty string as null, so a column holding just "-" yields no row.
    QStringList sql;
    const char* const colunas[] = {"PLACA_VEICULO", "PLACA_CARRETA", "PLACA_CARRETA2"};
    for (int i = 0; i < 3; ++i) {
        const QString c = QString::fromLatin1(colunas[i]);
        if (i) sql << QStringLiteral("UNION ALL");
        // The first arg fills %1 with the index and the second fills both %2 markers with the
        // column name. For i = 1 the text begins SELECT 1 ORDEM, 'PLACA_CARRETA' TIPO,
        // REPLACE(REPLACE(R.PLACA_CARRETA and so on. TIPO is thus the literal column name, which
        // the sending handler compares to recognise the tractor.
        sql << QStringLiteral("SELECT %1 ORDEM, '%2' TIPO, REPLACE(REPLACE(R.%2, ' ', ''), '-', '') PLACA, T.CGC cgc, E.RASTREADOR RASTREADOR,")
                   .arg(i)
                   .arg(c)
            << QStringLiteral("       E.ID_FABRICANTE ID_FABRICANTE, E.ID_TIPO_COMUNICACAO ID_TIPO_COMUNICACAO, TF.DESCRICAO descricao")
            << QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_FRO.EQUIPAMENTO E, KALVO_FRO.TIPO_FROTA TF, KALVO_VEN.TRANSPORTADORA T")
            << QStringLiteral(" WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio")
            << QStringLiteral("   AND E.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO AND TF.CODIGO_TIPO = E.CODIGO_TIPO")
            << QStringLiteral("   AND T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA")
            << QStringLiteral("   AND REPLACE(REPLACE(R.%1, ' ', ''), '-', '') IS NOT NULL").arg(c);
    }
    // Column 1 is ORDEM, so the tractor comes before the first trailer and that before the second;
    // UNION ALL by itself promises no order.
    sql << QStringLiteral(" ORDER BY 1");
    return sql;
}

// The alias TipoMotorista holds the kind of document, 2 for entity type 'J' and 1 for everything
// else, null included. The sending handler puts it in IdTipoDocumento, not in IdTipoMotorista.
const QStringList kMotorista = {
    QStringLiteral("SELECT F.NOME motorista_nome, EN.CNPJ_CPF cpf_cnpj_moto, DECODE(EN.TIPO_ENTIDADE, 'J', 2, 1) TipoMotorista"),
    QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_RH.FUNCIONARIO F, KALVO_VEN.ENTIDADE EN"),
    QStringLiteral(" WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
    QStringLiteral("   AND F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA AND EN.ID_ENTIDADE = F.ID_ENTIDADE")};

// The origin (the company, whose loading order is null and so comes first) and one row per
// customer, address and loading order of the manifest's orders outside "EX".
QStringList localEntregaSql()
{
    // TRANSLATE swaps character by character, so the two letter lists must keep the same length
    // and order. Only these three capital letters are replaced; other accented letters pass
    // unchanged.
    const QString nome = QStringLiteral("SUBSTR(TRANSLATE(C.RAZAO_SOCIAL, 'ÇÃÕ', 'CAO'), 1, 60)");
    // L is outer joined, so a null ID_LOCAL_ENTREGA means the order has no delivery place of its
    // own and the customer's registered address is used. The same test picks street, city, state
    // and postal code, which keeps the parts of one address from mixing.
    const QString numero = QStringLiteral("TRIM(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.NUMERO, L.NUMERO))");
    const QString endereco = QStringLiteral("TRIM(TRANSLATE(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.ENDERECO, L.ENDERECO), 'ÇÃÕ', 'CAO'))");
    // The street is cut so that street, comma and number fit in 50 characters: with number 1234
    // the street keeps 49 - 4 = 45, plus 1 and 4. Orders equal in every grouped column become one
    // stop with their invoice totals added, so 100 and 250 give 350. A stop without a state counts
    // as 'EX' and is dropped. The sort must stay DESC, because Oracle puts nulls first only in
    // that direction and the origin's loading order is null.
    return {
        QStringLiteral("SELECT ORDEM_CARREGAMENTO, CODIGO_CLIENTE, NOME_FANTASIA, ENDERECO, NUMERO, MUNICIPIO, ESTADO, CEP,"),
        QStringLiteral("       VALOR, PROJETO, TIPO_CARGA"),
        QStringLiteral("  FROM (SELECT NULL ORDEM_CARREGAMENTO, EM.CODIGO_EMPRESA CODIGO_CLIENTE, EM.RAZAO_SOCIAL NOME_FANTASIA,"),
        QStringLiteral("               EM.ENDERECO ENDERECO, EM.NUMERO NUMERO, EM.CIDADE MUNICIPIO, EM.UF ESTADO, KALVO.SO_NUMERO(EM.CEP) CEP,"),
        QStringLiteral("               NULL VALOR, 'DEMAIS PERCURSOS' PROJETO, 'DIVERSOS' TIPO_CARGA"),
        QStringLiteral("          FROM KALVO_VEN.ROMANEIO R, KALVO_FIS.EMPRESA EM"),
        QStringLiteral("         WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
        QStringLiteral("           AND EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
        QStringLiteral("        UNION ALL"),
        QStringLiteral("        SELECT ORDEM_CARREGAMENTO, CODIGO_CLIENTE, NOME_FANTASIA, ENDERECO, NUMERO, MUNICIPIO, ESTADO, CEP,"),
        QStringLiteral("               SUM(VALOR_PEDIDO) VALOR, 'DEMAIS PERCURSOS' PROJETO, 'DIVERSOS' TIPO_CARGA"),
        QStringLiteral("          FROM (SELECT P.ORDEM_CARREGAMENTO ORDEM_CARREGAMENTO, C.CODIGO_CLIENTE CODIGO_CLIENTE, ") + nome
            + QStringLiteral(" NOME_FANTASIA,"),
        QStringLiteral("                       SUBSTR(") + endereco + QStringLiteral(", 1, 49 - NVL(LENGTH(") + numero
            + QStringLiteral("), 0)) || ',' || ") + numero + QStringLiteral(" ENDERECO,"),
        QStringLiteral("                       ") + numero + QStringLiteral(" NUMERO,"),
        QStringLiteral("                       SUBSTR(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.CIDADE, CL.NOME), 1, 30) MUNICIPIO,"),
        QStringLiteral("                       DECODE(L.ID_LOCAL_ENTREGA, NULL, C.UF, L.UF) ESTADO,"),
        QStringLiteral("                       KALVO.SO_NUMERO(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.CEP, L.CEP)) CEP,"),
        QStringLiteral("                       (SELECT SUM(NVL(NS.VALOR_TOTAL, 0)) FROM KALVO_MAT.NOTA_SAIDA NS"),
        QStringLiteral("                         WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) VALOR_PEDIDO"),
        QStringLiteral("                  FROM KALVO_VEN.PEDIDO P, KALVO_FIN.CLIENTE C, KALVO_FIN.LOCAL_ENTREGA L, KALVO_FIN.CIDADE CL"),
        QStringLiteral("                 WHERE P.CODIGO_EMPRESA = :codigo_empresa AND P.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
        QStringLiteral("                   AND C.CODIGO_CLIENTE = NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)"),
        QStringLiteral("                   AND L.ID_LOCAL_ENTREGA(+) = P.ID_LOCAL_ENTREGA"),
        QStringLiteral("                   AND CL.CODIGO_CIDADE(+) = L.CODIGO_CIDADE"),
        QStringLiteral("                   AND NVL(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.UF, L.UF), 'EX') <> 'EX')"),
        QStringLiteral("         GROUP BY ORDEM_CARREGAMENTO, CODIGO_CLIENTE, NOME_FANTASIA, ENDERECO, NUMERO, MUNICIPIO, ESTADO, CEP)"),
        QStringLiteral(" ORDER BY ORDEM_CARREGAMENTO DESC, CODIGO_CLIENTE")};
}

// The start of the trip: the departure date, "T" and the departure time (00:00:00 without one).
QString inicioViagem(plat::db::Query* q)
{
    // Date and time come from two separate columns: only the day of data_saida and only the clock
    // time of horario_saida are used. A departure at 14:30 therefore ends in T14:30:00 whatever
    // time data_saida holds.
    const QString data = q->field(QStringLiteral("data_saida")).isNull()
                             ? QString()
                             : q->field(QStringLiteral("data_saida")).asDateTime().toQt().toString(QStringLiteral("yyyy-MM-dd"));
    const QString hora = q->field(QStringLiteral("horario_saida")).isNull()
                             ? QStringLiteral("00:00:00")
                             : q->field(QStringLiteral("horario_saida")).asDateTime().toQt().toString(QStringLiteral("HH:mm:ss"));
    return data + QStringLiteral("T") + hora;
}

} // namespace

// The masked copy left in mmRequest is more than display: btnApisulEnviaClick reads it back as the
// request text of its log rows. The query and cancel handlers take the request from their own
// service client instead.
void TF_IntegracaoMonitoramentoViagens::HTTPRIOBeforeExecute(const QByteArray& request) { mmRequest->setPlainText(mascarado(request)); }

// Q_ParametrosIntegracao must already be open on the right row. The value is also kept in the
// member token. Within btnApisulEnviaClick a bad token ends in that handler's red line and log
// row; the other two call this outside their try blocks, so there the exception travels on to the
// caller.
int TF_IntegracaoMonitoramentoViagens::lerTokenSMP()
{
    const QString texto = campo(Q_ParametrosIntegracao, "token").trimmed();
    bool ok = false;
    // An empty text fails the conversion as well, so a missing token stops the action here instead
    // of going out as 0.
    token = texto.toInt(&ok);
    if (!ok) throw std::runtime_error(("'" + texto + "' não é um valor inteiro válido").toStdString());
    return token;
}

// The resource name and the API id come from the current row of Q_ParametrosIntegracao, and the
// manifest is the key of the row. The status is picked by the caller from the outcome, such as 200
// for an accepted request and 400 for one the service refused; it is not the HTTP status of the
// exchange.
void TF_IntegracaoMonitoramentoViagens::gravarLogSMP(const QString& descricao, const QString& resposta, const QString& envio, int status)
{
    GravaLogIntegracao(campo(Q_ParametrosIntegracao, "nome_recurso"), 0, descricao, resposta, envio, manifesto(), status,
                       Q_ParametrosIntegracao->field(QStringLiteral("id_integracao_api")).asFloat());
}

// The reply's messages: errors in red, warnings in blue, successes in green.
void TF_IntegracaoMonitoramentoViagens::mensagensSMP(const void* retorno, bool erros, bool avisos, bool sucessos)
{
    // The void pointer carries no type, so the compiler cannot check what a caller hands over: it
    // must be the address of a service reply that holds the lists asked for. Only lists whose flag
    // is set are looked at, and a list missing from the reply is skipped.
    const auto* r = static_cast<const ISMP::RetornoModelo2*>(retorno);
    if (erros && r->MensagensErro)
        for (const ISMP::RetornoMensagem& m : *r->MensagensErro)
            exibirLog(u("Código: ") + QString::number(m.Codigo.value_or(0)) + u(" - Mensagem: ") + m.Mensagem.value_or(QString()), clRed);
    const auto* mm = static_cast<const ISMP::RetornoMensagemModelo2*>(retorno);
    // Code and text are both optional in a message; a missing code shows as 0 and a missing text
    // as nothing, so the line still appears.
    if (sucessos && mm->MensagensSucesso)
        for (const ISMP::RetornoMensagem& m : *mm->MensagensSucesso)
            exibirLog(u("Código: ") + QString::number(m.Codigo.value_or(0)) + u(" - ") + m.Mensagem.value_or(QString()), clGreen);
    if (avisos && mm->MensagensAviso)
        for (const ISMP::RetornoMensagem& m : *mm->MensagensAviso)
            exibirLog(u("Código: ") + QString::number(m.Codigo.value_or(0)) + u(" - ") + m.Mensagem.value_or(QString()), clBlue);
}

// Runs in a fixed order: existing key, token, manifest, vehicles, drivers, stops, then the call
// and the write-back. Each query fills its part of one smp object, and nothing is sent until all
// of them have been read, so a failing query leaves the service untouched.
void TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick()
{
    abrirChaveSMP();
    // A manifest that already has a key stops here, before the token is read, which prevents a
    // second registration of the same trip.
    if (!Q_ValidaStatusRomaneio->isEmpty() && !Q_ValidaStatusRomaneio->field(QStringLiteral("AnoSMP")).isNull()) {
        exibirLog(u("Romaneio já possui SMP"), clGreen);
        return;
    }
    try {
        exibirLog(u("Enviando Romaneio:") + manifesto(), clBlack);
        const int tk = lerTokenSMP();
        abrir(Q_RomaneioApisul, kRomaneio, vCodigoEmpresa, vSequencialRomaneio);
        // A manifest without its row (no carrier, say) would go out empty.
        if (Q_RomaneioApisul->isEmpty()) {
            // Nothing has been exchanged at this point, so only the red line is written and no log
            // row.
            exibirLog(u("Atenção, romaneio ") + manifesto() + u(" sem transportadora ou empresa cadastrada, nada foi enviado."), clRed);
            return;
        }
        {
            // The state's zone is read; the start travels without it.
            plat::db::Query fuso;
            fuso.sql.assign({QStringLiteral("SELECT FUSO_HORARIO FROM KALVO_MAT.ESTADO WHERE UF = :uf")});
            fuso.param(QStringLiteral("uf")).setAsString(campo(Q_RomaneioApisul, "uf"));
            fuso.open();
        }
        ISMP::SMPModeloIntegracao smp;
        smp.DataInicioViagem = ISMP::DateTime(inicioViagem(Q_RomaneioApisul));
        Q_TipoOPeracaoApisul->close();
        Q_TipoOPeracaoApisul->sql.assign({QStringLiteral("SELECT CODIGO_INTEGRACAO_APISULLOG FROM KALVO_VEN.TIPO_OPERACAO_TRANSP"),
                                          QStringLiteral(" WHERE ID_TIPO_OPERACAO_TRANSP = :id_tipo_operacao_transp")});
        Q_TipoOPeracaoApisul->param(QStringLiteral("id_tipo_operacao_transp"))
            .setAsFloat(Q_RomaneioApisul->field(QStringLiteral("id_tipo_operacao_transp")).asFloat());
        Q_TipoOPeracaoApisul->open();
        // Without a matching operation type the code goes out as 0 instead of stopping the
        // registration.
        smp.IdTipoOperacao = short(Q_TipoOPeracaoApisul->isEmpty() ? 0 : Q_TipoOPeracaoApisul->field(0).asInteger());
        smp.CNPJEmbarcador = campo(Q_Parametros, "cnpj_embarcador_apisullog");
        smp.CNPJTransportadora = campo(Q_RomaneioApisul, "transportadora_cnpj");
        smp.Observacao = campo(Q_RomaneioApisul, "observacoes");

        abrir(Q_VeiculoApisul, veiculoSql(), vCodigoEmpresa, vSequencialRomaneio);
        // With no rows the member is left unassigned instead of receiving an empty list; drivers
        // and stops follow the same pattern.
        if (!Q_VeiculoApisul->isEmpty()) {
            std::vector<ISMP::VeiculoModeloIntegracao> veiculos;
            for (Q_VeiculoApisul->first(); !Q_VeiculoApisul->eof(); Q_VeiculoApisul->next()) {
                ISMP::VeiculoModeloIntegracao v;
                // The comparison relies on the literal that veiculoSql writes into TIPO, so
                // renaming a column there must be repeated here. A manifest with a tractor and one
                // trailer gives two entries: classification 1 with a tracker, then classification
                // 2 without one.
                const bool cavalo = campo(Q_VeiculoApisul, "TIPO") == u("PLACA_VEICULO");
                v.EmitenteCNPJ = campo(Q_VeiculoApisul, "cgc");
                v.IdTipoClassificacao = short(cavalo ? 1 : 2);
                v.TipoVeiculo = campo(Q_VeiculoApisul, "descricao");
                v.IdPerfil = short(1);
                v.IdTipoFaturamento = static_cast<unsigned char>(2);
                v.Autonomo = true;
                v.Placa = campo(Q_VeiculoApisul, "PLACA");
                if (cavalo) {
                    ISMP::RastreadorModeloIntegracao r;
                    r.IdFabricante = Q_VeiculoApisul->field(QStringLiteral("ID_FABRICANTE")).asInteger();
                    r.EmitenteCNPJ = campo(Q_VeiculoApisul, "cgc");
                    r.Numero = campo(Q_VeiculoApisul, "RASTREADOR");
                    r.IdTipoComunicacao = static_cast<unsigned char>(Q_VeiculoApisul->field(QStringLiteral("ID_TIPO_COMUNICACAO")).asInteger());
                    v.Rastreadores = std::vector<ISMP::RastreadorModeloIntegracao>{r};
                }
                veiculos.push_back(v);
            }
            smp.Veiculos = veiculos;
        }

        abrir(Q_MotoristaApisul, kMotorista, vCodigoEmpresa, vSequencialRomaneio);
        if (!Q_MotoristaApisul->isEmpty()) {
            std::vector<ISMP::MotoristaModeloIntegracao> motoristas;
            for (Q_MotoristaApisul->first(); !Q_MotoristaApisul->eof(); Q_MotoristaApisul->next()) {
                ISMP::MotoristaModeloIntegracao m;
                m.Nome = campo(Q_MotoristaApisul, "motorista_nome");
                m.IdTipoMotorista = short(1);
                m.NumeroDocumento = campo(Q_MotoristaApisul, "cpf_cnpj_moto");
                // Carries the 1 or 2 that kMotorista derives from the entity type, while
                // IdTipoMotorista above is fixed at 1 for each driver.
                m.IdTipoDocumento = short(Q_MotoristaApisul->field(QStringLiteral("TipoMotorista")).asInteger());
                motoristas.push_back(m);
            }
            smp.Motoristas = motoristas;
        }

        abrir(Q_LocalEntregaApisul, localEntregaSql(), vCodigoEmpresa, vSequencialRomaneio);
        if (!Q_LocalEntregaApisul->isEmpty()) {
            std::vector<ISMP::SMPPontoModeloIntegracao> pontos;
            // Position alone separates origin from deliveries: row 0 is the company because of the
            // sort in localEntregaSql, and the address form, the point type and the cargo below
            // all depend on it.
            int i = 0;
            for (Q_LocalEntregaApisul->first(); !Q_LocalEntregaApisul->eof(); Q_LocalEntregaApisul->next(), ++i) {
                const auto c = [this](const char* nome) { return campo(Q_LocalEntregaApisul, nome); };
                ISMP::SMPPontoModeloIntegracao p;
                p.Identificador = c("CODIGO_CLIENTE") + u(" - ") + c("NOME_FANTASIA");
                p.Apelido = c("NOME_FANTASIA");
                // The origin's ENDERECO comes without its number, so it is joined here. Delivery
                // rows already had it added by the SQL; joining it again would turn "RUA A,10"
                // into "RUA A,10,10".
                p.Endereco = i == 0 ? c("ENDERECO") + u(",") + c("NUMERO") : c("ENDERECO");
                p.Cidade = c("MUNICIPIO");
                p.Estado = c("ESTADO");
                p.Pais = u("BR");
                p.CEP = c("CEP");
                p.TempoPermanencia = 1;
                p.IdTipoPontoSMP = static_cast<unsigned char>(i == 0 ? 1 : 2);
                // Only deliveries carry cargo. The origin's VALOR is a literal null in the SQL, so
                // it has no amount to declare.
                if (i > 0) {
                    ISMP::SMPPontoCargaModeloIntegracao carga;
                    carga.Projeto = c("PROJETO");
                    carga.TipoCarga = c("TIPO_CARGA");
                    carga.ValorCarga = ISMP::Decimal{ponto(c("VALOR"))};
                    p.Cargas = std::vector<ISMP::SMPPontoCargaModeloIntegracao>{carga};
                }
                pontos.push_back(p);
            }
            smp.Pontos = pontos;
        }

        std::optional<ISMP::RetornoInsereSMP> r;
        try {
            // The screen's own client is passed so that its requests are copied into mmRequest,
            // which the log rows further down read.
            r = ISMP::GetISMP(false, QString(), HTTPRIO)->InsereSMP(tk, smp);
            // A reply without a result is turned into an exception so that it takes the same path
            // as a failed connection, and r can be dereferenced freely after the block.
            if (!r) throw std::runtime_error("resposta sem resultado");
        } catch (const std::exception& e) {
            // One line and one row for the failed exchange.
            exibirLog(erroDe(e), clRed);
            // The request is taken from the client and not from the memo, so the row holds what
            // this client last sent. The return that follows keeps the code below from touching
            // the empty r.
            gravarLogSMP(u("InsereSMP"), erroDe(e), mascarado(HTTPRIO->lastRequest()), 500);
            return;
        }
        const QString resposta = mascarado(HTTPRIO->lastResponse());
        // A reply that leaves TransacaoOk out counts as refused. The service's errors are shown,
        // the row gets 400 and the manifest keeps its status, so it can be sent again.
        if (!r->TransacaoOk.value_or(false)) {
            mensagensSMP(&*r, true, false, false);
            gravarLogSMP(u("InsereSMP"), resposta, mmRequest->toPlainText(), 400);
            return;
        }
        // Number and year are joined into the stored key: NumeroSMP 1234 with AnoSMP 24 becomes
        // 1234/24.
        const QString numero = QString::number(r->NumeroSMP.value_or(0)), ano = QString::number(r->AnoSMP.value_or(0));
        if (r->MensagensSucesso && !r->MensagensSucesso->empty()) {
            mensagensSMP(&*r, false, false, true);
            // Status and key are set in one statement, so the manifest cannot end up with one and
            // not the other. It is reached only when the reply brings at least one success
            // message.
            executar({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '7', ID_INTEGRACAO_APISUL = :chave"),
                      QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :romaneio")},
                     {{"chave", numero + u("/") + ano}}, {{"romaneio", vSequencialRomaneio}});
        }
        mensagensSMP(&*r, false, true, false);
        exibirLog(u("SMP Inserido"), clGreen);
        gravarLogSMP(u("InsereSMP"), resposta, mmRequest->toPlainText(), 200);
    } catch (const plat::SilentAbort&) {
        // Handlers are tried in order, so this one has to stay ahead of the general one: a silent
        // abort passes to the caller with no red line and no log row.
        throw;
    } catch (const std::exception& e) {
        // Catches what fails outside the inner try, from an invalid token or a query while the
        // document is built to the UPDATE after the reply.
        exibirLog(erroDe(e), clRed);
        gravarLogSMP(u("InsereSMP"), erroDe(e), mmRequest->toPlainText(), 500);
    }
}

// Asks the service for the current state of the manifest's SMP and needs its number and year from
// the status query, so a manifest never registered ends with a blue line and no call.
void TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick()
{
    abrirChaveSMP();
    if (Q_ValidaStatusRomaneio->isEmpty() || Q_ValidaStatusRomaneio->field(QStringLiteral("NumeroSMP")).isNull()) {
        exibirLog(u("Romaneio não possui SMP, necessita ser enviado"), clBlue);
        return;
    }
    exibirLog(u("Iniciando Busca Romaneio:") + manifesto(), clBlack);
    const int tk = lerTokenSMP();
    ISMP::BuscaSMPModeloIntegracao busca;
    busca.NumeroSMP = Q_ValidaStatusRomaneio->field(QStringLiteral("NumeroSMP")).asInteger();
    busca.AnoSMP = short(Q_ValidaStatusRomaneio->field(QStringLiteral("AnoSMP")).asInteger());
    // This service brings its own client instead of HTTPRIO, so mmRequest is not used here; the
    // envelopes for the log are read from servico while it is still alive.
    const auto servico = ISMP::GetISMP();
    std::optional<ISMP::RetornoBuscaSMP> r;
    try {
        r = servico->BuscaSMP(tk, busca);
        // An accepted reply must also contain the SMP, because its Status is dereferenced below. A
        // refused reply may lack it and passes on, so that its error messages can be shown.
        if (!r || (r->TransacaoOk.value_or(false) && !r->SMP)) throw std::runtime_error("resposta sem resultado");
    } catch (const std::exception& e) {
        exibirLog(erroDe(e), clRed);
        gravarLogSMP(u("BuscaSMP"), erroDe(e), mascarado(servico->client().lastRequest()), 500);
        return;
    }
    const QString envio = mascarado(servico->client().lastRequest()), resposta = mascarado(servico->client().lastResponse());
    if (!r->TransacaoOk.value_or(false)) {
        mensagensSMP(&*r, true, false, false);
        gravarLogSMP(u("BuscaSMP"), resposta, envio, 400);
        return;
    }
    const QString status = r->SMP->Status.value_or(QString());
    exibirLog(status, clGreen);
    // The texts must match the service's wording exactly, accents included. Any other status, an
    // absent one too, is only shown and logged, and the manifest keeps its key.
    if (status == u("Cancelada") || status == u("Não aprovada") || status == u("Recusada")) {
        exibirLog(u("Executando update para reutilização do SMP"), clBlue);
        // Clearing the key together with the status undoes what the registration stored, which
        // leaves the manifest open to a new InsereSMP.
        executar({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '0', ID_INTEGRACAO_APISUL = NULL"),
                  QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :romaneio")},
                 {}, {{"romaneio", vSequencialRomaneio}});
        exibirLog(u("Update concluído"), clGreen);
    }
    gravarLogSMP(u("BuscaSMP"), resposta, envio, 200);
}

void TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick()
{
    // The token is read before the key here, so an invalid token ends the action even for a
    // manifest that has no SMP.
    const int tk = lerTokenSMP();
    abrirChaveSMP();
    if (Q_ValidaStatusRomaneio->isEmpty() || Q_ValidaStatusRomaneio->field(QStringLiteral("NumeroSMP")).isNull()) {
        exibirLog(u("Romaneio não possui SMP, necessita ser enviado"), clBlue);
        return;
    }
    exibirLog(u("Cancelando Romaneio:") + manifesto(), clBlack);
    ISMP::CancelaSMPModeloIntegracao cancela;
    cancela.NumeroSMP = Q_ValidaStatusRomaneio->field(QStringLiteral("NumeroSMP")).asInteger();
    cancela.AnoSMP = short(Q_ValidaStatusRomaneio->field(QStringLiteral("AnoSMP")).asInteger());
    const auto servico = ISMP::GetISMP();
    std::optional<ISMP::RetornoCancelaSMP> r;
    try {
        r = servico->CancelaSMP(tk, cancela);
        if (!r) throw std::runtime_error("resposta sem resultado");
    } catch (const std::exception& e) {
        exibirLog(erroDe(e), clRed);
        gravarLogSMP(u("CancelamentoSMP"), erroDe(e), mascarado(servico->client().lastRequest()), 400);
        return;
    }
    const QString envio = mascarado(servico->client().lastRequest()), resposta = mascarado(servico->client().lastResponse());
    // On a refusal the manifest is left as it was, key included, so the cancellation can be tried
    // again with the same number and year.
    if (!r->TransacaoOk.value_or(false)) {
        mensagensSMP(&*r, true, false, false);
        gravarLogSMP(u("CancelamentoSMP"), resposta, envio, 400);
        return;
    }
    // An accepted transaction is not enough to free the manifest: the service must also state that
    // the SMP was cancelled, and a missing flag counts as no. Otherwise the key of an SMP that is
    // still active would be lost.
    if (!r->SMPCancelada.value_or(false)) return;
    // Puts back the same state that btnApisulBuscaClick restores for a dropped SMP, status '0' and
    // no key; a change to one of the two statements belongs in the other as well.
    executar({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '0', ID_INTEGRACAO_APISUL = NULL"),
              QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :romaneio")},
             {}, {{"romaneio", vSequencialRomaneio}});
    gravarLogSMP(u("CancelamentoSMP"), resposta, envio, 200);
    exibirLog(u("Cancelamento SMP Concluído"), clGreen);
}

} // namespace U_IntegracaoMonitoramentoViagens
