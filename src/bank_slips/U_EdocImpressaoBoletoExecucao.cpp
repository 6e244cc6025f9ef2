// The bank-slip run of the generation screen: the choice of selection and operation, the walk
// over the selected titles (reuse of a stored slip or a new one built, stored and e-mailed),
// the stored slip written back to a file, the merged print of the run, the slip e-mail and the
// hidden direct print.
#include "bank_slips/U_EdocImpressaoBoleto.h"

#include <exception>
#include <set>
#include <QFileInfo>
#include "bank_slips/U_Rel_DivergenciaHomologacao.h"
#include "bank_slips/U_ValidacaoHomologacaoBoleto.h"
#include "bank_slips/internal/CamposBoleto.h"
#include "fiscal_documents/api/TelaEDocBoletos.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_Notify.h"
#include "platform/core/Files.h"
#include "platform/core/Formats.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace U_EdocImpressaoBoleto {

using plat::Variant;
using plat::db::Query;
using U_ControleTipoDocumento::ITelaEDocBoletos;

namespace {

using campos::u8;

// Red sits in the low byte, so the value reads in blue-green-red order; as plain RGB the same
// number would be blue.
constexpr unsigned clRed = 0x0000FF;

using campos::valor;
using campos::texto;
using campos::numero;

using campos::erroAborta;

// The open manager screen whose page decides: the Manager screen when it shows, else the
// component screen when it shows.
ITelaEDocBoletos* telaExibindo()
{
    // The Manager screen is asked first and wins when both screens show. An open but hidden
    // Manager screen falls through to the component screen.
    ITelaEDocBoletos* m = U_ControleTipoDocumento::telaManagerBoletos();
    if (m && m->exibindo()) return m;
    ITelaEDocBoletos* n = U_ControleTipoDocumento::telaComponentesBoletos();
    if (n && n->exibindo()) return n;
    // Callers must expect null: GerarBoleto then treats the run as not avulso and takes
    // sql_boleto_laser.
    return nullptr;
}

// The log the run writes into: the Manager screen's, else the component screen's.
ITelaEDocBoletos* telaLog()
{
    // Unlike telaExibindo, an open screen is enough here even when it does not show. The result
    // can be null, so it is tested before each use.
    if (ITelaEDocBoletos* m = U_ControleTipoDocumento::telaManagerBoletos()) return m;
    return U_ControleTipoDocumento::telaComponentesBoletos();
}

// The bank and account checks of a title without a supplier authorisation.
void verificaBancoConta(const Query& q)
{
    // Spaces alone do not count as an authorisation. With a real one both checks are skipped, so
    // later steps may meet a title without bank or account.
    if (!texto(q, QStringLiteral("SUPPLIER_CODIGO_AUTORIZACAO")).trimmed().isEmpty()) return;
    if (valor(q, QStringLiteral("CODIGO_BANCO")).isNull())
        erroAborta(u8("O título referente a nota ") + texto(q, QStringLiteral("NOTA_SAIDA"))
                   + u8(" não esta relacionado a nenhum banco!"));
    // Tested after the bank, so a title that lacks both reports the missing bank only.
    if (valor(q, QStringLiteral("CONTA_CORRENTE_DEFAULT")).isNull())
        erroAborta(u8("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!"));
}

using campos::numeroSimples;

// The financial and sales parameters of the title's company and the data of its issuing company.
void abrirParametrosEmpresa(Query& financeiro, Query& parametros, Query& cedente, const Query& q)
{
    // The queries belong to the form and may still be open from an earlier run. Each is closed
    // before its parameter changes, so that the open reads the rows of this title's company.
    financeiro.close();
    financeiro.param(QStringLiteral("CODIGO_EMPRESA")).setValue(valor(q, QStringLiteral("CODIGO_EMPRESA")));
    financeiro.open();
    parametros.close();
    parametros.param(QStringLiteral("codigo_empresa")).setValue(valor(q, QStringLiteral("CODIGO_EMPRESA")));
    parametros.open();
    cedente.close();
    // The issuer is found through EMPRESA_LOCAL, not through the CODIGO_EMPRESA that keys the two
    // parameter queries; the two columns can differ.
    cedente.param(QStringLiteral("EMPRESA")).setValue(valor(q, QStringLiteral("EMPRESA_LOCAL")));
    cedente.open();
}

} // namespace

