/*
 * Turns the XML replies into result records by walking the DOM and comparing tag names. A reader
 * loads the text with carregar, hands back the caller's earlier record when that gives false, and
 * otherwise fills a new record, so values of an earlier reply do not mix with the new ones. The
 * walks go through paraCadaFilho in document order, so when a tag repeats in the same place the
 * last one met wins. Dates pass through formatarDataRetorno, and the reply's text is kept as lines
 * beside the parsed fields. Nothing is remembered between calls.
 */
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>
#include <QStringList>
#include "platform/core/Formats.h"

namespace U_ControleTipoDocumento {

namespace {

// Loads the reply; false when it has no document element (a blank reply).
bool carregar(const QString& xml, QDomDocument& doc)
{
    // Tested before parsing, because the parser reports an empty text as an error and a blank
    // reply must reach the caller as false, not as EXmlRetorno.
    if (xml.trimmed().isEmpty())
        return false;
    QString mensagem;
    int linha = 0;
    int coluna = 0;
    // Namespace processing is off and tagName() gives the name as written in the reply, so a tag
    // with a prefix would not match the plain names the readers compare with.
    if (!doc.setContent(xml, false, &mensagem, &linha, &coluna))
        throw EXmlRetorno(QStringLiteral("XML de retorno inválido (linha %1, coluna %2): %3")
                              .arg(linha).arg(coluna).arg(mensagem));
    return !doc.documentElement().isNull();
}

// The reply as the lines of a text list (a final line break adds no empty line).
QStringList linhas(const QString& texto)
{
    // "\r\n" stands first in the pattern so that a Windows line break counts once: "a\r\nb" gives
    // two lines, not three.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    QStringList resultado = texto.split(quebra);
    // Drops a single empty entry: "a\n" gives one line, while "a\n\n" keeps its blank second line.
    // An empty text splits into one empty entry and so ends as an empty list.
    if (!resultado.isEmpty() && resultado.last().isEmpty())
        resultado.removeLast();
    return resultado;
}

// Calls f with each child element and its tag name, skipping text and comments between them. A
// null `pai` has no children, so callers may pass firstChildElement() without testing it.
template <class F>
void paraCadaFilho(const QDomElement& pai, F&& f)
{
    for (QDomElement filho = pai.firstChildElement(); !filho.isNull();
         filho = filho.nextSiblingElement())
        f(filho, filho.tagName());
}

// The children of each child of `pai` named `nome`, taken from that child's first child.
template <class F>
void paraCadaFilhoDoPrimeiro(const QDomElement& pai, const QString& nome, F&& f)
{
    // With `nome` "retEvento", f receives the fields inside its infEvento. Further children of
    // that retEvento are not read, and when several retEvento exist they all feed the same f.
    paraCadaFilho(pai, [&](const QDomElement& filho, const QString& n) {
        if (n == nome)
            paraCadaFilho(filho.firstChildElement(), f);
    });
}

QString data(const QDomElement& e) { return formatarDataRetorno(e.text()); }

}  // namespace

// The walk goes one level deep, so a cStat nested in another element is not seen. xMotivo lands in
// descricaoRetorno here, whereas lerRetornoRecibo and lerRetornoConsulta put it in
// descricaoSituacao.
TRetornoManager lerRetornoStatus(const QString& xml, const TRetornoManager& anterior)
{
    QDomDocument doc;
    if (!carregar(xml, doc))
        return anterior;
    TRetornoManager r;
    paraCadaFilho(doc.documentElement(), [&](const QDomElement& e, const QString& n) {
        if (n == u"xMotivo")
            r.descricaoRetorno = e.text();
        else if (n == u"cStat")
            r.situacao = e.text();
    });
    r.XML = linhas(xml);
    return r;
}

// Combines the status of the whole reply, the receipt number under infRec and the protocol data in
// one record.
TRetornoManager lerRetornoRecibo(const QString& xml, const TRetornoManager& anterior)
{
    QDomDocument doc;
    if (!carregar(xml, doc))
        return anterior;
    TRetornoManager r;
    const QDomElement raiz = doc.documentElement();
    // Taken from the root's own children, so situacao is the code of the reply as a whole; the
    // protocol walk below does not touch it. A missing tag gives a null element, whose text is
    // empty.
    r.situacao = raiz.firstChildElement(QStringLiteral("cStat")).text();
    r.descricaoSituacao = raiz.firstChildElement(QStringLiteral("xMotivo")).text();
    paraCadaFilho(raiz, [&](const QDomElement& e, const QString& n) {
        if (n == u"infRec") {
            r.recibo = e.firstChildElement(QStringLiteral("nRec")).text();
        } else if (n == u"protMDFe" || n == u"protCTe") {
            // The fields sit one level below the protocol element, inside its first child. With
            // several protocols in the reply, the record keeps the values of the last one.
            paraCadaFilho(e.firstChildElement(), [&](const QDomElement& p, const QString& pn) {
                if (pn == u"chMDFe" || pn == u"chCTe")
                    r.chaveAcesso = p.text();
                else if (pn == u"nProt")
                    r.protocolo = p.text();
                else if (pn == u"dhRecbto")
                    r.dataAutorizacao = data(p);
            });
        }
    });
    r.XML = linhas(xml);
    return r;
}

// Accepts two shapes: a retEventoCTe root with infEvento directly below it, or a root that holds a
// retEnvEvento with retEvento and infEvento nested inside.
TRetornoManager lerRetornoEventoCTe(const QString& xml, const TRetornoManager& anterior)
{
    QDomDocument doc;
    if (!carregar(xml, doc))
        return anterior;
    TRetornoManager r;
    const QDomElement raiz = doc.documentElement();
    // An infEvento directly below the root counts only under this root name; under another root it
    // is ignored.
    const bool raizEvento = raiz.tagName() == u"retEventoCTe";
    paraCadaFilho(raiz, [&](const QDomElement& e, const QString& n) {
        if (raizEvento && n == u"infEvento") {
            paraCadaFilho(e, [&](const QDomElement& c, const QString& cn) {
                if (cn == u"chCTe")
                    r.chaveAcesso = c.text();
                else if (cn == u"nProt")
                    r.protocolo = c.text();
                else if (cn == u"dhRegEvento")
                    r.dataAutorizacao = data(c);
                else if (cn == u"cStat")
                    r.situacao = c.text();
                else if (cn == u"xMotivo")
                    r.descricaoSituacao = c.text();
            });
        } else if (n == u"retEnvEvento") {
            // In this shape xMotivo goes to descricaoRetorno instead of descricaoSituacao, and
            // chaveAcesso is not set.
            paraCadaFilho(e, [&](const QDomElement& ret, const QString& rn) {
                if (rn != u"retEvento")
                    return;
                paraCadaFilho(ret, [&](const QDomElement& inf, const QString& in) {
                    if (in != u"infEvento")
                        return;
                    paraCadaFilho(inf, [&](const QDomElement& c, const QString& cn) {
                        if (cn == u"xMotivo")
                            r.descricaoRetorno = c.text();
                        else if (cn == u"cStat")
                            r.situacao = c.text();
                        else if (cn == u"dhRegEvento")
                            r.dataAutorizacao = data(c);
                        else if (cn == u"nProt")
                            r.protocolo = c.text();
                    });
                });
            });
        }
    });
    r.XML = linhas(xml);
    return r;
}

// Gathers the status, the authorization protocol and the events in one record. Cancellation and
// closing have their own protocol and date fields, so they do not overwrite those of the
// authorization.
TRetornoManager lerRetornoConsulta(const QString& xml, const TRetornoManager& anterior)
{
    QDomDocument doc;
    if (!carregar(xml, doc))
        return anterior;
    TRetornoManager r;

    // A cancellation (110111) or, for an MDF-e, a closing (110112) among the document's events;
    // other events (a correction letter) are skipped.
    auto lerEventos = [&](const QDomElement& proc, const QString& filhoEvento, const QString& chave,
                          bool aceitaEncerramento) {
        // The wrapper can also hold the event as it was sent; `filhoEvento` selects the
        // authority's answer, which carries the protocol and the registration date.
        paraCadaFilho(proc, [&](const QDomElement& ret, const QString& rn) {
            if (rn != filhoEvento)
                return;
            // The type is looked up before the fields are walked, because it decides which fields
            // nProt and dhRegEvento go to: 110111 fills the cancellation pair, 110112 the closing
            // pair. Without a tpEvento the type is empty and the event is skipped.
            const QDomElement inf = ret.firstChildElement();
            const QString tipo = inf.firstChildElement(QStringLiteral("tpEvento")).text();
            const bool cancelamento = tipo == u"110111";
            const bool encerramento = aceitaEncerramento && tipo == u"110112";
            if (!cancelamento && !encerramento)
                return;
            paraCadaFilho(inf, [&](const QDomElement& c, const QString& cn) {
                if (cn == chave)
                    r.chaveAcesso = c.text();
                else if (cn == u"nProt")
                    (cancelamento ? r.protocoloCancelamento : r.protocoloEncerramento) = c.text();
                else if (cn == u"dhRegEvento")
                    (cancelamento ? r.dataCancelamento : r.dataEncerramento) = data(c);
            });
        });
    };

    paraCadaFilho(doc.documentElement(), [&](const QDomElement& e, const QString& n) {
        if (n == u"cStat") {
            r.situacao = e.text();
        } else if (n == u"xMotivo") {
            r.descricaoSituacao = e.text();
        } else if (n == u"protNFe" || n == u"protMDFe" || n == u"protCTe") {
            // The first child of the protocol element holds the fields; the three document kinds
            // differ here only in the name of the key tag.
            paraCadaFilho(e.firstChildElement(), [&](const QDomElement& c, const QString& cn) {
                if (cn == u"chNFe" || cn == u"chMDFe" || cn == u"chCTe")
                    r.chaveAcesso = c.text();
                else if (cn == u"nProt")
                    r.protocolo = c.text();
                else if (cn == u"dhRecbto")
                    r.dataAutorizacao = data(c);
            });
        } else if (n == u"retCancNFe") {
            paraCadaFilho(e.firstChildElement(), [&](const QDomElement& c, const QString& cn) {
                if (cn == u"chNFe")
                    r.chaveAcesso = c.text();
                else if (cn == u"nProt")
                    r.protocoloCancelamento = c.text();
                else if (cn == u"dhRecbto")
                    r.dataCancelamento = data(c);
            });
        } else if (n == u"procEventoNFe") {
            lerEventos(e, QStringLiteral("retEvento"), QStringLiteral("chNFe"), false);
        } else if (n == u"procEventoCTe") {
            lerEventos(e, QStringLiteral("retEventoCTe"), QStringLiteral("chCTe"), false);
        } else if (n == u"procEventoMDFe") {
            // Only the MDF-e call accepts a closing; a 110112 under the NF-e or CT-e wrapper is
            // skipped like the other events.
            lerEventos(e, QStringLiteral("retEventoMDFe"), QStringLiteral("chMDFe"), true);
        } else if (n == u"retEnvEvento") {
            // The event's cStat and xMotivo go to the same fields as the root's, so they replace
            // the root's values when this element comes after them.
            paraCadaFilhoDoPrimeiro(e, QStringLiteral("retEvento"),
                                    [&](const QDomElement& c, const QString& cn) {
                if (cn == u"cStat")
                    r.situacao = c.text();
                else if (cn == u"xMotivo")
                    r.descricaoSituacao = c.text();
                else if (cn == u"chNFe")
                    r.chaveAcesso = c.text();
                else if (cn == u"nProt")
                    r.protocoloCancelamento = c.text();
                else if (cn == u"dhRegEvento")
                    r.dataCancelamento = data(c);
            });
        }
    });
    r.XML = linhas(xml);
    return r;
}

TRetornoRecibo lerRetornoAutorizacao(const QString& xml, int quantidadeDocumentos,
                                     const TRetornoRecibo& anterior)
{
    QDomDocument doc;
    if (!carregar(xml, doc))
        return anterior;
    TRetornoRecibo r;
    // A negative count becomes an empty list. Entries that receive no protocol keep their default
    // values, so the caller must expect unfilled ones: with 3 documents and 2 protNFe, the third
    // stays unfilled.
    r.protNFe.resize(qMax(0, quantidadeDocumentos));
    qsizetype proximo = 0;
    paraCadaFilho(doc.documentElement(), [&](const QDomElement& e, const QString& n) {
        if (n == u"nRec") {
            r.nRec = e.text();
        } else if (n == u"cStat") {
            r.cStat = e.text();
        } else if (n == u"dhRecbto") {
            r.dhRecbto = data(e);
        } else if (n == u"xMotivo") {
            r.xMotivo = e.text();
        } else if (n == u"protNFe") {
            if (proximo >= r.protNFe.size())
                return;  // more protocols than documents in the batch
            // Entries are paired by position, not by key, so chaveAcesso tells which document an
            // entry belongs to. The reference stays valid because the list is not resized during
            // the walk.
            TRetornoManager& p = r.protNFe[proximo++];
            paraCadaFilho(e.firstChildElement(), [&](const QDomElement& c, const QString& cn) {
                if (cn == u"chNFe")
                    p.chaveAcesso = c.text();
                else if (cn == u"cStat")
                    p.situacao = c.text();
                else if (cn == u"nProt")
                    p.protocolo = c.text();
                else if (cn == u"dhRecbto")
                    p.dataAutorizacao = data(c);
                else if (cn == u"xMotivo")
                    p.descricaoSituacao = c.text();
            });
        }
    });
    // The text is split once and given to each entry, including those without a protocol.
    const QStringList texto = linhas(xml);
    for (TRetornoManager& p : r.protNFe)
        p.XML = texto;
    return r;
}

// Three shapes are told apart by the root's children: retEnvEvento, infEvento or retEvento. In
// each of them the event's protocol and date go to the cancellation fields, whatever the event
// was.
TRetornoManager lerRetornoEvento(const QString& xml, const TRetornoManager& anterior)
{
    QDomDocument doc;
    if (!carregar(xml, doc))
        return anterior;
    TRetornoManager r;
    paraCadaFilho(doc.documentElement(), [&](const QDomElement& e, const QString& n) {
        if (n == u"retEnvEvento") {
            // In this shape cStat goes to codigoRetorno, while the other two put it in situacao.
            // xEvento is appended to xMotivo, "Evento registrado" and "Cancelamento" giving
            // "Evento registrado. Cancelamento"; this relies on xMotivo coming first, since a
            // later one would overwrite the joined text.
            paraCadaFilhoDoPrimeiro(e, QStringLiteral("retEvento"),
                                    [&](const QDomElement& c, const QString& cn) {
                if (cn == u"chNFe")
                    r.chaveAcesso = c.text();
                else if (cn == u"cStat")
                    r.codigoRetorno = c.text();
                else if (cn == u"nProt")
                    r.protocoloCancelamento = c.text();
                else if (cn == u"dhRegEvento")
                    r.dataCancelamento = data(c);
                else if (cn == u"xMotivo")
                    r.descricaoRetorno = c.text();
                else if (cn == u"xEvento")
                    r.descricaoRetorno = r.descricaoRetorno + QStringLiteral(". ") + c.text();
            });
        } else if (n == u"infEvento") {
            paraCadaFilho(e, [&](const QDomElement& c, const QString& cn) {
                if (cn == u"chCTe" || cn == u"chMDFe")
                    r.chaveAcesso = c.text();
                else if (cn == u"nProt")
                    r.protocoloCancelamento = c.text();
                else if (cn == u"cStat")
                    r.situacao = c.text();
                else if (cn == u"dhRegEvento")
                    r.dataCancelamento = data(c);
                else if (cn == u"xMotivo")
                    r.descricaoSituacao = c.text();
            });
        } else if (n == u"retEvento") {
            // Here descricaoSituacao keeps the bare xMotivo and descricaoRetorno gets it joined
            // with xEvento, so again xMotivo has to come before xEvento.
            paraCadaFilho(e.firstChildElement(), [&](const QDomElement& c, const QString& cn) {
                if (cn == u"chNFe")
                    r.chaveAcesso = c.text();
                else if (cn == u"cStat")
                    r.situacao = c.text();
                else if (cn == u"nProt")
                    r.protocoloCancelamento = c.text();
                else if (cn == u"dhRegEvento")
                    r.dataCancelamento = data(c);
                else if (cn == u"xMotivo")
                    r.descricaoSituacao = c.text();
                else if (cn == u"xEvento")
                    r.descricaoRetorno = r.descricaoSituacao + QStringLiteral(". ") + c.text();
            });
            // Without an xEvento nothing has filled descricaoRetorno, so it takes the bare reason
            // and callers find a text in both fields.
            if (!r.descricaoSituacao.trimmed().isEmpty() && r.descricaoRetorno.trimmed().isEmpty())
                r.descricaoRetorno = r.descricaoSituacao;
        }
    });
    r.XML = linhas(xml);
    return r;
}

// Reads the fields of infInut below the root and nothing else; the code and reason go to
// codigoRetorno and descricaoRetorno, not to the situation fields.
TRetornoManager lerRetornoInutilizacao(const QString& xml, const TRetornoManager& anterior)
{
    QDomDocument doc;
    if (!carregar(xml, doc))
        return anterior;
    TRetornoManager r;
    paraCadaFilho(doc.documentElement(), [&](const QDomElement& e, const QString& n) {
        if (n != u"infInut")
            return;
        paraCadaFilho(e, [&](const QDomElement& c, const QString& cn) {
            if (cn == u"cStat")
                r.codigoRetorno = c.text();
            else if (cn == u"dhRecbto")
                r.dataAutorizacao = data(c);
            else if (cn == u"xMotivo")
                r.descricaoRetorno = c.text();
            else if (cn == u"nProt")
                r.protocolo = c.text();
        });
    });
    r.XML = linhas(xml);
    return r;
}

// Works in two passes over the root's children: the first counts the event wrappers to size the
// list, the second fills the entries in document order.
TRetEventos lerRetornoEventoConsulta(const QString& xml, const TRetEventos& anterior)
{
    QDomDocument doc;
    if (!carregar(xml, doc))
        return anterior;
    const QDomElement raiz = doc.documentElement();
    TRetEventos r;
    qsizetype quantidade = 0;
    paraCadaFilho(raiz, [&](const QDomElement&, const QString& n) {
        if (n == u"procEventoNFe" || n == u"procEventoCTe")
            ++quantidade;
    });
    r.Eventos.resize(quantidade);

    // Each event fills the next entry; an event that stands alone under the root (a retEvento
    // without its procEventoNFe) has no entry reserved and adds one.
    qsizetype proximo = 0;
    // The list grows before the reference is taken, because a resize may move the entries. With
    // two wrappers of one reply each and then a lone retEvento, proximo is 2 and the list grows
    // from 2 to 3.
    auto lerEvento = [&](const QDomElement& ret) {
        if (proximo >= r.Eventos.size())
            r.Eventos.resize(proximo + 1);
        TRecEvento& ev = r.Eventos[proximo++];
        paraCadaFilho(ret.firstChildElement(), [&](const QDomElement& c, const QString& cn) {
            if (cn == u"nProt") {
                ev.protocolo = c.text();
            } else if (cn == u"dhRegEvento") {
                ev.data = data(c);
            } else if (cn == u"tpEvento") {
                ev.codigoEvento = c.text();
                // A tpEvento that is not a number raises here and ends the whole read; a number
                // without a name leaves the description empty.
                ev.evento = descricaoTipoEvento(c.text());
            } else if (cn == u"cStat") {
                ev.situacao = c.text();
            } else if (cn == u"xMotivo") {
                ev.retorno = c.text();
            }
        });
    };
    auto lerFilhos = [&](const QDomElement& proc, const QString& nome) {
        paraCadaFilho(proc, [&](const QDomElement& ret, const QString& rn) {
            if (rn == nome)
                lerEvento(ret);
        });
    };

    paraCadaFilho(raiz, [&](const QDomElement& e, const QString& n) {
        // Raised as a plain runtime_error, so a handler for EXmlRetorno does not catch it. Entries
        // already filled are lost with the record.
        if (n == u"cStat" && e.text() == u"656")
            throw std::runtime_error("656 - Consumo Indevido");
        if (n == u"procEventoNFe")
            lerFilhos(e, QStringLiteral("retEvento"));
        else if (n == u"retEvento")
            lerEvento(e);
        else if (n == u"procEventoCTe")
            lerFilhos(e, QStringLiteral("retEventoCTe"));
    });
    r.Xml = linhas(xml);
    return r;
}

// A code missing from the list falls to "D", so a new code of the authority has to be added here
// to get another letter: 100 gives "A", 999 gives "D".
QString converterSituacaoSefaz(int cStat)
{
    switch (cStat) {
    case 1: case 100: case 138:
        return QStringLiteral("A");
    case 3: case 101: case 135: case 151:
        return QStringLiteral("C");
    case 103: case 104: case 105: case 204: case 501:
        return QStringLiteral("P");
    case 110:
        return QStringLiteral("G");
    case 132:
        return QStringLiteral("E");
    case 656:
        return QStringLiteral("X");
    default:
        return QStringLiteral("D");
    }
}

// The letter describes the event, not the document: 135 gives "A" here, while
// converterSituacaoSefaz turns the same code into "C".
QString converterSituacaoEvento(int cStat)
{
    return cStat == 135 ? QStringLiteral("A") : QStringLiteral("P");
}

QString descricaoTipoEvento(const QString& codigo)
{
    switch (plat::strToInt(codigo)) {
    case 110110:
        return QStringLiteral(u"Carta de Correção");
    case 110111:
        return QStringLiteral("Cancelamento");
    case 110112:
        return QStringLiteral("Encerramento");
    default:
        return QString();
    }
}

// Picks the parts by position without checking them, so the input must have the ISO layout.
// "2024-05-17T14:03:09-03:00" is cut to 19 characters and gives "17/05/2024 14:03:09"; the hour is
// not converted to another zone.
QString formatarDataRetorno(const QString& data)
{
    // Without this return an empty date would come out as bare separators.
    if (data.isEmpty())
        return QString();
    QString d = data.left(19);
    d.replace(u'T', u' ');
    return d.mid(8, 2) + u'/' + d.mid(5, 2) + u'/' + d.mid(0, 4) + u' ' + d.mid(11, 8);
}

QString formatarDataHoraXml(const QString& fusoHorario, plat::DateTime dataHora)
{
    // Minutes are "nn" in these masks because "mm" is already the month.
    QString texto = dataHora.format(QStringLiteral("yyyy-mm-dd")) + u'T'
                    + dataHora.format(QStringLiteral("hh:nn:ss"));
    // The suffix is only appended and does not shift the hour, so dataHora must already be in that
    // zone.
    if (!fusoHorario.isEmpty())
        texto += fusoHorario;
    return texto;
}

// For "<cStat>100</cStat>" with "<cStat" and "</cStat", the start is 0 + 6 + 1 = 7 and the end
// marker is at 10, so three characters, "100", are returned. Exactly one character is skipped
// after the start marker, so the start tag must have no attributes.
QString extrairEntreTags(const QString& texto, const QString& inicio, const QString& fim)
{
    const qsizetype posicao = texto.indexOf(inicio);
    if (posicao < 0)
        return QString();
    const qsizetype de = posicao + inicio.size() + 1;
    const qsizetype ate = texto.indexOf(fim);
    // Covers a missing end marker (-1) and one that stands before the start marker, since the
    // search for it begins at the start of the text.
    if (ate < de)
        return QString();
    return texto.mid(de, ate - de);
}

}  // namespace U_ControleTipoDocumento
