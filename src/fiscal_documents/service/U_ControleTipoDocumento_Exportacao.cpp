// The export of the chosen NF-e's files: their stored XML or their DANFE, one file per NF-e
// named by its access key, packed into one zip archive when there are several, or merged into one
// PDF that the desktop opens when the DANFEs are only to be viewed.
#include "fiscal_documents/api/U_ControleTipoDocumento_Exportacao.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"

#include <stdexcept>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <minizip/zip.h>
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/edoc/Components.h"
#include "platform/ui/Dialogs.h"

namespace U_ControleTipoDocumento {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// A zip archive being written: entries deflated under their bare file names; closed with what
// was added when it goes out of scope, also on an error.
class Arquivo {
public:
    explicit Arquivo(const QString& caminho) : caminho_(caminho)
    {
        zip_ = zipOpen64(QFile::encodeName(caminho).constData(), APPEND_STATUS_CREATE);
        if (!zip_) throw std::runtime_error(u("Não foi possível criar o arquivo %1.").arg(caminho).toStdString());
    }
    ~Arquivo() { zipClose(zip_, nullptr); }
    Arquivo(const Arquivo&) = delete;
    Arquivo& operator=(const Arquivo&) = delete;

    void adiciona(const QString& arquivo)
    {
        const QByteArray dados = plat::files::readFileToBlob(arquivo);
        const QByteArray nome = QFileInfo(arquivo).fileName().toUtf8();
        zip_fileinfo info{};
        const QDateTime agora = QDateTime::currentDateTime();
        info.tmz_date.tm_year = uInt(agora.date().year());
        info.tmz_date.tm_mon = uInt(agora.date().month() - 1);
        info.tmz_date.tm_mday = uInt(agora.date().day());
        info.tmz_date.tm_hour = uInt(agora.time().hour());
        info.tmz_date.tm_min = uInt(agora.time().minute());
        info.tmz_date.tm_sec = uInt(agora.time().second());
        bool ok = zipOpenNewFileInZip64(zip_, nome.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, dados.size() > 0xffffffffLL ? 1 : 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip_, dados.constData(), unsigned(dados.size())) == ZIP_OK;
        ok = zipCloseFileInZip(zip_) == ZIP_OK && ok;
        if (!ok) throw std::runtime_error(u("Não foi possível gravar %1 no arquivo %2.").arg(QString::fromUtf8(nome), caminho_).toStdString());
    }

private:
    QString caminho_;
    zipFile zip_ = nullptr;
};

// The folder as typed ("\" the platform's separator), without its trailing separator.
QString pastaNativa(QString pasta)
{
    pasta.replace(u'\\', u'/');
    while (pasta.size() > 1 && pasta.endsWith(u'/')) pasta.chop(1);
    return pasta;
}

// The XML text in the encoding its declaration names (UTF-8 unless it says ISO-8859-1).
QByteArray bytesDoXml(const QString& xml)
{
    static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString codificacao = declaracao.match(xml).captured(1).toUpper();
    if (codificacao == u"ISO-8859-1" || codificacao == u"LATIN1") return xml.toLatin1();
    return xml.toUtf8();
}

} // namespace

void exportarDocumentosNFe(bool exibeMensagens, int tipoArquivo, int codigoEmpresa, int quantidade,
                           const QString& pasta, const QString& arquivoModelo)
{
    const std::unique_ptr<plat::edoc::NFeComponent> componente = criarComponenteNFe(codigoEmpresa);
    exportarDocumentosNFe(exibeMensagens, tipoArquivo, quantidade, pasta, arquivoModelo, *componente);
}

void exportarDocumentosNFe(bool exibeMensagens, int tipoArquivo, int quantidade, const QString& pasta,
                           const QString& arquivoModelo, plat::edoc::NFeComponent& componente)
{
    QString modelo = arquivoModelo;
    if (modelo.isEmpty()) {
        modelo = componente.templateFolder();
        if (!modelo.isEmpty() && !modelo.endsWith(u'/') && !modelo.endsWith(u'\\')) modelo += u'/';
        modelo += QStringLiteral("Danfe\\retrato.rtm");
    }
    modelo.replace(u'\\', u'/');

    const bool xml = tipoArquivo == 0;
    const bool varias = quantidade > 1;
    const QString destino = pastaNativa(pasta);
    // The folder is taken as typed: one that is not there fails before any file is written.
    if (destino.isEmpty() || !QFileInfo(destino).isDir())
        throw plat::files::FileError(u("A pasta \"%1\" não existe.").arg(pasta).toStdString());
    // Several files are made in the temporary folder and reach the chosen folder in the archive.
    const QString pastaArquivos = varias ? pastaNativa(obterPastaTemporaria()) : destino;
    std::unique_ptr<Arquivo> arquivo;
    if (varias)
        arquivo = std::make_unique<Arquivo>(destino + QStringLiteral("/ArquivosCompactados - ") +
                                            (xml ? QStringLiteral("XML") : QStringLiteral("Danfe")) + QStringLiteral(".zip"));

    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT chave_acesso, arquivo_nfe XML"),
                  QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL"),
                  QStringLiteral(" WHERE id_nota_fiscal IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 25)")});
    q.open();
    QStringList pdfsParaMesclar;
    for (; !q.eof(); q.next()) {
        const QString chave = q.field(QStringLiteral("chave_acesso")).asString();
        const QString conteudo = q.field(QStringLiteral("XML")).asString();
        // The key names the file; a name that would leave the folder is made a plain one.
        const QString arquivoNota = plat::files::pathInFolder(pastaArquivos, chave + (xml ? QStringLiteral(".xml") : QStringLiteral(".pdf")));
        if (xml) {
            plat::files::writeBlobToFile(bytesDoXml(conteudo), arquivoNota);
            if (varias) arquivo->adiciona(arquivoNota);
            continue;
        }
        try {
            componente.exportarDanfe(QStringLiteral("1"), conteudo, modelo, 1, arquivoNota, false);
        } catch (const std::exception& e) {
            throw std::runtime_error((u(" Falha ao obter a DANFE da NFe!") + u'\r' + QString::fromUtf8(e.what())).toStdString());
        }
        if (varias && exibeMensagens) arquivo->adiciona(arquivoNota);
        else if (!exibeMensagens) pdfsParaMesclar << arquivoNota;
    }

    if (!pdfsParaMesclar.isEmpty()) {
        plat::ui::messageDlg(u("Donwload realizado com sucesso, abrindo arquivo ..."), plat::ui::MsgType::Information);
        QString mesclado;
        U_KALVO::MesclaPDFs(pdfsParaMesclar,
                   QStringLiteral("Danfe") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) + QStringLiteral(".pdf"),
                   mesclado);
        U_KALVO::AbreArquivo(mesclado);
    }
    arquivo.reset();
    if (exibeMensagens)
        plat::ui::messageDlg(xml ? u("XML(s) exportado(s) com sucesso!") : u("Danfe(s) exportado(s) com sucesso!"),
                             plat::ui::MsgType::Information);
}

} // namespace U_ControleTipoDocumento