// Turns the screen's choice into the letter codes GerarBoleto works with and passes its result on.
// Viewing becomes operation "I", everything else "N"; the origin is "M" only when viewing while an
// NFSe page shows, otherwise "A". This path never asks for a rebuild: regerar is false, the value
// option 0 and the justification empty.
bool TF_eDocImpressaoBoleto::GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel)
{
    // The order of the tests matters: the pointer may be null, and the page is asked only of a
    // screen that shows.
    const auto nfseVisivel = [](ITelaEDocBoletos* t) { return t && t->exibindo() && t->paginaNFSeVisivel(); };
    const bool nfse = nfseVisivel(U_ControleTipoDocumento::telaManagerBoletos())
                      || nfseVisivel(U_ControleTipoDocumento::telaComponentesBoletos());
    QString origem = QStringLiteral("A");
    QString operacao = QStringLiteral("N");
    if (Operacao == TOperacaoBoleto::opVisualizar) {
        operacao = QStringLiteral("I");
        if (nfse) origem = QStringLiteral("M");
    }
    // The cut to int drops the time of day: a day count of 45000.75 becomes 45000, so the base
    // date is the start of today.
    const plat::DateTime agora = plat::DateTime::now();
    return GerarBoleto(origem, operacao, 0, plat::DateTime(double(int(agora.days()))), QString(), false, Enviar,
                       SomenteLinhaDigitavel);
}

