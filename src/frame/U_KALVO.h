#pragma once
// The global routines every screen calls: who and where (user, company, installation, server
// clock), look-ups by key, configuration, sequences, the IN-list table, the audit log, error
// translation, optional criteria blocks of list SQL, text helpers, and the fiscal and business
// look-ups of the invoice screens with the library's text scrambler.
//
// Each routine that reads or writes the database runs its own query on the shared session
// "Data_Base" and frees it before returning; none commits except the audit block. Database
// errors reach the caller as exceptions with the database's message.
#include <memory>
#include <stdexcept>
#include <vector>
#include <QImage>
#include <QString>
#include <QStringList>
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

namespace plat::db {
class DataSet;
class Params;
class Query;
} // namespace plat::db

namespace U_KALVO {

// A table, column or condition handed to a routine that writes it into SQL is not something
// the calling code could have meant (a statement separator, a comment, an open quote or
// parenthesis, a name that is not one). Raised before any SQL runs.
class NomeInvalido : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// True once the first list screen was created; the audit log writes nothing before.
extern bool ExisteTelaLista;

// ---- Who and where ----

QString UsuarioAtual();                 // the database user
int CodigoUsuario();                    // the database user id
plat::Variant EmpresaAtual();           // integer: the session's current company (Null when unset)
// RAZAO_SOCIAL in upper case; "<Todas>" for 0 or less (no query); empty when there is no row.
QString NomeEmpresa(double empresa);
// The current company's logo, owned by the caller; nullptr when there is none or anything fails.
std::unique_ptr<QImage> LogotipoEmpresa();
QString NomeInstalacao();
plat::DateTime DataHoraServidor();
// The company of the invoice open in the incoming-invoice list ("F_NotasEntrada.Q_Nota_Entrada");
// null while that list or its invoice is not there.
plat::Variant EmpresaNotaEntrada();

// ---- What the user may see (SQL fragments, parameters bound by the caller) ----

// The cost objects assigned to the current database user: a sub-select of CODIGO_OBJETO_CUSTO.
QString ObjetosDoUsuario();
// The condition "the account <alias> belongs to <empresa> or to a company <empresa> is a branch
// of"; empresa is the parameter that holds the company (":empresa").
QString ContaDaEmpresa(const QString& alias, const QString& empresa = QStringLiteral(":empresa"));

// ---- Look-ups and configuration ----

// A value for a parameter that a look-up's extra condition names (":NOME"), bound with the
// value's own type.
struct ValorCondicao {
    QString nome;
    plat::Variant valor;
};

// SELECT campo FROM tabela WHERE campoChave = :1 [AND (condicaoExtra)], the key bound as text.
// The first column of the first row (Null when no row or when the value is null).
// tabela is a list of tables, each optionally with an alias; campo a field or expression;
// campoChave a (qualified) column; the condition may name parameters, each given in
// valoresCondicao. Texts that would end the statement, open a comment, leave a quote or a
// parenthesis open, or name a parameter without a value raise NomeInvalido before any SQL runs.
plat::Variant BuscaCampo(const QString& tabela, const QString& campo, const QString& campoChave,
                         const QString& condicaoExtra, const plat::Variant& valorChave,
                         const std::vector<ValorCondicao>& valoresCondicao = {});
// Same SQL with a field list, the key bound with its own type. One input-output parameter per
// column of the first row (named after it, its data type, the value as text, "" for null);
// nullptr when there is no row.
std::unique_ptr<plat::db::Params> BuscaRegistro(const QString& tabela, const QString& campos,
                                                const QString& campoChave,
                                                const QString& condicaoExtra,
                                                const plat::Variant& valorChave,
                                                const std::vector<ValorCondicao>& valoresCondicao = {});
// One column of the one row of KALVO.CONFIG_KALVO; Null when the table is empty.
plat::Variant LeConfiguracao(const QString& coluna);
// The sequence's next value; any failure, a name that is not a sequence's included, raises
// "Sequence <name> não existe!".
double ProximoSequencial(const QString& sequencia);

// ---- SQL routines ----

// A new query on "Data_Base" holding the SQL, opened and stored in `query` (which owns it).
// When opening fails, `query` is left empty and the error goes to the caller.
plat::db::Query& AbreQuery(std::unique_ptr<plat::db::Query>& query, const QString& sql);
// Replaces antigo by novo in every line of the query's SQL.
void SubstituiNoSQL(plat::db::Query& query, const QString& antigo, const QString& novo);
// Switches the named criteria blocks "/*NAME(I)*/ ... /*NAME(F)*/" of the query's SQL on
// (ativar) or off: an inactive block is one comment "/*NAME(R) ... NAME(R)*/" with its colons
// doubled. The SQL is always written back, which closes the query.
void AtivaTrechosSQL(plat::db::Query& query, const QStringList& nomes, bool ativar);
// The IN-list protocol: clear the key, insert one row per selected value, then read a
// sub-select of KALVO.CLAUSULA_IN on that key.
void LimpaClausulaIn(int chave);
// Integers, floating-point numbers, currency and bytes go to NUMERO, dates to DATA, text to
// CARACTER; any other type raises "Tipo de dado inválido!" and inserts nothing.
void InsereClausulaIn(int chave, const plat::Variant& valor);
// Whether the current record has unsaved changes (false without an open dataset or a record).
bool RegistroAlterado(const plat::db::DataSet* query);

// ---- Audit and errors ----

// One row of KALVO.LOG_KALVO when ativa_log_auditoria is 0, the user is not the schema owner
// and a list screen exists; written in a block with its own commit, errors ignored.
void GravaLogAcao(const QString& observacao, const QString& acao, const QString& nomeForm);
// The same row inside the caller's transaction: no commit of its own, so it is kept or rolled
// back with the caller's work; a failed insert reaches the caller.
void GravaLogAcaoNaTransacao(const QString& observacao, const QString& acao, const QString& nomeForm);
// The database's translation of an error text; the text itself when that is blank.
QString TraduzMensagemErro(const QString& texto);

// ---- Text and value routines ----

// Every occurrence replaced left to right without overlap, case-sensitive; unchanged when
// antigo is empty.
QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo);
// Each line trimmed and followed by one blank, all joined, the whole trimmed.
QString JuntaLinhas(const QString& texto);
// Line breaks removed, then split at every character of delimitadores; "" gives no item.
QStringList SeparaTexto(const QString& texto, const QString& delimitadores);
// valorSeVerdadeiro when the condition converts to true; a condition that is not a Boolean
// raises plat::ConversionError.
plat::Variant VarIIf(const plat::Variant& condicao, const plat::Variant& valorSeVerdadeiro,
                     const plat::Variant& valorSeFalso);
