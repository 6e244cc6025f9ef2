// The expedition layout file, shared by both manager screens: after "Envia" on the shipment
// tab, every selected invoice whose customer asked for it gets a file of what was shipped in the
// customer's layout (fixed width, separated text, CSV or JSON), queued as an e-mail attachment
// for each of the customer's invoicing addresses.
#include "fiscal_documents/C_eDoc.h"

#include <cmath>
#include <cstdint>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <nlohmann/json.hpp>
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/internal/Campos.h"

namespace C_eDoc {

using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clRed;

namespace {

using fiscal_documents::campos::consultaAvulsa;

using fiscal_documents::campos::inteiroTexto;

// The data view every layout field reads a column of.
const QString kVisaoDados = QStringLiteral("KALVO_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC");

// A text that reads as a date under the session's day/month/year format (with or without time).
bool comoData(const QString& texto, plat::DateTime& data)
{
    // The formats are tried from the longest to the shortest, and the first one that parses fills
    // data. Both the text rules and the JSON writer rely on this test to find dates, because a
    // date column reaches them as text and not as a numeric type.
    const QString t = texto.trimmed();
    return plat::DateTime::tryParse(t, QStringLiteral("dd/mm/yyyy hh:nn:ss"), data)
           || plat::DateTime::tryParse(t, QStringLiteral("dd/mm/yyyy hh:nn"), data)
           || plat::DateTime::tryParse(t, QStringLiteral("dd/mm/yyyy"), data);
}

// Decides by column type, not content, whether a value takes the numeric path. A text column
// holding only digits is not numeric here and goes through the text rules instead.
bool numerica(const plat::db::Field& f)
{
    using plat::db::FieldType;
    const FieldType t = f.dataType();
    return t == FieldType::Float || t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::Word
           || t == FieldType::LargeInt || t == FieldType::Currency;
}

// The file's text in the system's single-byte code page.
QByteArray codificado(const QString& texto)
{
    // One character becomes one byte, which keeps the columns of a fixed width file aligned. If
    // the encoder reports an error, the whole text is encoded again as Latin-1, not just the
    // character that failed.
    QStringEncoder enc("windows-1252");
    QByteArray b = enc.encode(texto);
    return enc.hasError() ? texto.toLatin1() : b;
}

} // namespace

// ---- masks (one database round trip per value) ----

QString TF_eDocBase::formatoLayoutArquivo(double layout)
{
    // The letter returned selects the writer and the extension in enviarArquivoExpedicaoEmail. A
    // layout id with no row gives an empty string, which matches no writer there, so no file is
    // produced.
    auto q = consultaAvulsa({QStringLiteral("SELECT FORMATO FROM KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC WHERE ID_LAYOUT_ARQUIVO_EXP_REC = :ID")});
    q->param(QStringLiteral("ID")).setAsFloat(layout);
    q->open();
    return q->isEmpty() ? QString() : q->field(0).asString();
}

// Oracle does the formatting, so the mask follows TO_CHAR notation. With mask "00000,00" and value
// 12.5, the mask is sent as "00000.00", the database answers "00012.50", and the comma is put back
// to give "00012,50".
QString TF_eDocBase::formatarNumeroMascara(const QString& mascara, const plat::Variant& valor)
{
    auto q = consultaAvulsa({QStringLiteral("SELECT TRIM(LPAD(TO_CHAR(:VALOR,'FM'||:MASCARA),LENGTH(TO_CHAR(:MASCARA)))) FROM DUAL")});
    QString m = mascara;
    // A comma in the mask stands for the decimal mark, which Oracle's fixed notation writes as a
    // point. The statement adds its own FM prefix, so one already in the mask is taken out to
    // avoid doubling it.
    m.replace(u',', u'.');
    m.remove(QStringLiteral("FM"));
    // A null is bound as null instead of zero, so TO_CHAR yields null and the result is empty. The
    // callers choose what stands in for it: a blank, or a zero passed in explicitly.
    if (valor.isNull()) q->param(QStringLiteral("VALOR")).clear();
    else q->param(QStringLiteral("VALOR")).setAsFloat(valor.toDouble());
    q->param(QStringLiteral("MASCARA")).setAsString(m);
    q->open();
    QString r = q->field(0).asString();
    // The test is on the original mask, since m has already lost its commas.
    if (mascara.contains(u',')) r.replace(u'.', u',');
    return r;
}

// The value must be day/month/year text, with the mask in Oracle notation: a value ending in
// 14:30:00 under "HH24:MI" gives "14:30". A conversion error raised here is caught in
// enviarArquivoExpedicaoEmail, which reports the field being written.
QString TF_eDocBase::formatarDataMascara(const QString& valor, const QString& mascara)
{
    auto q = consultaAvulsa({QStringLiteral("SELECT TO_CHAR(TO_DATE(:VALOR,'DD/MM/YYYY HH24:MI:SS'),:MASCARA) FROM DUAL")});
    QString m = mascara;
    m.replace(u',', u'.');
    q->param(QStringLiteral("VALOR")).setAsString(valor);
    q->param(QStringLiteral("MASCARA")).setAsString(m);
    q->open();
    return q->field(0).asString();
}

// Only the length of the mask counts, not its characters. With a mask of five characters, "ABC"
// gets two trailing blanks and "ABCDEFG" is cut to "ABCDE".
QString TF_eDocBase::completarDireita(const QString& mascara, const QString& valor)
{
    auto q = consultaAvulsa({QStringLiteral(" SELECT  RPAD(:VALOR, :TAMANHO) as RESULTADO FROM DUAL ")});
    // Oracle treats an empty string as null, and RPAD of null is null. Sending one blank instead
    // makes an empty value fill its whole column, so the columns after it do not shift.
    q->param(QStringLiteral("VALOR")).setAsString(valor.isEmpty() ? QStringLiteral(" ") : valor);
    q->param(QStringLiteral("TAMANHO")).setAsInteger(int(mascara.size()));
    q->open();
    return q->field(0).asString();
}

// ---- the field rules ----

QString TF_eDocBase::formatoCampoExpedicao(double layout, int valor)
{
    // The valor-th field (1-based) of the layout in its order.
    auto f = consultaAvulsa({
        QStringLiteral("SELECT C.CAMPO, C.FORMATO, C.ORDEM, D.DESCRICAO, D.PERMITE_EDICAO"),
        QStringLiteral("  FROM KALVO_VEN.LAYOUT_EXP_REC_CAMPOS C, KALVO_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP D"),
        QStringLiteral(" WHERE C.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT AND D.CAMPO = C.CAMPO"),
        QStringLiteral(" ORDER BY C.ORDEM")});
    f->param(QStringLiteral("ID_LAYOUT")).setAsFloat(layout);
    f->open();
    // Position is the only link between a data column and its format. The data query takes its
    // columns from a list also sorted by ORDEM, so a change of order or of joined rows in one
    // query must be matched in the other. A position past the end gives an empty format.
    for (int i = 1; !f->eof(); f->next(), ++i)
        if (i == valor) return f->field(QStringLiteral("FORMATO")).asString();
    return {};
}

// Turns one column of the current row into text. regra is 'A' for fixed width and CSV, 'D' for
// separated text, and otherwise the 'T' rule; numeric columns are handled the same way under all
// of them. The caption steers the text rules, so rewording a caption can change how its value is
// written.
QString TF_eDocBase::valorCampoExpedicao(plat::db::DataSet& dados, int coluna, double layout, char regra, QChar separador)
{
    // The column's name is the field's caption.
    const QString fmt = formatoCampoExpedicao(layout, coluna + 1);
    const plat::db::Field& campo = dados.field(coluna);
    const QString nome = campo.fieldName();
    // Recorded before the value is converted, so that if a conversion throws, the log line in
    // enviarArquivoExpedicaoEmail can name the column.
    posicaoCampoExpedicao_ = QString::number(coluna + 1) + u(" - ") + nome;

    // Numbers return here, so neither the date check nor the text mask at the end touches them. A
    // null under a mask starting with 9 becomes a single blank; under other masks it keeps the
    // empty result of the conversion.
    if (numerica(campo)) {
        // Rule N.
        const QString t = formatarNumeroMascara(fmt, campo.value());
        return campo.isNull() && fmt.startsWith(u'9') ? QStringLiteral(" ") : t;
    }
    const QString texto = campo.asString();
    // For these captions the layout's format is not a mask but the literal text to write, and the
    // column's own value is ignored.
    const bool fixo = nome.startsWith(QStringLiteral("Texto Fixo"));
    const bool hora = nome.contains(QStringLiteral("HORA"), Qt::CaseInsensitive);
    QString r;
    // The order of the tests matters. A caption that starts with "Data" and also contains "HORA"
    // is left as raw text, to be formatted by the date check further down. A text column with a
    // numeric mask is converted: "42" under "00000" gives "00042", and null or unreadable text
    // counts as 0.
    if (regra == 'A') {
        if (fixo) r = fmt;
        else if (nome.startsWith(QStringLiteral("Data"))) r = texto;
        else if (hora) r = formatarDataMascara(texto, fmt);
        else if (fmt.startsWith(u'0') || fmt.startsWith(u'9'))
            r = formatarNumeroMascara(fmt, campo.isNull() ? plat::Variant(0.0) : plat::Variant(plat::strToFloatDef(texto, 0)));
        else r = completarDireita(fmt, texto);
    } else if (regra == 'D') {
        // A separator inside the fixed text would open an extra field, so it becomes a blank.
        // Other plain text has its commas turned into points.
        if (fixo) {
            r = fmt;
            r.replace(separador, u' ');
        } else if (hora) r = formatarDataMascara(texto, fmt);
        else if (nome.startsWith(QStringLiteral("Zeros"))) r = fmt;
        else r = QString(texto).replace(u',', u'.');
    } else {
        if (fixo || nome.startsWith(QStringLiteral("Zeros"))) r = fmt;
        else if (hora) r = formatarDataMascara(texto, fmt);
        else r = QString(texto).replace(u',', u'.');
    }
    // This runs on the result of whichever rule was applied. It is where date text left raw above
    // receives the layout's format, here in the notation of plat::DateTime, whereas the HORA
    // captions use Oracle's.
    plat::DateTime data;
    if (comoData(r, data)) return data.format(fmt);
    // Applies to text under a format containing a 9, such as a document number with punctuation.
    // Rule 'T' is left out, and so is fixed text, whose value already is the format.
    if (regra != 'T' && fmt.contains(u'9') && !fixo) return plat::formatMaskText(fmt + QStringLiteral(";0; "), r);
    return r;
}

// ---- the files ----

void TF_eDocBase::gerarArquivoLayoutExpedicao(plat::db::DataSet& dados, const QString& formato, double layout, const QString& caminho)
{
    // All rows are built in memory before the file is opened, so a value that fails to convert
    // throws without leaving a half-written file.
    QByteArray saida;
    // Format "F" falls into the last case too, but its fields are joined without a separator.
    const QChar sep = formato == u"P" ? u';' : formato == u"I" ? u'|' : u',';
    for (dados.first(); !dados.eof(); dados.next()) {
        QString linha;
        for (int c = 0; c < dados.fieldCount(); ++c) {
            const bool num = numerica(dados.field(c));
            if (formato == u"F") {
                linha += valorCampoExpedicao(dados, c, layout, 'A', sep);
            } else if (formato == u"P" || formato == u"I") {
                // A null number's blank is an empty field between the separators.
                const QString v = valorCampoExpedicao(dados, c, layout, c == 0 || num ? 'A' : 'D', sep).trimmed();
                // The separator goes before each field except the first, so an empty value still
                // holds its place: "A", empty and "B" give "A;;B" under format "P".
                linha += c == 0 ? v : QString(sep) + v;
            } else {   // "T"
                // Numbers can come back with a decimal comma from their mask. After the first
                // column it is turned into a point, since the comma is the separator here: "12,50"
                // is written as "12.50".
                QString v = valorCampoExpedicao(dados, c, layout, 'T', sep).trimmed();
                linha += c == 0 ? v : QStringLiteral(",") + v.replace(u',', u'.');
            }
        }
        // Fixed width lines keep their leading and trailing blanks, because a reader finds each
        // field by its position.
        if (formato != u"F") linha = linha.trimmed();
        saida += codificado(linha) + "\r\n";
    }
    QFile arquivo(caminho);
    // The byte count is compared so that a partial write, as on a full disk, counts as a failure.
    // The exception leads the caller to delete the file and skip the notifications.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(saida) != saida.size())
        throw std::runtime_error(("não foi possível gravar o arquivo " + caminho).toStdString());
}

void TF_eDocBase::gerarArquivoJsonCsvExpedicao(plat::db::DataSet& dados, const QString& formato, double layout, const QString& caminho)
{
    QByteArray saida;
    if (formato == u"E") {
        QStringList nomes;
        for (int c = 0; c < dados.fieldCount(); ++c) nomes << dados.field(c).fieldName();
        // The header line holds the captions, since the data query uses them as column aliases.
        saida += codificado(nomes.join(u';')) + "\r\n";
        for (dados.first(); !dados.eof(); dados.next()) {
            QStringList valores;
            for (int c = 0; c < dados.fieldCount(); ++c) {
                const QString v = valorCampoExpedicao(dados, c, layout, 'A', u';');
                // Rule 'A' pads text to the length of its mask, and that padding has no use in a
                // CSV. Numbers are not trimmed, so a null number's single blank stays in the file.
                valores << (numerica(dados.field(c)) ? v : v.trimmed());
            }
            saida += codificado(valores.join(u';')) + "\r\n";
        }
    } else {   // "J"
        // The ordered variant keeps keys in insertion order, so each object lists its fields in
        // layout order. Keys are the captions, and a repeated name would overwrite the earlier
        // value.
        nlohmann::ordered_json lista = nlohmann::ordered_json::array();
        for (dados.first(); !dados.eof(); dados.next()) {
            nlohmann::ordered_json objeto = nlohmann::ordered_json::object();
            for (int c = 0; c < dados.fieldCount(); ++c) {
                const plat::db::Field& f = dados.field(c);
                const std::string nome = f.fieldName().toStdString();
                // Set here as well because this branch does not go through valorCampoExpedicao,
                // which records the position for the other formats.
                posicaoCampoExpedicao_ = QString::number(c + 1) + u(" - ") + f.fieldName();
                if (numerica(f)) {
                    // The raw value; a whole number is written without a fraction.
                    const double v = f.isNull() ? 0.0 : f.asFloat();
                    // The limit lies just below 2^53, up to which a double holds every whole
                    // number exactly, and well inside the 64-bit range, so the cast loses nothing.
                    // 12.0 is written as 12 and 12.5 stays 12.5. A null number is written as 0.
                    if (std::floor(v) == v && std::fabs(v) < 9e15) objeto[nome] = static_cast<std::int64_t>(v);
                    else objeto[nome] = v;
                    continue;
                }
                QString texto = f.asString();
                // Text is neither padded nor masked in JSON. The format serves only as the content
                // of fixed text and as the pattern for values that read as dates.
                const QString fmt = formatoCampoExpedicao(layout, c + 1);
                if (f.fieldName().startsWith(QStringLiteral("Texto Fixo"))) texto = fmt;
                else if (plat::DateTime d; comoData(texto, d)) texto = d.format(fmt);
                objeto[nome] = texto.toStdString();
            }
            lista.push_back(std::move(objeto));
        }
        // dump returns UTF-8 on a single line; it goes through QString so that this file ends up
        // in the same code page as the other formats.
        saida += codificado(QString::fromStdString(lista.dump())) + "\r\n";
    }
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(saida) != saida.size())
        throw std::runtime_error(("não foi possível gravar o arquivo " + caminho).toStdString());
}

