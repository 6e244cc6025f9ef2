/*
 * Holds the session with the e-document manager server and turns its delimited reply lines into
 * TRetornoManager records. setarParametrosEDoc has to run first, because get and postForm build on
 * ServerURL and the cookie, and the line readers split on delimitador. lerRetornoManager sends a
 * reply either straight to converterSituacaoManager or through lerConsultaPorTipo to the reader of
 * the active tab; the NF-e reader installed by the constructor leads back to
 * converterSituacaoManager. The readers raise their errors again behind a fixed sentence, while
 * setarParametrosEDoc hands its own to the screen's error box.
 */
#include "fiscal_documents/service/U_ClienteManager.h"

#include <stdexcept>
#include <QCoreApplication>
#include <QRegularExpression>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/core/Utf8.h"

namespace U_ClienteManager {

using plat::Variant;

namespace {

using plat::u;

// The text travels as UTF-8 and textoDe reads it back as UTF-8, so accented messages survive being
// caught and raised again. Being noreturn, it lets lerRetornoManager end its catch block without a
// return value.
[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

QString textoDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The states whose contingency server is SVC-AN; the others use SVC-RS.
const char* const kSql[] = {
    "SELECT p.edoc_usuario, p.edoc_host, p.edoc_porta, p.edoc_grupo, p.edoc_senha, p.edoc_serie_scan,",
    "       p.edoc_motivos_contingencia, p.edoc_delimitador, KALVO.SO_NUMERO(e.cgc) cnpj,",
    "       p.impressoras_edoc, p.versao_cte_modal,",
    "       CASE WHEN e.uf IN ('AC', 'AL', 'AP', 'DF', 'ES', 'MG', 'PB', 'RJ', 'RN', 'RO', 'RR', 'RS', 'SC',",
    "                          'SE', 'SP', 'TO') THEN 'SVC-AN' ELSE 'SVC-RS' END svc,",
    "       NVL(p.qtd_dias_notificacao, 50) qtd_dias_notificacao, e.cidade,",
    "       NVL(pf.enviar_email_boleto, 0) enviar_email_boleto, p.codigo_empresa,",
    "       NVL(p.identificacao_ambiente_nfe, 2) identificacao_ambiente_nfe, p.id_csrt_resp_tecnico,",
    "       NVL(p.envia_hash_resp_tecnico, 0) envia_hash_resp_tecnico,",
    "       NVL(p.ativa_controle_epec, 0) ativa_controle_epec,",
    "       NVL(p.controle_epec_intervalo, 0) controle_epec_intervalo",
    "  FROM KALVO_NFE.PARAMETROS p, KALVO_FIS.EMPRESA e, KALVO_FIN.PARAMETROS pf",
    " WHERE p.codigo_empresa = e.codigo_empresa",
    "   AND p.codigo_empresa = pf.codigo_empresa (+)",
    "   AND p.codigo_empresa = :codigo_empresa",
};

// Reads a reply line field by field: each field ends at the next delimiter, consumed with it.
class Campos {
public:
    Campos(const QString& linha, const QString& delimitador) : resto_(linha), d_(delimitador) {}
    // A field that no delimiter follows is read as empty (the rest stays).
    QString proximo()
    {
        // An empty delimiter counts as not found: indexOf would match it at position 0 and produce
        // empty fields without ever advancing.
        const qsizetype p = d_.isEmpty() ? -1 : resto_.indexOf(d_);
        if (p < 0) return {};
        QString v = resto_.left(p);
        resto_.remove(0, p + d_.size());
        return v;
    }
    // The same, except that without a delimiter the field takes the rest of the line.
    QString proximoOuResto()
    {
        // The search only decides which case applies; proximo repeats it and consumes the
        // delimiter. Once the rest has been taken, later reads give empty text, so optional
        // trailing fields need no check by the caller.
        const qsizetype p = d_.isEmpty() ? -1 : resto_.indexOf(d_);
        if (p >= 0) return proximo();
        QString v = resto_;
        resto_.clear();
        return v;
    }
    const QString& resto() const { return resto_; }

private:
    QString resto_;
    QString d_;
};

// True when every piece occurs, in any order. The comparison is case-sensitive, so callers pass an
// upper-cased text and upper-case pieces.
bool contemTodos(const QString& texto, std::initializer_list<const char*> partes)
{
    for (const char* p : partes)
        if (!texto.contains(QLatin1String(p))) return false;
    return true;
}

} // namespace

QString mascararSenha(const QString& texto)
{
    // The value runs up to the next ";", "&" or white space, and the captured key is put back as
    // it was written: "SENHA=abc;x=1" becomes "SENHA=***;x=1".
    static const QRegularExpression senha(QStringLiteral("(senha=)[^;&\\s]*"), QRegularExpression::CaseInsensitiveOption);
    QString t = texto;
    return t.replace(senha, QStringLiteral("\\1***"));
}

TClienteManager::TClienteManager(TTelaManager tela) : tela_(std::move(tela))
{
    Q_Parametros.setObjectName(QStringLiteral("Q_Parametros"));
    QStringList sql;
    for (const char* linha : kSql) sql << QString::fromUtf8(linha);
    Q_Parametros.sql.assign(sql);
    // The reader captures this object, which is why the class cannot be copied: a copy's reader
    // would still use the first object's delimiter and tab.
    lerConsultaNFe = [this](const QString& consulta, TRetornoManager& r, double id) {
        converterSituacaoManager(consulta, r, id);
    };
}

// A screen that supplies no abaAtiva is treated as showing the NF-e tab.
TAbaDocumento TClienteManager::aba() const { return tela_.abaAtiva ? tela_.abaAtiva() : TAbaDocumento::NFe; }

void TClienteManager::setarParametrosEDoc(const Variant& cnpj)
{
    // Everything that can fail is inside the try, including the screen's codigoEmpresa callback.
    // Callers get no return value, so a failure is visible only through the error box and the
    // session values left unchanged.
    try {
        // The query is kept open after a load for other operations to read, so it is closed before
        // its parameter changes and opened again for the new company.
        Q_Parametros.close();
        Q_Parametros.param(QStringLiteral("codigo_empresa")).setValue(tela_.codigoEmpresa());
        Q_Parametros.open();
        auto campo = [&](const char* nome) -> plat::db::Field& { return Q_Parametros.field(QLatin1String(nome)); };
        const std::pair<const char*, const char*> exigidos[] = {
            {"edoc_host", "Atenção! Host não configurado!"},
            {"edoc_porta", "Atenção! Porta não configurada!"},
            {"edoc_grupo", "Atenção! Grupo não configurado!"},
            {"edoc_usuario", "Atenção! Usuario não configurado!"},
            {"edoc_senha", "Atenção! Senha não configurada!"},
            {"edoc_delimitador", "Atenção! Delimitador não configurado!"},
        };
        // Checked in list order, and the first missing value raises its own message. A company
        // with no parameter row fails on the first entry, the host. Nothing of the session has
        // been assigned yet, so a failed check keeps the earlier address, cookie and delimiter.
        for (const auto& [nome, mensagem] : exigidos)
            if (Q_Parametros.isEmpty() || campo(nome).isNull()) erro(u(mensagem));

        ServerURL = "http://" + campo("edoc_host").asString() + ":" + campo("edoc_porta").asString();
        const QString documento = cnpj.isNull() ? campo("cnpj").asString() : cnpj.toString();
        // The server reads the cookie's values as they are: none is encoded.
        IdHTTP1.setCustomHeaders("Cookie: ManagerAPIWeb=cnpj=" + documento + "&grupo=" + campo("edoc_grupo").asString()
                                 + "&usuario=" + campo("edoc_usuario").asString()
                                 + "&senha=" + campo("edoc_senha").asString() + ";");
        delimitador = campo("edoc_delimitador").asString();
    } catch (const std::exception& e) {
        // The error text is masked before it is shown, since it may quote the cookie with its
        // password.
        if (tela_.erro)
            tela_.erro(u("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.") + "\n"
                       + mascararSenha(textoDe(e)));
    }
}

void TClienteManager::validaException(const QString& retorno) const
{
    // Replies without the word pass silently, so this can be called on any reply before it is
    // parsed.
    if (!validaExceptionSemRetornarExcecao(retorno)) return;
    // With "|" as delimiter, "EXCEPTION|EErro|Falha|x" raises "EErro Falha|x": the first field is
    // dropped, the second is the class, and the rest stays whole with its delimiters.
    Campos c(retorno, delimitador);
    c.proximo();  // up to and including the first delimiter
    const QString classe = c.proximo();
    erro(classe + " " + c.resto());
}

bool TClienteManager::validaExceptionSemRetornarExcecao(const QString& retorno)
{
    // A plain substring test over the whole reply, so the word counts wherever it stands, even
    // inside a description.
    return retorno.toUpper().contains(QLatin1String("EXCEPTION"));
}

// Fields of a reply line: 1 protocol, 2 access key, 3 return code, 4 its description, 5 the
// Manager's situation, 6 e-mail sent, 7 its recipients, 8 cancellation date, 9 authorization
// date, 10 number, 11 series, 12 cancellation protocol, then on the MDF-e tab 13 closing date and
// 14 closing protocol, on the others the recipient XML.
void TClienteManager::converterSituacaoManager(const QString& linha, TRetornoManager& r, double idDocumento)
{
    // The reads below must keep the server's field order, because each one consumes its part of
    // the line. Fields are written directly into r, so when an error is raised halfway r keeps
    // those already filled.
    try {
        const TAbaDocumento tipo = aba();
        Campos c(linha, delimitador);
        r.id_documento = idDocumento;
        r.protocolo = c.proximo();
        r.chaveAcesso = c.proximo();
        // Positions in the 44-digit access key: the last digit is the check digit, index 34 the
        // emission form, and indexes 20 and 21 the document model. A shorter key gives empty parts
        // rather than an error.
        r.digitoChaveAcesso = r.chaveAcesso.right(1);
        r.formaEmissao = r.chaveAcesso.mid(34, 1);
        r.modeloDocumento = r.chaveAcesso.mid(20, 2);
        r.codigoRetorno = c.proximo();
        r.descricaoRetorno = c.proximo();
        const QString situacaoManager = c.proximo();
        r.eMailEnviado = c.proximo();
        r.destinatariosEmail = c.proximo();
        r.dataCancelamento = c.proximo();
        r.dataAutorizacao = c.proximo();
        r.numero_documento = c.proximo();
        // From here on a line may end without a closing delimiter, so the last field present takes
        // whatever remains.
        r.serie_documento = c.proximoOuResto();
        r.protocoloCancelamento = c.proximoOuResto();
        if (tipo == TAbaDocumento::MDFe) {
            // The closing protocol ends the consult by key: the last field has no delimiter after it.
            r.dataEncerramento = c.proximoOuResto();
            r.protocoloEncerramento = c.proximoOuResto();
        } else if (!c.resto().trimmed().isEmpty()) {
            // The XML is taken as one piece and not split, so a delimiter character inside it does
            // no harm. Blank remains leave xmlDestinatario as it was.
            r.xmlDestinatario = fecharTagsXml(c.resto());
        }
        // Only model 55 can be EPEC. The word is looked for in the original line, with a space on
        // both sides and in upper case; emission form 4 in the key is enough without it.
        r.EPEC = r.modeloDocumento == u"55" && (linha.contains(QLatin1String(" EPEC ")) || r.formaEmissao == u"4");

        const QString t = situacaoManager.toUpper();
        const QString d = r.descricaoRetorno.toUpper();
        const bool autorizado = d.contains(QLatin1String("AUTORIZADO"));
        // Maps the server's word to a letter, with the description deciding the doubtful ones.
        // "REJEITADA" gives "D" when the description lacks "AUTORIZADO" and the document is not
        // EPEC, otherwise "P". "RECEBIDA" gives "P" only with one of those two signs; without
        // them, as with any unknown word, the server's text itself is kept as the situation.
        if (t == u"ENCERRADA") r.situacao = QStringLiteral("E");
        else if (t == u"AUTORIZADA") r.situacao = QStringLiteral("A");
        else if (t == u"CANCELADA") r.situacao = QStringLiteral("C");
        else if (t == u"DENEGADA") r.situacao = QStringLiteral("G");
        else if ((t == u"REJEITADA" || t == u"INUTILIZADA") && !autorizado && !r.EPEC) r.situacao = QStringLiteral("D");
        else if ((t == u"REJEITADA" || t == u"RECEBIDA") && (autorizado || r.EPEC)) r.situacao = QStringLiteral("P");
        else r.situacao = situacaoManager;

        // These descriptions overrule the letter chosen above, so this must come after it.
        // "REJEITADA" with "Rejeicao: Duplicidade de NF-e" first becomes "D" and ends as "P". The
        // date/hour text counts only on the MDF-e tab.
        if (d.contains(QLatin1String("INDEVIDO")) || d.contains(QLatin1String("EXISTE CT-E JA AUTORIZADO"))
            || d.contains(QLatin1String("LOTE EM PROCESSAMENTO")) || d.contains(QLatin1String("DUPLICIDADE")))
            r.situacao = QStringLiteral("P");
        else if (d.contains(QLatin1String("POSTERIOR A DATA/HORA")) && tipo == TAbaDocumento::MDFe)
            r.situacao = QStringLiteral("P");

        // NFS-e shows the situation as it stands; the other kinds cost one database query per line
        // for the name.
        if (!r.situacao.isEmpty())
            r.descricaoSituacao = tipo == TAbaDocumento::NFSe ? r.situacao : descricaoSituacaoEDoc(r.situacao);
    } catch (const std::exception& e) {
        erro(u("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! ") + "\n" + textoDe(e));
    }
}

TRetornoManager TClienteManager::lerRetornoManager(double idDocumento, const QString& consulta, const QString& linha,
                                                   const QString& modo, bool lerConsulta)
{
    try {
        TRetornoManager r;
        r.id_documento = idDocumento;
        // Acceptance is judged on the reply line even when lerConsulta makes the fields come from
        // the consult text. The mode must match exactly; an unknown or empty one is never accepted
        // here. For "EPEC" the line needs "EPEC" and "124", plus either "RECEBIDO" or a word
        // beginning "ENVIAD".
        const QString l = linha.toUpper();
        bool aceita = false;
        if (modo == u"FS-DA") aceita = contemTodos(l, {"REGISTRADA", "999"});
        else if (modo == u"CONTINGENCIA") aceita = l.contains(QLatin1String("REGISTRADA"));
        else if (modo == u"DPEC") aceita = contemTodos(l, {"DPEC", "124", "RECEBIDO"});
        else if (modo == u"EPEC")
            aceita = contemTodos(l, {"EPEC", "124"}) && (l.contains(QLatin1String("RECEBIDO")) || l.contains(QLatin1String("ENVIAD")));

        TRetornoManager lido;
        if (lerConsulta) lerConsultaPorTipo(consulta, lido, idDocumento);
        else converterSituacaoManager(linha, lido, idDocumento);
        // Only the fields copied here reach the caller. Others the reader fills, such as
        // protocoloCancelamento, dataEncerramento and EPEC, stay at their defaults in r, so a new
        // field must be added to this list to be returned.
        r.protocolo = lido.protocolo;
        r.chaveAcesso = lido.chaveAcesso;
        r.digitoChaveAcesso = lido.digitoChaveAcesso;
        r.codigoRetorno = lido.codigoRetorno;
        r.descricaoRetorno = lido.descricaoRetorno;
        r.situacao = lido.situacao;
        r.descricaoSituacao = lido.descricaoSituacao;
        r.eMailEnviado = lido.eMailEnviado;
        r.destinatariosEmail = lido.destinatariosEmail;
        r.descricaoFormaEmissao = lido.descricaoFormaEmissao;
        r.dataCancelamento = lido.dataCancelamento;
        r.dataAutorizacao = lido.dataAutorizacao;
        r.serie_documento = lido.serie_documento;
        r.numero_documento = lido.numero_documento;
        r.xmlDestinatario = lido.xmlDestinatario;

        if (lido.EPEC && r.codigoRetorno == u"468")
            r.descricaoRetorno += "\n" + u("Por Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e "
                                           "Realize a Trasmissão da NFe Novamente.");
        // An accepted contingency send replaces the code, situation and description just copied,
        // including the text added for code 468, so it has to come last. Mode "DPEC" ends with
        // code "124", situation "P" and a description ending in "DPEC".
        if (aceita) {
            const bool fsda = modo == u"FS-DA" || modo == u"CONTINGENCIA";
            r.codigoRetorno = fsda ? QStringLiteral("999") : QStringLiteral("124");
            r.situacao = QStringLiteral("P");
            r.descricaoSituacao = QStringLiteral("Processamento");
            r.descricaoRetorno = modo == u"CONTINGENCIA" ? u("MDFe emitido em Contingência")
                                                         : u("NFe emitida em Contingência ") + modo;
            r.descricaoFormaEmissao = modo;
        }
        return r;
    } catch (const std::exception& e) {
        // A failure inside converterSituacaoManager already carries that method's sentence, so the
        // final text then holds both, one per line.
        erro(u("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! ") + "\n" + textoDe(e));
    }
}

void TClienteManager::lerConsultaPorTipo(const QString& consulta, TRetornoManager& retorno, double idDocumento)
{
    const TAbaDocumento tipo = aba();
    // Tabs other than MDF-e and CT-e, NFS-e included, use the NF-e reader. The CT-e and MDF-e
    // readers start out unset and must be assigned before their tabs consult, or the call raises.
    const TLeitorConsulta& leitor =
        tipo == TAbaDocumento::MDFe ? lerConsultaMDFe : tipo == TAbaDocumento::CTe ? lerConsultaCTe : lerConsultaNFe;
    if (!leitor)
        erro(u("Atenção! A consulta de %1 ainda não pode ser lida.").arg(tipo == TAbaDocumento::MDFe ? "MDF-e" : "CT-e"));
    leitor(consulta, retorno, idDocumento);
}

QString TClienteManager::descricaoSituacaoEDoc(const QString& situacao)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT SUBSTR(KALVO_NFE.DESCRICAO_SITUACAO(:situacao), 1, 100) DESCRICAO FROM DUAL")});
    q.param(QStringLiteral("situacao")).setAsString(situacao);
    q.open();
    return q.isEmpty() ? QString() : q.field(0).asString();
}

void TClienteManager::exibirLog(const QString& texto, TColor cor)
{
    // The text may quote a request: its cookie's password never reaches the screen.
    const QString linha = mascararSenha(texto);
    // The log receives empty lines too; only the warning box, and the country query behind it, is
    // skipped for them.
    if (tela_.log) tela_.log(linha, cor);
    if (!linha.isEmpty() && tela_.aviso) {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT CODIGO_PAIS_EMPRESA FROM KALVO.CONFIG_KALVO")});
        q.open();
        if (!q.isEmpty() && !q.field(0).isNull() && q.field(0).asFloat() == 5860)
            tela_.aviso(u("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.")
                        + "\n" + linha);
    }
    // Lets the screen repaint during long operations. Pending clicks and timers also run here, so
    // callers must expect other handlers to execute before this returns.
    QCoreApplication::processEvents();
}

void TClienteManager::Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs)
{
    // The block is not an autonomous transaction, so its commit also makes permanent whatever else
    // is pending in the same database session. The exception branch discards errors raised inside
    // the block, such as a text too long for its column.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  insert into KALVO.LOG_KALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)"),
                  QStringLiteral("    values (USER, sysdate, :form, :action, :obs);"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("exception when others then"),
                  QStringLiteral("  null;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("form")).setAsString(form);
    q.param(QStringLiteral("action")).setAsString(action);
    q.param(QStringLiteral("obs")).setAsString(obs);
    q.execSql();
}

QString TClienteManager::GetNomeDiretorioTemp() { return U_ControleTipoDocumento::obterPastaTemporaria(); }

QString TClienteManager::numeracaoAutomatica(const QString& tipo)
{
    static const std::pair<const char*, const char*> caminhos[] = {
        {"NFE", "nfe"}, {"NFCE", "nfce"}, {"CTE", "cte"}, {"MDFE", "mdfe"}};
    for (const auto& [nome, caminho] : caminhos) {
        // Kinds are matched in upper case exactly; an unlisted kind falls out of the loop without
        // contacting the server.
        if (tipo != QLatin1String(nome)) continue;
        const QString retorno = get("/ManagerAPIWeb/" + QLatin1String(caminho) + "/modo?GetConfig=1");
        validaException(retorno);
        static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
        for (const QString& linha : retorno.split(quebra)) {
            const qsizetype igual = linha.indexOf(u'=');
            // The reply is read as "name=value" lines. The name is compared without regard to
            // case, the first match wins, and the value is everything after the first "=", so
            // "numeroautomatico=1" gives "1". Lines with no "=" or nothing before it are passed
            // over.
            if (igual > 0 && linha.left(igual).compare(QLatin1String("NumeroAutomatico"), Qt::CaseInsensitive) == 0)
                return linha.mid(igual + 1);
        }
        return {};
    }
    return {};
}

QString TClienteManager::fecharTagsXml(const QString& texto) const
{
    const QString xml = texto.mid(9);  // "<![CDATA["
    const QString fim = aba() == TAbaDocumento::CTe ? QStringLiteral("</cteProc>") : QStringLiteral("</nfeProc>");
    const qsizetype p = xml.indexOf(fim);
    // Both closing tags are 10 characters long, so a tag found at position 500 gives the first 510
    // characters, ending right after it and dropping the CDATA terminator.
    return xml.left((p < 0 ? -1 : p) + 10);
}

QString TClienteManager::get(const QString& caminho) { return IdHTTP1.get(ServerURL + caminho); }

QString TClienteManager::postForm(const QString& caminho, const QStringList& linhas)
{
    return IdHTTP1.postForm(ServerURL + caminho, linhas);
}

} // namespace U_ClienteManager