// "Janeiro" ... "Dezembro"; empty text outside 1 to 12.
QString NomeMes(int mes);

// ---- Fiscal and business look-ups ----

// Checks a typed incoming invoice against its 44-digit NF-e access key; divergencias is empty
// when they agree, else the messages to show. A compared part that is not a number raises
// plat::ConversionError.
void ValidaChaveAcesso(const QString& chave, int codigoUF, const QString& cnpjCpf,
                       plat::DateTime dataEmissao, int modelo, int serie, int numero,
                       const QString& cnpjCpfAlternativo, QString& divergencias);
// True when slip printing is homologated for the bank account and collection type; otherwise
// warns through the message dialogs (when avisa) and gives false.
bool BoletoHomologado(const QString& descricaoConta, bool avisa, double contaCorrente,
                      double especieCobranca);
// Warns and aborts silently (plat::SilentAbort) when the user may not issue a CT-e.
void VerificaPermissaoFaturarCTe();
int EntidadeAtiva(double idEntidade);                 // ATIVA; 0 when there is no row
QString RamoAtividadeEmpresa(double empresa);         // empty when there is no row
QString RegiaoUFCliente(double cliente);              // region code of the customer's state
int LiberacaoVencimentoPagar(const QString& numeroTitulo, const QString& usuarioLiberado,
                             double empresa, double fornecedor, plat::DateTime vencimento);
// True for a flagged ICMS situation ending in 02, 15, 53 or 61 (codes of 3 characters or more).
bool TributacaoMonofasica(const QString& codigoSituacao);
int ProdutoTributacaoMonofasica(const QString& tipo, double produto);
QString UnidadeTributavelProduto(double produto);
// Ad-rem ICMS rate valid on the entry date and blend index of the material's fuel; 0 and 0
// when there is none.
void DadosCombustivelMonofasico(double& adRemIcms, double& indiceMistura, double material,
                                plat::DateTime dataEntrada);
// True when the API (name contains api, any case) has the resource and an address.
bool RecursoAPIHabilitado(const QString& api, const QString& recurso);

// Reversible scrambler: mode "E" scrambles (random first byte, so two calls differ), "D"
// unscrambles, any other mode gives "". The key is chaveChamador followed by the
// installation's key of 47 characters (KALVO_CIFRA_CHAVE, else the file named by
// KALVO_CIFRA_CHAVE_FILE, else ~/.config/kalvo/cifra-chave); a missing or malformed key raises
// std::runtime_error. Texts to scramble hold characters of codes 1 to 254 only; a scrambled
// text that is not whole pairs of hexadecimal digits raises plat::ConversionError.
QString CifraTexto(const QString& modo, const QString& texto, const QString& chaveChamador);

} // namespace U_KALVO