// ---- one invoice ----

void TF_eDocBase::enviarArquivoExpedicaoEmail(plat::db::DataSet& campos, const QString& numeroDocumento, double empresa,
                                          const QString& nomeDestinatario, double layout, double idNota, double entidade)
{
    Q_UNUSED(nomeDestinatario);
    auto emails = consultaAvulsa({QStringLiteral("SELECT DISTINCT EMAIL FROM KALVO_VEN.ENTIDADE_EMAIL"),
                                  QStringLiteral(" WHERE ID_ENTIDADE = :id_entidade AND TIPO_MAIL = 'FA' ORDER BY EMAIL")});
    emails->param(QStringLiteral("id_entidade")).setAsFloat(entidade);
    emails->open();

    // The data query: each field's column of the data view under its caption. A field that
    // names no column of the view, or a caption holding a double quote, cannot be written
    // into the statement: that field's format line, and no file.
    auto visao = consultaAvulsa({QStringLiteral("SELECT * FROM ") + kVisaoDados + QStringLiteral(" WHERE 1 = 0")});
    // The condition is false for every row: the query is opened only to learn which columns the
    // view has.
    visao->open();
    QStringList sql{QStringLiteral("SELECT")};
    int posicao = 0;
    for (campos.first(); !campos.eof(); campos.next()) {
        ++posicao;
        const QString coluna = campos.field(QStringLiteral("CAMPO")).asString().trimmed();
        const QString legenda = campos.field(QStringLiteral("DESCRICAO")).asString();
        // Column names and aliases cannot be bound as parameters, so they are pasted into the
        // statement. Requiring a real column of the view, and a caption without quotes, keeps the
        // statement well formed.
        const bool existe = !coluna.isEmpty() && visao->findField(coluna) != nullptr;
        if (!existe || legenda.contains(u'"') || legenda.isEmpty()) {
            exibirLog(u("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado possui o campo ")
                          + QString::number(posicao) + u(" - ") + coluna + u(" com problema de formato.")
                          + u(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! ")
                          + u("O campo não pertence aos dados da Expedição."),
                      clRed);
            FcontrolaExibicaoMSGExpedicao = 0;
            return;
        }
        // The alias becomes the field name that valorCampoExpedicao tests. A column COL with
        // caption "Zeros 1" as the second field adds ,TMP.COL "Zeros 1" to the statement. The
        // columns must stay in the order of campos, as formats are looked up by position.
        sql << (posicao == 1 ? QStringLiteral("  ") : QStringLiteral(" ,")) + QStringLiteral("TMP.") + coluna + QStringLiteral(" \"")
                   + legenda + QStringLiteral("\"");
    }
    sql << QStringLiteral("  FROM (SELECT * FROM ") + kVisaoDados + QStringLiteral(" WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL) TMP");
    auto dados = consultaAvulsa(sql);
    dados->param(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(idNota);
    dados->open();
    if (dados->isEmpty()) {
        exibirLog(u("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por Leitora para envio do Arquivo por E-mail!"),
                  clRed);
        FcontrolaExibicaoMSGExpedicao = 0;
        return;
    }
    // The value 1 allows the closing message in enviarLayoutExpedicaoEmail. Each failure reported
    // in this method sets it back to 0.
    FcontrolaExibicaoMSGExpedicao = 1;
    const QString formato = formatoLayoutArquivo(layout);
    const QString extensao = formato == u"J" ? QStringLiteral(".json") : formato == u"E" ? QStringLiteral(".csv") : QStringLiteral(".txt");
    // The file stays in the temporary folder: the number is written as its digits only.
    QString digitos = numeroDocumento;
    digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const QDir pasta(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp());
    const QString caminho = pasta.filePath(QStringLiteral("EXPEDICAO_NF") + digitos + extensao);
    // A file left from an earlier run is removed first, so the existence test after the writers
    // proves that this run produced one.
    QFile::remove(caminho);
    // Cleared so that an error raised before the first column is reached does not name a field
    // from the previous invoice.
    posicaoCampoExpedicao_.clear();
    try {
        if (formato == u"T" || formato == u"P" || formato == u"F" || formato == u"I")
            gerarArquivoLayoutExpedicao(*dados, formato, layout, caminho);
        else if (formato == u"J" || formato == u"E")
            gerarArquivoJsonCsvExpedicao(*dados, formato, layout, caminho);
        // Each notification stores the file's bytes in the database, so the file can be deleted
        // once the loop ends. gerarNotificacaoArquivoExpedicao handles its own exceptions, so a
        // failure for one address does not stop the others.
        if (QFile::exists(caminho)) {
            for (emails->first(); !emails->eof(); emails->next())
                gerarNotificacaoArquivoExpedicao(caminho, emails->field(0).asString(), empresa, numeroDocumento, inteiroTexto(idNota));
            QFile::remove(caminho);
        }
        if (emails->isEmpty()) {
            exibirLog(u("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do documento ")
                          + numeroDocumento + u("!"),
                      clRed);
            FcontrolaExibicaoMSGExpedicao = 0;
        }
    } catch (const std::exception& e) {
        // The file is removed on failure too, whether it was never created or only partly written.
        QFile::remove(caminho);
        exibirLog(u("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado possui o campo ")
                      + posicaoCampoExpedicao_ + u(" com problema de formato.")
                      + u(" Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! ") + plat::ui::errorText(e),
                  clRed);
        FcontrolaExibicaoMSGExpedicao = 0;
    }
}

// ---- the choice of invoices ----

void TF_eDocBase::enviarLayoutExpedicaoEmail(plat::db::DataSet& notas)
{
    // The three queries are created once and reopened for each invoice. Each must be closed, given
    // its new parameter and opened again, or it would still hold the previous customer's rows.
    auto cliente = consultaAvulsa({
        QStringLiteral("SELECT NVL(C.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, 0) ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, C.ID_LAYOUT_ARQUIVO_EXP_REC"),
        QStringLiteral("  FROM KALVO_FIN.CLIENTE C, KALVO_VEN.ENTIDADE E"),
        QStringLiteral(" WHERE E.ID_ENTIDADE = :ID_ENTIDADE AND C.ID_ENTIDADE = E.ID_ENTIDADE")});
    auto layout = consultaAvulsa({QStringLiteral("SELECT ATIVO, EXPEDICAO FROM KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC WHERE ID_LAYOUT_ARQUIVO_EXP_REC = :ID")});
    auto campos = consultaAvulsa({QStringLiteral("SELECT CAMPO, DESCRICAO, FORMATO FROM KALVO_VEN.V_ARQUIVO_EXPEDICAO"),
                                  QStringLiteral(" WHERE ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT_ARQUIVO_EXP_REC ORDER BY ORDEM")});
    bool primeira = true;
    for (notas.first(); !notas.eof(); notas.next()) {
        // Reset for each invoice, so after the loop the flag reflects the last invoice visited.
        FcontrolaExibicaoMSGExpedicao = 0;
        const double entidade = notas.field(QStringLiteral("ID_ENTIDADE_DEST")).asFloat();
        cliente->close();
        cliente->param(QStringLiteral("ID_ENTIDADE")).setAsFloat(entidade);
        cliente->open();
        if (cliente->isEmpty()) continue;
        const bool quer = cliente->field(QStringLiteral("ENVIAR_ARQUIVO_EXPEDICAO_EMAIL")).asInteger() == 1;
        const double idLayout = cliente->field(QStringLiteral("ID_LAYOUT_ARQUIVO_EXP_REC")).asFloat();
        layout->close();
        layout->param(QStringLiteral("ID")).setAsFloat(idLayout);
        layout->open();
        // These checks come before the customer's sending option is tested, so an inactive or
        // wrong type of layout is logged even when sending is off. A layout id with no row passes
        // through to the field list, where having no fields ends the invoice.
        if (!layout->isEmpty()) {
            const QString inicio = u("Arquivo Expedição não enviado porque o Layout ") + inteiroTexto(idLayout)
                                   + u(" parametrizado nas Preferências do Cliente ") + inteiroTexto(entidade);
            if (layout->field(QStringLiteral("ATIVO")).asInteger() == 0) {
                exibirLog(inicio + u(" não está Ativo."), clRed);
                continue;
            }
            if (layout->field(QStringLiteral("EXPEDICAO")).asInteger() == 0) {
                exibirLog(inicio + u(" não é do tipo Expedição."), clRed);
                continue;
            }
        }
        if (!quer) continue;
        // The opening messages appear once, at the first invoice whose customer wants the file,
        // and not at all if no invoice gets this far.
        if (primeira) {
            exibirLog(u("Configurando Layout Da Expedição para envio de email..."), clBlack);
            exibirLog(u("Carregando parâmetros..."), clBlack);
            primeira = false;
        }
        campos->close();
        campos->param(QStringLiteral("ID_LAYOUT_ARQUIVO_EXP_REC")).setAsFloat(idLayout);
        campos->open();
        if (campos->isEmpty()) continue;
        enviarArquivoExpedicaoEmail(*campos, notas.field(QStringLiteral("NUMERO_DOCUMENTO")).asString(),
                                    notas.field(QStringLiteral("CODIGO_EMPRESA")).asFloat(),
                                    notas.field(QStringLiteral("NOME_DEST")).asString(), idLayout,
                                    notas.field(QStringLiteral("ID_NOTA_FISCAL")).asFloat(), entidade);
    }
    // vExisteAutoTexto holds the outcome of the latest notification's message text lookup, so a
    // missing text suppresses the closing message.
    if (FcontrolaExibicaoMSGExpedicao == 1 && vExisteAutoTexto)
        exibirLog(u("Envio de email com o Layout da Expedição finalizado."), clBlack);
}

// ---- the notification ----

void TF_eDocBase::gerarNotificacaoArquivoExpedicao(const QString& caminho, const QString& email, double empresa,
                                               const QString& numeroDocumento, const QString& chave)
{
    Q_UNUSED(numeroDocumento);
    // The subject, body and sender come from the text chosen in the company's parameters, provided
    // it belongs to process 7, the same process number written in the notification below. Without
    // such a row nothing is queued.
    auto texto = consultaAvulsa({
        QStringLiteral("SELECT AT.MENSAGEM, AT.ASSUNTO, PN.REMETENTE_DEFAULT"),
        QStringLiteral("  FROM KALVO_VEN.PARAMETROS PV, KALVO.AUTO_TEXTO AT, KALVO.PROCESSO_NOTIFICACAO PN"),
        QStringLiteral(" WHERE PV.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("   AND AT.ID_AUTO_TEXTO = PV.ID_AUTO_TEXTO_EXPED_FAT_EMAIL"),
        QStringLiteral("   AND AT.ID_PROCESSO_NOTIFICACAO = 7"),
        QStringLiteral("   AND PN.ID_PROCESSO_NOTIFICACAO = AT.ID_PROCESSO_NOTIFICACAO")});
    texto->param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    texto->open();
    vExisteAutoTexto = !texto->isEmpty();
    if (!vExisteAutoTexto) {
        exibirLog(u("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi configurado! ")
                      + u("Por favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo Expedição!"),
                  clRed);
        return;
    }
    // The order number of the shipment list's current row.
    QString pedido;
    // If the list is closed or empty, or the order is not found, pedido stays empty and the
    // placeholder is simply removed from the texts.
    if (Q_Romaneio->active() && !Q_Romaneio->isEmpty()) {
        auto p = consultaAvulsa({QStringLiteral("SELECT NUMERO_PEDIDO FROM KALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")});
        p->param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(Q_Romaneio->field(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat());
        p->open();
        if (!p->isEmpty()) pedido = p->field(0).asString();
    }
    QString mensagem = texto->field(QStringLiteral("MENSAGEM")).asString();
    QString assunto = texto->field(QStringLiteral("ASSUNTO")).asString();
    for (QString* t : {&mensagem, &assunto}) t->replace(QStringLiteral("<NUMERO_PEDIDO>"), pedido, Qt::CaseInsensitive);
    const QString remetente = texto->field(QStringLiteral("REMETENTE_DEFAULT")).asString();

    // The notification and its attachment are one transaction: a failed attachment leaves no
    // notification behind.
    plat::db::Database* db = Q_NFeSelecionada->database();
    // When the connection is already in a transaction, the two inserts join it, and commit or
    // rollback is left to whoever started it.
    const bool propria = db && !db->inTransaction();
    try {
        if (propria) db->startTransaction();
        // The id is fetched before the inserts because both rows need it: as the notification's
        // key and as the attachment's reference to it.
        const double id = U_KALVO::ProximoSequencial(QStringLiteral("KALVO.SQ_NOTIFICACAO"));
        plat::db::Query n(db);
        n.sql.assign({QStringLiteral("INSERT INTO KALVO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, TIPO,"),
                      QStringLiteral("       REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)"),
                      QStringLiteral("VALUES (:ID_NOTIFICACAO, 7, SYSDATE, TRIM(USER), 'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0,"),
                      QStringLiteral("        'KALVO_NFE.NOTA_FISCAL', :CHAVE, :CODIGO_EMPRESA)")});
        n.param(QStringLiteral("ID_NOTIFICACAO")).setAsFloat(id);
        n.param(QStringLiteral("REMETENTE")).setAsString(remetente);
        n.param(QStringLiteral("DESTINATARIO")).setAsString(email);
        n.param(QStringLiteral("ASSUNTO")).setAsString(assunto);
        n.param(QStringLiteral("MENSAGEM")).setAsString(mensagem);
        n.param(QStringLiteral("CHAVE")).setAsString(chave);
        n.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        n.execSql();
        QFile arquivo(caminho);
        // Thrown inside the try block, so a file that cannot be read also rolls back the
        // notification inserted just above.
        if (!arquivo.open(QIODevice::ReadOnly)) throw std::runtime_error(("não foi possível ler o arquivo " + caminho).toStdString());
        const QByteArray bytes = arquivo.readAll();
        plat::db::Query a(db);
        a.sql.assign({QStringLiteral("INSERT INTO KALVO.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)"),
                      QStringLiteral("VALUES (KALVO.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)")});
        a.param(QStringLiteral("ID_NOTIFICACAO")).setAsFloat(id);
        a.param(QStringLiteral("ANEXO")).setAsBlob(bytes);
        a.param(QStringLiteral("NOME_ARQUIVO")).setAsString(QFileInfo(caminho).fileName());
        a.execSql();
        if (propria && db->inTransaction()) db->commit();
    } catch (const std::exception& e) {
        // Only a transaction started here is rolled back. The error is logged and not rethrown,
        // which lets the caller go on to the next address.
        if (propria && db && db->inTransaction()) db->rollback();
        exibirLog(u("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ") + plat::ui::errorText(e), clRed);
    }
}

} // namespace C_eDoc