// Runs the whole selection: each distinct title is checked, then its stored slip is reused or a
// new one is built, stored and e-mailed, and the files kept in listaImpressao are merged and
// printed once at the end. A failed check leaves by exception, so the merged print does not happen
// then. The result is false when an e-mail failed, when the print failed, or when no title gave a
// slip.
bool TF_eDocImpressaoBoleto::GerarBoleto(const QString& Origem, const QString& Operacao, int opcaoValor, plat::DateTime DataBase,
                                         const QString& Justificativa, bool regerar, bool Enviar, bool SomenteLinhaDigitavel)
{
    QStringList listaImpressao;
    QStringList mensagemInstrucao;
    // The option goes both into this member and into the OPCAO_VALOR parameter below; the two must
    // hold the same value.
    OpcaoValor = opcaoValor;

    Query& q = *Q_Impressao_Boleto_Laser;
    q.close();
    ITelaEDocBoletos* tela = telaExibindo();
    // The NFe and NFSe pages of the screen that shows select the avulso statement. With no screen
    // showing, the pages are not asked at all.
    const bool avulso = tela && (tela->paginaNFeVisivel() || tela->paginaNFSeVisivel());
    q.sql.setText(avulso ? sql_boleto_avulso : sql_boleto_laser);
    // setText has just replaced the whole statement, so no ORDER BY of an earlier run is left.
    // Both optional criteria are switched off first, then exactly one is switched on: CRITERIO-01
    // for origin "A", CRITERIO-00 for any other.
    U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    if (Origem == QLatin1String("A")) {
        U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-01")}, true);
        q.sql.add(QStringLiteral(" ORDER BY t.nota_saida, t.sequencial_titulo_receber "));
    } else {
        U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-00")}, true);
        q.sql.add(QStringLiteral(" ORDER BY t.sequencial_titulo_receber "));
    }
    q.param(QStringLiteral("DATA_BASE")).setAsDate(DataBase);
    q.param(QStringLiteral("OPCAO_VALOR")).setAsInteger(opcaoValor);
    q.open();
    q.first();
    if (q.isEmpty()) erroAborta(u8("Não há boletos a serem impressos!"));

    // resultado is overwritten from title to title and again by the print, so an e-mail failure is
    // kept apart in emailFalhou.
    bool resultado = false;
    bool emailFalhou = false;
    bool primeiro = true;
    // The selection gives a title once per customer instruction row: each title is taken once.
    std::set<double> tratados;
    for (; !q.eof(); q.next()) {
        const double titulo = numero(q, QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
        // insert reports false for a key already in the set. Rows for titles 10, 10, 11 are thus
        // handled as 10 and 11, even if the repeats are not next to each other.
        if (!tratados.insert(titulo).second) continue;

        // Every title is checked before it is reused or built; the run ends at the first that
        // fails, the slips stored before it stay.
        verificaBancoConta(q);
        // Done once per run, with the first title that passes the bank check. The company
        // parameters opened here come from that title and are not reopened by this loop for later
        // ones.
        if (primeiro) {
            primeiro = false;
            // One library that does not load is enough to try the installation. If that throws,
            // the user gets a message and the run goes on, so slips can still be stored even when
            // the merge later fails.
            if (!U_KALVO::DLLCarregavel(QStringLiteral("PDFSplitMerge.DLL")) || !U_KALVO::DLLCarregavel(QStringLiteral("pdfkit.dll"))) {
                try {
                    U_KALVO::InstalaMescladorPDF(false);
                } catch (const std::exception&) {
                    plat::ui::messageDlg(u8("É necessário Registrar as Dlls PDFSplitMerge.DLL e pdfkit.dll! Por favor, contacte o Setor de T.I. "),
                                         plat::ui::MsgType::Error);
                }
            }
            abrirParametrosEmpresa(*Q_ParametrosFinanceiro, *Q_Parametros, *Q_DadosCedente, q);
        }

        // Only approved titles, with situation "A", may go on, unless the caller wants nothing but
        // the typeable line.
        if (texto(q, QStringLiteral("SITUACAO_APROVACAO")) != QLatin1String("A") && !SomenteLinhaDigitavel)
            erroAborta(u8("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não autorizada!"));

        bool naLista = false;
        bool enviaEmail = false;
        // Both flags stay false in this case, but the title still goes through the reuse or build
        // steps below. With Enviar false the same title takes the other branch and may be printed.
        if (Origem == QLatin1String("A") && Enviar && numero(q, QStringLiteral("NAO_EMITE_BOLETO_FATURAMENTO")) == 1) {
            // stored, neither e-mailed nor printed
        } else {
            // This must be decided before the build below stores a slip; asked afterwards,
            // existeBoletoGerado would find the new one. With the option at 1, a title that
            // already has a slip is left out of the print but can still be e-mailed.
            naLista = FEnviaBoletoApenasSeNaoExistir != 1 || !existeBoletoGerado(titulo);
            enviaEmail = Enviar;
        }

        // A title authorised by the supplier is never rebuilt; the others follow the caller.
        const bool regerarTitulo = regerar && texto(q, QStringLiteral("SUPPLIER_CODIGO_AUTORIZACAO")).trimmed().isEmpty();

        QString arquivo;
        // An empty path means either that no slip is stored or that it could not be restored,
        // since carregarBoleto turns errors into an empty result. Both cases lead to the build
        // below.
        if (!regerarTitulo) {
            arquivo = carregarBoleto(titulo);
            if (!arquivo.isEmpty()) {
                // For a reused slip, operation "N" sends the e-mail and takes its outcome, while
                // "I" only counts the slip as available. Other codes leave resultado as it was.
                if (Operacao == QLatin1String("N")) {
                    if (GerarNotificacaoEnvioBoleto(titulo, enviaEmail)) resultado = true;
                    else emailFalhou = true;
                } else if (Operacao == QLatin1String("I")) {
                    resultado = true;
                }
            }
        }

        if (regerarTitulo || arquivo.isEmpty()) {
            // Title data, then the bank number, then montarBoleto: B_ImpressaoLaserClick keeps the
            // same order.
            preparaTituloAtual();
            NumeroBoletoTitulo = gerarNossoNumero();
            // The number range is checked against the bank and account that go together: the
            // correspondent pair when there is a correspondent bank, otherwise the title's own
            // bank with its default account.
            if (!Banco_Correspondente.isNull()) {
                banco_NN = Banco_Correspondente.toDouble();
                sequencial_conta = numero(q, QStringLiteral("SEQ_CONTA_CORRESPONDENTE"));
            } else {
                banco_NN = Codigo_Banco;
                sequencial_conta = numero(q, QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"));
            }
            verificarFaixaNossoNumero(Variant(banco_NN), Variant(sequencial_conta));

            // Titles of this kind are printed by imprimirCobreBemX, and the abort then ends the
            // whole run, not just this title: nothing is stored for it, later titles are not
            // reached and the merged print is skipped. For bank 104 the first character of the
            // number is dropped beforehand, so 8123 is handed over as 123.
            if (numero(q, QStringLiteral("UTILIZA_COBREBEMX")) == 1) {
                if (Codigo_Banco == 104) NumeroBoletoTitulo.remove(0, 1);
                imprimirCobreBemX();
                plat::abortSilently();
            }

            montarBoleto();
            verificarHomologacaoBoleto();
            // A divergence skips this title only, before its PDF is made or stored. It adds
            // nothing to the print list and does not touch resultado.
            if (VDivergenciaHomologacao) continue;
            try {
                // The list outlives the loop pass, so it is emptied to keep instruction lines of
                // the previous title out of this slip's record.
                mensagemInstrucao.clear();
                arquivo = gbBoleto.GerarPDF(QStringLiteral("X"), Origem, mensagemInstrucao);
                gravarBoletoGerado(arquivo, Origem, titulo, numero(q, QStringLiteral("VALOR")), Justificativa,
                                   gbBoleto.CodigoBarra().LinhaDigitavel(), LinhasInstrucao, mensagemInstrucao);
                resultado = true;
                // For origin "A" the two-argument overload reads the slip back from the database,
                // so it must follow gravarBoletoGerado, and a failure counts against the run. For
                // other origins the file just built is attached and the outcome of the e-mail is
                // ignored.
                if (Origem == QLatin1String("A")) {
                    if (!GerarNotificacaoEnvioBoleto(titulo, enviaEmail)) {
                        resultado = false;
                        emailFalhou = true;
                    }
                } else {
                    GerarNotificacaoEnvioBoleto(titulo, arquivo, enviaEmail);
                }
            } catch (...) {
                resultado = false;
                throw;
            }
        }

        // Reused and new slips meet here. A title whose slip was only to be stored has naLista
        // false and is left out.
        if (naLista && !arquivo.isEmpty()) listaImpressao.append(arquivo);
    }

    // The run's slips are printed whenever it put any in the print list; a failed e-mail still
    // makes the run fail.
    if (!listaImpressao.isEmpty()) resultado = ImprimeBoletosGerados(listaImpressao);
    // Comes after the print because the print result replaces resultado. With three titles, a
    // failed e-mail on the second and a good print, resultado is true up to here and the run still
    // returns false.
    if (emailFalhou) resultado = false;
    return resultado;
}

// Checks the slip just assembled and leaves the outcome in VDivergenciaHomologacao, which
// GerarBoleto reads right after the call. It must run after montarBoleto and before the PDF is
// made and stored.
void TF_eDocImpressaoBoleto::verificarHomologacaoBoleto()
{
    // Cleared before the early return, so a divergence of the previous title cannot make the next
    // one be skipped.
    VDivergenciaHomologacao = false;
    if (!ImpressaoBoletoPelaTelaTituloReceber) return;
    // An exception from the validation is held back, because divergences may already have been
    // recorded when it was thrown. They are shown first and the exception goes on at the end.
    std::exception_ptr falhaVerificacao;
    try {
        U_ValidacaoHomologacaoBoleto::ValidaHomologacaoBoleto(*this);
    } catch (...) {
        falhaVerificacao = std::current_exception();
    }
    if (U_ValidacaoHomologacaoBoleto::ExisteDivergenciaHomologacao()) {
        using U_Rel_DivergenciaHomologacao::F_Rel_DivergenciaHomologacao;
        auto* relatorio = plat::ui::createForm(F_Rel_DivergenciaHomologacao, this);
        // The form is deleted when the block is left, also when the message or the report throws.
        struct Libera {
            U_Rel_DivergenciaHomologacao::TF_Rel_DivergenciaHomologacao* f;
            ~Libera() { delete f; }
        } libera{relatorio};
        plat::ui::messageDlg(QString::fromUtf8("Chave inválida! Não é possível gerar o boleto porque a parametrização "
                                               "homologada foi alterada!"),
                             plat::ui::MsgType::Error);
        relatorio->Pr_ImprimeDivergenciaHomologacao();
        VDivergenciaHomologacao = true;
    }
    // This takes precedence over the flag: with both a divergence and an exception, the user sees
    // the report and then the run ends, instead of moving on to the next title.
    if (falhaVerificacao) std::rethrow_exception(falhaVerificacao);
}

// ---- Stored slips and printing ----

QString TF_eDocImpressaoBoleto::carregarBoleto(double SequencialTitulo)
{
    // Writes the title's stored slip to the temporary folder and returns the path. No row and any
    // standard exception both give an empty string, so callers cannot tell a missing slip from a
    // failed read.
    try {
        Query c;
        // A title can have several stored slips. The newest comes first, the higher id deciding
        // between equal creation dates, and only that first row is read.
        c.sql.assign({QStringLiteral("SELECT /*PRG #5106*/ NOME_ARQUIVO, BOLETO_IMPRESSO FROM KALVO_FIN.TITULO_RECEBER_BOLETO"),
                      QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"),
                      QStringLiteral(" ORDER BY DATA_CRIACAO DESC, ID_TITULO_RECEBER_BOLETO DESC")});
        c.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);
        c.open();
        if (c.isEmpty()) return {};
        QString nome = texto(c, QStringLiteral("NOME_ARQUIVO")).trimmed();
        // A slip stored without a name gets one made of the title number and the current moment:
        // title 1234 gives Tit1234, then fourteen digits for day, month, year, hour, minute and
        // second, then .pdf.
        if (nome.isEmpty()) {
            QString digitos;
            for (QChar ch : plat::DateTime::now().format(QStringLiteral("dd/mm/yyyy hh:nn:ss")))
                if (ch.isDigit()) digitos += ch;
            nome = QStringLiteral("Tit") + numeroSimples(SequencialTitulo) + digitos + QStringLiteral(".pdf");
        }
        // The stored name is data: the file stays inside the temporary folder whatever it says.
        const QString caminho = plat::files::pathInFolder(plat::files::tempFolder(), nome);
        plat::files::writeBlobToFile(c.field(QStringLiteral("BOLETO_IMPRESSO")).asBytes(), caminho);
        return caminho;
    } catch (const std::exception&) {
        return {};
    }
}

// Opens or prints the slip already stored for one title. It never builds one: a title without a
// restorable slip returns false, as does a standard exception while opening or printing.
bool TF_eDocImpressaoBoleto::ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar)
{
    try {
        const QString arquivo = carregarBoleto(SequencialTitulo);
        if (arquivo.isEmpty()) return false;
        if (Visualizar) plat::files::openWithDesktop(arquivo);
        else plat::files::printWithDesktop(arquivo);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TF_eDocImpressaoBoleto::ImprimeBoletosGerados(const QStringList& Boletos)
{
    try {
        Query m;
        // The emission mode is a setting of the employee record whose user name matches the
        // current user, with outer spaces ignored on both sides.
        m.sql.assign({QStringLiteral("SELECT /*PRG #5106*/ MODO_EMISSAO_DOCUMENTO_EDOC FROM KALVO_RH.FUNCIONARIO"),
                      QStringLiteral(" WHERE TRIM(USERNAME) = :USUARIO")});
        m.param(QStringLiteral("USUARIO")).setAsString(U_KALVO::UsuarioAtual().trimmed());
        m.open();
        const QString modo = m.isEmpty() ? QString() : texto(m, QStringLiteral("MODO_EMISSAO_DOCUMENTO_EDOC"));
        QString mesclado;
        // The files are merged in list order, which is the order of the selection. A list with a
        // single slip goes through the merge too.
        U_KALVO::MesclaPDFs(Boletos, QStringLiteral("Merge.pdf"), mesclado);
        // Only mode "V" opens the merged file on screen. Every other value, including no employee
        // row, sends it to the printer.
        if (modo == QLatin1String("V")) U_KALVO::AbreArquivo(mesclado);
        else U_KALVO::ImprimeArquivo(mesclado);
        return true;
    } catch (const std::exception&) {
        // The false becomes the result of the run in GerarBoleto, yet the slips stored and
        // e-mailed before it remain.
        return false;
    }
}

// Prints the selection straight from gbBoleto. Unlike GerarBoleto it does not look for stored
// slips, check the number range, store anything or send e-mail.
void TF_eDocImpressaoBoleto::B_ImpressaoLaserClick()
{
    Query& q = *Q_Impressao_Boleto_Laser;
    q.close();
    q.sql.setText(sql_boleto_laser);
    // The laser statement with CRITERIO-01 is used whichever screen or page shows, matching origin
    // "A" of GerarBoleto.
    U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-01")}, true);
    q.sql.add(QStringLiteral(" ORDER BY t.nota_saida "));
    // Here the base date is the server's and keeps its time of day, while GerarBoleto binds the
    // caller's value as a date.
    q.param(QStringLiteral("DATA_BASE")).setAsDateTime(U_KALVO::DataHoraServidor());
    q.param(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
    OpcaoValor = 0;
    q.open();
    q.first();
    if (q.isEmpty()) erroAborta(u8("Não há boletos a serem impressos!"));
    std::set<double> tratados;
    bool primeiro = true;
    for (; !q.eof(); q.next()) {
        if (!tratados.insert(numero(q, QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))).second) continue;
        verificaBancoConta(q);
        if (primeiro) {
            primeiro = false;
            abrirParametrosEmpresa(*Q_ParametrosFinanceiro, *Q_Parametros, *Q_DadosCedente, q);
        }
        // There is no exception for the typeable line here: a title that is not approved ends the
        // run.
        if (texto(q, QStringLiteral("SITUACAO_APROVACAO")) != QLatin1String("A"))
            erroAborta(u8("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não autorizada!"));
        preparaTituloAtual();
        NumeroBoletoTitulo = gerarNossoNumero();
        montarBoleto();
        // Each slip is printed as soon as it is ready, so when a later title fails its checks the
        // earlier ones are already on their way to the printer.
        gbBoleto.Imprimir();
    }
}

// ---- E-mail ----

QString TF_eDocImpressaoBoleto::emailsFinanceirosEntidade(const Variant& idEntidade)
{
    // Collects the entity's addresses of type FI in id order and joins them with semicolons: rows
    // A and B give A;B. No rows give an empty string, which GerarNotificacaoEnvioBoleto takes as a
    // missing recipient.
    Query e;
    e.setObjectName(QStringLiteral("qryEntidade"));
    e.sql.assign({QStringLiteral("SELECT /*PRG #5106*/ E.CODIGO_ENTIDADE, E.NOME, EM.EMAIL, EM.TIPO_MAIL"),
                  QStringLiteral("  FROM KALVO_VEN.ENTIDADE E, KALVO_VEN.ENTIDADE_EMAIL EM"),
                  QStringLiteral(" WHERE EM.ID_ENTIDADE = E.ID_ENTIDADE"),
                  QStringLiteral("   AND EM.TIPO_MAIL = 'FI'"),
                  QStringLiteral("   AND E.ID_ENTIDADE = :id_entidade"),
                  QStringLiteral(" ORDER BY EM.ID_ENTIDADE_EMAIL")});
    e.param(QStringLiteral("id_entidade")).setValue(idEntidade);
    e.open();
    QStringList enderecos;
    for (e.first(); !e.eof(); e.next()) enderecos.append(texto(e, QStringLiteral("EMAIL")));
    return enderecos.join(u';');
}

// The empty path tells the full overload to fetch the stored slip itself, so one must be stored
// before this is called.
bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar)
{
    return GerarNotificacaoEnvioBoleto(SequencialTitulo, QString(), Enviar);
}

// Queues the slip e-mail of one title. True also covers the cases with nothing to send: not
// requested, switched off for the company, or no data row. False means that the sender or
// recipient is missing or that notificar reported failure.
bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar)
{
    if (!Enviar) return true;

    Query p;
    p.sql.assign({QStringLiteral("SELECT /*PRG #5106*/ COUNT(*) FROM KALVO_FIN.PARAMETROS P, KALVO_FIN.TITULO_RECEBER T"),
                  QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"),
                  QStringLiteral("   AND P.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND P.ENVIAR_EMAIL_BOLETO = 1")});
    p.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);
    p.open();
    // A count of zero says that the title's company does not e-mail slips. That is a normal case,
    // so it ends quietly with true.
    if (p.field(0).asFloat() == 0) return true;

    Query d;
    d.setObjectName(QStringLiteral("qryDadosEmail"));
    // The left joins keep the row when the text, the notification process or the invoice link is
    // missing. Such columns arrive null, and a null sender is caught before queuing.
    d.sql.assign({QStringLiteral("SELECT /*PRG #5106*/ P.ENVIAR_EMAIL_BOLETO, P.ID_AUTO_TEXTO, AT.ASSUNTO, AT.MENSAGEM,"),
                  QStringLiteral("       PN.REMETENTE_DEFAULT, PN.ID_PROCESSO_NOTIFICACAO, C.ID_ENTIDADE, C.RAZAO_SOCIAL, C.CGC CLIENTE_CNPJ,"),
                  QStringLiteral("       T.CODIGO_EMPRESA, T.SEQUENCIAL_TITULO_RECEBER, T.DATA_VENCIMENTO, E.CGC EMPRESA_CNPJ,"),
                  QStringLiteral("       E.RAZAO_SOCIAL EMPRESA_RAZAO_SOCIAL, E.ENDERECO EMPRESA_ENDERECO, E.CEP EMPRESA_CEP,"),
                  QStringLiteral("       E.UF EMPRESA_UF, E.CIDADE EMPRESA_CIDADE, R.NOTA_SAIDA"),
                  QStringLiteral("  FROM KALVO_FIN.TITULO_RECEBER T"),
                  QStringLiteral("  JOIN KALVO_FIN.PARAMETROS P ON P.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND P.ENVIAR_EMAIL_BOLETO = 1"),
                  QStringLiteral("  LEFT JOIN KALVO.AUTO_TEXTO AT ON AT.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO"),
                  QStringLiteral("  LEFT JOIN KALVO.PROCESSO_NOTIFICACAO PN ON PN.ID_PROCESSO_NOTIFICACAO = AT.ID_PROCESSO_NOTIFICACAO"),
                  QStringLiteral("  JOIN KALVO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE"),
                  QStringLiteral("  JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA"),
                  QStringLiteral("  LEFT JOIN KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER"),
                  QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER")});
    d.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);
    d.open();
    const QString destinatarios = d.isEmpty() ? QString() : emailsFinanceirosEntidade(valor(d, QStringLiteral("ID_ENTIDADE")));

    ITelaEDocBoletos* log = telaLog();
    // Without data the title counts as having nothing to send, so the run does not fail. The
    // warning goes to the log of an open screen, or to a dialog when there is none.
    if (d.isEmpty()) {
        const QString aviso = u8("Esta empresa não está com parâmetros de Notificação configurados.");
        if (log) log->exibirLog(aviso, clRed);
        else plat::ui::messageDlg(u8("ATENÇÃO! ") + aviso, plat::ui::MsgType::Warning);
        return true;
    }

    U_Notify::TF_Notify notify(this);
    U_Notify::TNotificacoes n;
    n.chave = Variant(SequencialTitulo);
    n.tabela = Variant(QStringLiteral("KALVO_FIN.TITULO_RECEBER"));
    n.remetente = valor(d, QStringLiteral("REMETENTE_DEFAULT"));
    n.destinatario = Variant(destinatarios);
    n.assunto = valor(d, QStringLiteral("ASSUNTO"));
    n.mensagem = valor(d, QStringLiteral("MENSAGEM"));
    n.nome = valor(d, QStringLiteral("RAZAO_SOCIAL"));
    n.codigoEmpresa = valor(d, QStringLiteral("CODIGO_EMPRESA"));
    n.idProcesso = valor(d, QStringLiteral("ID_PROCESSO_NOTIFICACAO"));
    n.Entidade.idEntidade = valor(d, QStringLiteral("ID_ENTIDADE"));
    // The helper works on n by reference, so all tags must be added before n is moved into the
    // list below.
    const auto tag = [&n](const char* variavel, const Variant& v) {
        n.Entidade.adicionarTag(Variant(QString::fromLatin1(variavel)), v);
    };
    const auto col = [&d](const char* nome) { return valor(d, QLatin1String(nome)); };
    tag("<EMPRESA_CNPJ>", col("EMPRESA_CNPJ"));
    tag("<EMPRESA_RAZAO_SOCIAL>", col("EMPRESA_RAZAO_SOCIAL"));
    tag("<EMPRESA_ENDERECO>", col("EMPRESA_ENDERECO"));
    tag("<EMPRESA_CEP>", col("EMPRESA_CEP"));
    tag("<EMPRESA_UF>", col("EMPRESA_UF"));
    tag("<EMPRESA_CIDADE>", col("EMPRESA_CIDADE"));
    tag("<CLIENTE_CNPJ>", col("CLIENTE_CNPJ"));
    tag("<CLIENTE_RAZAO_SOCIAL>", col("RAZAO_SOCIAL"));
    // The query above supplies no values for these tags, so they are registered with empty text.
    for (const char* vazio : {"<CLIENTE_LISTA_ATRASADOS>", "<CLIENTE_TOTAL_ATRASADOS>", "<CLIENTE_LISTA_VENCER>", "<CLIENTE_TOTAL_VENCER>",
                              "<CLIENTE_LISTA_ABERTOS>", "<CLIENTE_TOTAL_ABERTOS>", "<CLIENTE_LIMITE_CREDITO>",
                              "<CLIENTE_SALDO_LIMITE_CREDITO>"})
        tag(vazio, Variant(QString()));
    const Variant vencimento = col("DATA_VENCIMENTO");
    // A null due date becomes empty text instead of a formatted zero date.
    tag("<TITULO_DATA_VENCIMENTO>",
        Variant(vencimento.isNull() ? QString() : d.field(QStringLiteral("DATA_VENCIMENTO")).asDateTime().format(QStringLiteral("dd/mm/yyyy"))));
    tag("<TITULO_NUMERO_NOTA>", col("NOTA_SAIDA"));

    // A path from the caller saves reading the slip again. If neither source gives a file, the
    // e-mail is still queued, without attachment and without the attachment tag.
    const QString arquivo = Caminho.isEmpty() ? carregarBoleto(SequencialTitulo) : Caminho;
    if (!arquivo.isEmpty()) {
        U_Notify::TAnexo anexo;
        const QString nome = QFileInfo(arquivo).fileName();
        anexo.nomeArquivo = Variant(nome);
        anexo.caminhoArquivo = Variant(arquivo);
        anexo.tamanhoArquivo = Variant(U_Notify::TF_Notify::getTamanhoArquivoFormatado(arquivo));
        n.ListaAnexos.add(nome, anexo);
        tag("<LISTA_ANEXO>", Variant(nome));
    }

    const QString remetente = texto(d, QStringLiteral("REMETENTE_DEFAULT")).trimmed();
    // Both ends must be filled in, blanks not counting. The list holds just this title's
    // notification, and the answer of notificar becomes the answer for the title.
    if (!destinatarios.trimmed().isEmpty() && !remetente.isEmpty()) {
        U_Notify::TListaNotificacoes lista;
        lista.add(n.chave.toString(), std::move(n));
        return notify.notificar(lista);
    }

    // Nothing can be queued: the title fails. The warning is logged once per screen.
    if (!avisoConfiguracaoEmailDado && log) {
        Query nf;
        // This lookup only serves the wording of the warning. If no invoice matches, number and
        // series stay blank in the text.
        nf.sql.assign({QStringLiteral("SELECT /*PRG #5106*/ NF.NOTA_FISCAL NUMERO_DOCUMENTO, NF.SERIE"),
                       QStringLiteral("  FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF"),
                       QStringLiteral(" WHERE R.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"),
                       QStringLiteral("   AND NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA AND NS.SITUACAO = 'I'"),
                       QStringLiteral("   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL AND NF.SITUACAO = 'A'")});
        nf.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);
        nf.open();
        const QString documento = nf.isEmpty() ? QString() : texto(nf, QStringLiteral("NUMERO_DOCUMENTO"));
        const QString serie = nf.isEmpty() ? QString() : texto(nf, QStringLiteral("SERIE"));
        // Sender and recipient are tested separately, so one pass can log both warnings. The flag
        // is set after the two, otherwise the second would be lost.
        if (remetente.isEmpty())
            log->exibirLog(u8("É necessário informar o email do remetente(Processo Notificação 1) para a NFe ") + documento
                               + u8(" série ") + serie, clRed);
        if (destinatarios.trimmed().isEmpty())
            log->exibirLog(u8("É necessário informar o email do destinatário(Grupo Financeiro dos emails da Entidade) para a NFe ")
                               + documento + u8(" série ") + serie, clRed);
        avisoConfiguracaoEmailDado = true;
    }
    // GerarBoleto counts this as a failed e-mail for origin "A" and for reused slips; the slip
    // itself stays stored and can still be printed.
    return false;
}

} // namespace U_EdocImpressaoBoleto
