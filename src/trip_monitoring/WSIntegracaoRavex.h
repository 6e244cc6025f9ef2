/*
 * Carries trips, planned trips, master records and loading schedules to a remote service as typed
 * C++ values, and brings its answers back in the same form. A caller gets an interface object,
 * fills an argument struct where the operation takes one, calls the operation with login and
 * password, and unwraps an optional result. The message structs hold data only, and each offers a
 * static soapType() descriptor, its own or an inherited one. The interface object keeps no state
 * besides a shared pointer to its client, so interface objects built on one client share whatever
 * that client holds.
 */
#pragma once
// The SOAP trip service's client: the invokable interface SiviraFullWebServiceSoap with its 27
// operations (SOAP 1.1 document/literal; the action is the namespace, "/" and the operation),
// every message type of the contract as a member table in the service's order, the two HTTP
// GET/POST interfaces (registered, never called), GetSiviraFullWebServiceSoap and the
// registration of the library's load. The namespace of the interface and of every type is the
// service's address: the setting KALVO_VIAGEM_SOAP_HOST (default "http://127.0.0.1:47127")
// followed by "/sivirafull/Service.asmx".
#include <memory>
#include <optional>
#include <vector>
#include <QString>
#include "platform/net/SoapDocument.h"

namespace WSIntegracaoRavex {

namespace doc = plat::net::soap::doc;
using doc::DateTime;
using doc::Decimal;

// ---- Data types of the service, in the order its contract names them ----
struct Item;
// These declarations only introduce names. A type held by value inside std::optional must be fully
// defined before the struct that holds it, so the definitions below run from the innermost type
// outwards; reordering them can break the build even with these lines in place.
struct NotaFiscal;
struct Entrega;
struct Viagem;
struct Retorno;
struct Pessoa;
struct Motorista;
struct Cliente;
struct Transportadora;
struct Produto;
struct CoordenadaRoteiro;
struct RoteiroViagem;
struct EntregaPlanejada;
struct ViagemPlanejada;
struct ItemDevolucao;
struct RetornoDevolucao;
struct ItemAnomalia;
struct Anomalia;
struct NotaEntregue;
struct Indicadores;
struct StatusVeiculo;
struct DestinatarioProgramacao;
struct programacao;
struct ReturnDataset;
struct sgrAdicionarProgramacaoResult;
struct sgrEditarProgramacaoResult;
struct sgrCancelaProgramacaoResult;
struct Table1;
struct sgrRetornaReservasCliente;
struct sgrRetornaReservasClienteResult;

// Fields are optional so that "not given" stays distinct from zero or empty text: a quantity of 0
// is a set value, a default-constructed Item has none. Test has_value() before reading, because
// dereferencing an empty optional is undefined behaviour.
struct Item {
    // The narrowest counter in these messages, with a range of 0 to 255. Assigning 256 from an int
    // silently stores 0, so number items within that range. Standard streams also print an
    // unsigned char as a character, not as a number.
    std::optional<unsigned char> Sequencia;
    std::optional<QString> Codigo;
    std::optional<QString> Descricao;
    std::optional<QString> Unidade;
    std::optional<Decimal> Quantidade;
    std::optional<Decimal> ValorUnitario;
    std::optional<Decimal> PesoUnitario;
    // Unit and total figures are independent fields. Nothing in this struct derives one from the
    // other, so code that changes Quantidade must update the totals itself.
    std::optional<Decimal> PesoTotalBruto;
    std::optional<Decimal> PesoTotalLiquido;
    std::optional<Decimal> PesoLiquidoUnitario;
    std::optional<Decimal> CubagemUnitaria;
    std::optional<QString> Lote;
    std::optional<DateTime> ValidoAte;
    std::optional<DateTime> FabricadoEm;
    std::optional<int> DiasValidade;
    // Static, so the descriptor can be fetched without an instance. C++ cannot enumerate struct
    // members by itself, so a field added to a struct also needs its entry in the member table
    // behind this function.
    static const doc::TypeInfo& soapType();
};

struct NotaFiscal {
    // A short, wider than the item counter but still limited to 32767 on the usual platforms.
    std::optional<short> Sequencia;
    std::optional<QString> Numero;
    // An integer here, while the series fields of ItemDevolucao, ItemAnomalia and Anomalia are
    // text. Text "001" turned into a number becomes 1, so compare the two forms only after
    // bringing them to one type.
    std::optional<int> Serie;
    std::optional<QString> TipoOperacao;
    std::optional<QString> Referencia;
    std::optional<DateTime> EstimativaInicio;
    std::optional<DateTime> EstimativaFim;
    std::optional<Decimal> Peso;
    std::optional<Decimal> PesoLiquido;
    std::optional<Decimal> Cubagem;
    std::optional<Decimal> Valor;
    std::optional<QString> Observacoes;
    std::optional<QString> CodigoVendedor;
    std::optional<QString> CodigoPromotor;
    std::optional<QString> CodigoSupervisor;
    std::optional<QString> CodigoGerente;
    std::optional<QString> IdVendedor;
    std::optional<QString> NomeVendedor;
    std::optional<QString> FoneVendedor;
    std::optional<QString> EmailVendedor;
    std::optional<QString> NomeSupervisor;
    std::optional<QString> FoneSupervisor;
    std::optional<QString> EmailSupervisor;
    std::optional<QString> IdPromotor;
    std::optional<QString> NomePromotor;
    std::optional<QString> FonePromotor;
    std::optional<QString> EmailPromotor;
    std::optional<QString> IdGerente;
    std::optional<QString> NomeGerente;
    std::optional<QString> FoneGerente;
    std::optional<QString> EmailGerente;
    // An unset list and an empty list are different values: the first has has_value() false, the
    // second has it true with size() 0. To add the first item, create the vector with emplace() or
    // an assignment; calling push_back through an empty optional is undefined.
    std::optional<std::vector<Item>> Itens;
    std::optional<int> DivisaoEmpresarial;
    std::optional<QString> NumeroOrdem;
    std::optional<int> QtdCaixas;
    // Has three states. Writing if (nota.OrdemEspecial) asks whether a value is present, so it is
    // true even when the stored value is false; use value_or(false) or dereference after checking.
    std::optional<bool> OrdemEspecial;
    std::optional<int> NumeroPedido;
    static const doc::TypeInfo& soapType();
};

struct Entrega {
    std::optional<short> Sequencia;
    std::optional<QString> Codigo;
    std::optional<QString> Referencia;
    std::optional<Decimal> Latitude;
    std::optional<Decimal> Longitude;
    std::optional<DateTime> EstimativaInicio;
    std::optional<DateTime> EstimativaFim;
    std::optional<Decimal> Peso;
    std::optional<Decimal> Cubagem;
    std::optional<Decimal> Valor;
    std::optional<QString> Endereco;
    std::optional<QString> Bairro;
    std::optional<QString> Cidade;
    std::optional<QString> TipoCliente;
    std::optional<std::vector<NotaFiscal>> NotasFiscais;
    std::optional<int> QtdCaixas;
    std::optional<int> TempoEntrega;
    // The four IniReceb and FimReceb fields are plain text, unlike the DateTime estimates above,
    // so the type enforces no time format and no start-before-end order.
    std::optional<QString> IniRecebManha;
    std::optional<QString> FimRecebManha;
    std::optional<QString> IniRecebTarde;
    std::optional<QString> FimRecebTarde;
    static const doc::TypeInfo& soapType();
};

// Top of a four-level tree: trip, deliveries, notes, items. Copying a Viagem copies the whole
// tree, so 3 deliveries with 2 notes each and 5 items per note mean 6 notes and 30 items copied.
// Pass it by const reference, as the operations do.
struct Viagem {
    std::optional<QString> Identificador;
    std::optional<DateTime> EstimativaInicio;
    std::optional<DateTime> EstimativaFim;
    std::optional<int> IdCliente;
    std::optional<int> IdEmbarcador;
    std::optional<int> IdUnidade;
    std::optional<QString> CNPJUnidade;
    std::optional<int> IdCooperativa;
    std::optional<int> IdTransportadora;
    std::optional<QString> CodigoOrigem;
    std::optional<QString> Origem;
    std::optional<QString> CodigoDestino;
    std::optional<QString> Destino;
    // Whole numbers only: assigning 2.5 stores 2. The struct does not check that the minimum is
    // below the maximum.
    std::optional<int> TemperaturaMinima;
    std::optional<int> TemperaturaMaxima;
    // Text, not the struct of the same name. Inside Viagem the members Produto and Motorista hide
    // those types, so a member declared here with either type would need the qualified name, as
    // sgrAdicionarProgramacaoResult does for ReturnDataset.
    std::optional<QString> Produto;
    std::optional<QString> Observacoes;
    std::optional<QString> Motorista;
    std::optional<QString> Placa;
    std::optional<QString> FoneMotorista;
    std::optional<QString> Tipo;
    std::optional<Decimal> Peso;
    std::optional<Decimal> Valor;
    std::optional<Decimal> Cubagem;
    // An int rather than a bool, so values other than 0 and 1 can be stored and nothing here
    // limits them.
    std::optional<int> ViagemPrioritaria;
    std::optional<std::vector<Entrega>> Entregas;
    std::optional<QString> NumeroOrdemCarregamento;
    std::optional<int> QtdCaixas;
    std::optional<bool> PossuiOrdemEspecial;
    std::optional<DateTime> InicioCarregamento;
    std::optional<DateTime> FimCarregamento;
    std::optional<DateTime> InicioPreFrio;
    static const doc::TypeInfo& soapType();
};

// The common acknowledgement: the Importar and Cancelar operations for trips and master records
// return it. A present Retorno2 can still have all three fields unset, so the reply and each field
// need separate checks.
struct Retorno2 {
    std::optional<int> Id;
    std::optional<QString> Mensagem;
    std::optional<QString> Identificador;
    static const doc::TypeInfo& soapType();
};
// Adds nothing to its base and inherits soapType(), so Retorno::soapType() is the very descriptor
// of Retorno2. A Retorno can be passed where a Retorno2 is expected; converting the other way
// needs an explicit construction, such as Retorno{value}.
struct Retorno : Retorno2 {};

// One struct serves four operations: ImportarVendedor, ImportarGerente, ImportarSupervisor and
// ImportarPromotor. The choice of operation is what separates them, since the compiler accepts the
// same Pessoa in any of the four.
struct Pessoa {
    std::optional<QString> Cargo;
    std::optional<QString> Celular;
    std::optional<QString> Codigo;
    std::optional<QString> Email;
    std::optional<QString> Fone;
    std::optional<QString> Nome;
    static const doc::TypeInfo& soapType();
};

struct Motorista {
    std::optional<QString> Apelido;
    std::optional<QString> Nome;
    std::optional<QString> Endereco;
    std::optional<QString> Complemento;
    std::optional<QString> Cep;
    std::optional<QString> Cidade;
    std::optional<QString> Estado;
    std::optional<QString> RG;
    std::optional<QString> CPF;
    std::optional<QString> CNH;
    std::optional<QString> Categoria;
    std::optional<QString> TelefoneCasa;
    std::optional<QString> Celular;
    std::optional<QString> Email;
    std::optional<DateTime> DataAdmissao;
    std::optional<DateTime> DataDemissao;
    std::optional<bool> Ativo;
    std::optional<DateTime> LicencaMotoristaVencimento;
    std::optional<DateTime> DataLicenca;
    std::optional<QString> NomePai;
    std::optional<QString> NomeMae;
    std::optional<int> TempoServico;
    std::optional<DateTime> DataValidadeCNH;
    std::optional<QString> TelefoneTrabalho;
    static const doc::TypeInfo& soapType();
};

struct Cliente {
    std::optional<Decimal> Latitude;
    std::optional<Decimal> Longitude;
    std::optional<QString> Nome;
    std::optional<QString> Cidade;
    std::optional<QString> Codigo;
    std::optional<QString> Endereco;
    std::optional<QString> Email;
    std::optional<QString> Telefone;
    std::optional<QString> Cep;
    std::optional<QString> Bairro;
    static const doc::TypeInfo& soapType();
};

struct Transportadora {
    std::optional<QString> Nome;
    std::optional<QString> NomeFantasia;
    std::optional<QString> CNPJ;
    std::optional<QString> Endereco;
    std::optional<QString> Complemento;
    std::optional<QString> CEP;
    std::optional<QString> Cidade;
    std::optional<QString> Estado;
    std::optional<QString> Fone;
    std::optional<QString> Fax;
    std::optional<QString> Celular;
    std::optional<QString> Fone2;
    std::optional<QString> Email;
    std::optional<QString> Skype;
    std::optional<QString> Email2;
    std::optional<QString> EmailsPanico;
    std::optional<QString> Observacoes;
    std::optional<QString> Website;
    // A bool in this struct, whereas Unidade in Item and Produto is text. Code that copies fields
    // by matching names must not treat them alike.
    std::optional<bool> Unidade;
    std::optional<bool> Cooperativa;
    static const doc::TypeInfo& soapType();
};

struct Produto {
    std::optional<QString> Codigo;
    std::optional<QString> Descricao;
    std::optional<Decimal> Peso;
    std::optional<Decimal> Cubagem;
    std::optional<Decimal> Valor;
    std::optional<QString> Unidade;
    std::optional<int> Status;
    static const doc::TypeInfo& soapType();
};

struct CoordenadaRoteiro {
    std::optional<Decimal> Latitude;
    std::optional<Decimal> Longitude;
    // A number stored apart from the element's position in the vector. Sorting or inserting
    // coordinates does not renumber it, so code that reorders a route has to rewrite these values
    // too.
    std::optional<int> Orderm;
    static const doc::TypeInfo& soapType();
};

struct RoteiroViagem {
    std::optional<QString> Identificador;
    std::optional<QString> Placa;
    std::optional<std::vector<CoordenadaRoteiro>> Coordenadas;
    std::optional<QString> Observacoes;
    static const doc::TypeInfo& soapType();
};

// Not interchangeable with Entrega: it carries no notes, and its totals are stored directly. Its
// Sequencia is an int, so a value such as 40000 fits here but not in the short of Entrega.
struct EntregaPlanejada {
    std::optional<int> Id;
    std::optional<DateTime> DataCriacao;
    std::optional<QString> CodigoCliente;
    std::optional<int> IdReferencia;
    std::optional<Decimal> PesoTotal;
    std::optional<Decimal> PesoLiquidoTotal;
    std::optional<Decimal> CubagemTotal;
    std::optional<Decimal> ValorTotal;
    std::optional<int> QtdCaixas;
    std::optional<int> Sequencia;
    std::optional<QString> Observacoes;
    std::optional<int> Status;
    std::optional<DateTime> EstimativaInicio;
    std::optional<DateTime> EstimativaFim;
    static const doc::TypeInfo& soapType();
};

struct ViagemPlanejada {
    std::optional<int> Id;
    std::optional<QString> Identificador;
    std::optional<DateTime> DataCriacao;
    std::optional<DateTime> DataEstimada;
    std::optional<QString> CodigoRota;
    std::optional<int> IdVeiculo;
    std::optional<Decimal> PesoTotal;
    std::optional<Decimal> PesoLiquidoTotal;
    std::optional<Decimal> CubagemTotal;
    std::optional<Decimal> ValorTotal;
    std::optional<int> QtdCaixas;
    std::optional<int> QtdEntregas;
    std::optional<DateTime> DataConfirmacao;
    std::optional<QString> Observacoes;
    std::optional<int> IdEmbarcador;
    std::optional<int> IdUnidade;
    std::optional<int> IdCooperativa;
    std::optional<int> IdTransportadora;
    std::optional<int> Status;
    std::optional<QString> Placa;
    std::optional<QString> CNPJUnidade;
    std::optional<QString> OrdemEmbarque;
    std::optional<QString> Doca;
    // Holds EntregaPlanejada, not Entrega, so a Viagem cannot be turned into this type by copying
    // the list. The totals and QtdEntregas are separate fields, and adding an element here does
    // not change them.
    std::optional<std::vector<EntregaPlanejada>> Entregas;
    static const doc::TypeInfo& soapType();
};

struct ItemDevolucao {
    std::optional<QString> Codigo;
    std::optional<Decimal> QtdeDevolvida;
    std::optional<Decimal> ValorDevolvido;
    std::optional<Decimal> PesoBrutoDevolvido;
    std::optional<Decimal> PesoLiquidoDevolvido;
    std::optional<Decimal> CubagemDevolida;
    std::optional<QString> NFDevolucao;
    std::optional<QString> SerieNFDevolucao;
    static const doc::TypeInfo& soapType();
};

struct RetornoDevolucao {
    std::optional<int> TipoRetorno;
    std::optional<QString> SenhaControle;
    std::optional<QString> CodigoMotivo;
    std::optional<QString> Motivo;
    std::optional<QString> NumeroViagem;
    std::optional<QString> CNPJUnidade;
    std::optional<QString> NumeroNF;
    std::optional<QString> Placa;
    std::optional<int> IdViagem;
    std::optional<std::vector<ItemDevolucao>> ItensDevolvidos;
    static const doc::TypeInfo& soapType();
};

// Unlike ItemDevolucao, each item has its own reason, sector and area but no value or volume
// figure.
struct ItemAnomalia {
    std::optional<QString> Codigo;
    std::optional<Decimal> QtdeDevolvida;
    std::optional<Decimal> PesoBrutoDevolvido;
    std::optional<Decimal> PesoLiquidoDevolvido;
    std::optional<QString> NFDevolucao;
    std::optional<QString> SerieNFDevolucao;
    std::optional<QString> CodigoMotivo;
    std::optional<QString> Motivo;
    std::optional<int> IdSetor;
    std::optional<QString> Setor;
    std::optional<int> IdArea;
    std::optional<QString> Area;
    static const doc::TypeInfo& soapType();
};

struct Anomalia {
    std::optional<int> TipoRetorno;
    std::optional<QString> SenhaControle;
    // Reason, sector and area exist both here and on each ItemAnomalia. The structs define no
    // fallback between the two levels, so a reader must decide what an unset item field means
    // instead of assuming that it inherits this one.
    std::optional<QString> CodigoMotivo;
    std::optional<QString> Motivo;
    std::optional<int> IdSetor;
    std::optional<QString> Setor;
    std::optional<int> IdArea;
    std::optional<QString> Area;
    std::optional<QString> Observacao;
    std::optional<int> IdUsuario;
    std::optional<int> IdOperador;
    std::optional<QString> LoginUsuario;
    std::optional<QString> Operador;
    std::optional<QString> NumeroViagem;
    std::optional<QString> CNPJUnidade;
    std::optional<QString> NumeroNF;
    std::optional<QString> SerieNF;
    std::optional<QString> Placa;
    std::optional<int> IdViagem;
    std::optional<bool> DevolucaoContabil;
    std::optional<std::vector<ItemAnomalia>> ItensDevolvidos;
    static const doc::TypeInfo& soapType();
};

struct NotaEntregue {
    std::optional<QString> Identificador;
    std::optional<int> IdViagem;
    std::optional<QString> Placa;
    // Text that happens to share its name with the NotaFiscal struct; it gives no access to the
    // note's items or values.
    std::optional<QString> NotaFiscal;
    std::optional<int> Serie;
    std::optional<DateTime> InicioEntrega;
    std::optional<DateTime> ConclusaoEntrega;
    std::optional<bool> EntregaManual;
    std::optional<int> IdOperador;
    std::optional<QString> Operador;
    static const doc::TypeInfo& soapType();
};

// An unset figure is not a figure of zero. Averages over several entries should skip unset values;
// taking value_or(0) for them would pull 80 and an unset value down to 40.
struct Indicadores {
    std::optional<int> TripId;
    std::optional<Decimal> EfetividadeNF;
    std::optional<Decimal> Devolucao;
    std::optional<Decimal> Reentrega;
    std::optional<Decimal> ViagensAprovadasFrio;
    std::optional<Decimal> Homologacao;
    std::optional<Decimal> Largada;
    std::optional<QString> Motivo;
    static const doc::TypeInfo& soapType();
};

// Status is text and CodigoStatus an integer, each optional on its own, so either may be present
// without the other.
struct StatusVeiculo2 {
    std::optional<QString> Placa;
    std::optional<QString> Status;
    std::optional<int> CodigoStatus;
    static const doc::TypeInfo& soapType();
};
struct StatusVeiculo : StatusVeiculo2 {};

struct DestinatarioProgramacao {
    std::optional<QString> nrCGCCPFLocalDescarga;
    std::optional<QString> dsCliDestino;
    std::optional<QString> cdCidDestino;
    std::optional<DateTime> dtPrevChegada;
    std::optional<QString> cdProdutoDestinatario;
    std::optional<Decimal> vlProdutoDestinatario;
    std::optional<QString> nrControleProgramacao1;
    std::optional<QString> Observacao;
    // Holds text, not a bool. A set optional says only that some text is present, and nothing here
    // defines which texts count as yes.
    std::optional<QString> flTrocaNota;
    static const doc::TypeInfo& soapType();
};

// Argument of three operations: import, add and edit. The struct itself does not say which is
// meant, and nrProgramacao is optional, so the compiler does not ask for it even when editing.
struct programacao {
    std::optional<QString> nrProgramacao;
    std::optional<QString> cdProduto;
    std::optional<Decimal> vlPeso;
    std::optional<QString> cdTipoCarga;
    std::optional<QString> nrCGCCPFLocalCarregamento;
    std::optional<DateTime> dtPrevIniCarreg;
    std::optional<DateTime> dtPrevFimCarreg;
    std::optional<DateTime> dtConfirmacao;
    std::optional<std::vector<DestinatarioProgramacao>> destinatarios;
    static const doc::TypeInfo& soapType();
};

struct ReturnDataset2 {
    // The data set is exposed as this one text field; it offers no typed rows, unlike Table1 for
    // reservations.
    std::optional<QString> schema;
    static const doc::TypeInfo& soapType();
};
struct ReturnDataset : ReturnDataset2 {};

struct sgrAdicionarProgramacaoResult {
    std::optional<int> ReturnID;
    std::optional<QString> ReturnDescription;
    // The leading :: is needed because the member has the same name as its type. Without
    // qualification the name would change meaning inside the class, which compilers may reject.
    std::optional<::WSIntegracaoRavex::ReturnDataset> ReturnDataset;
    static const doc::TypeInfo& soapType();
};

struct sgrEditarProgramacaoResult {
    std::optional<int> ReturnID;
    std::optional<QString> ReturnDescription;
    // Uses the base type, so no qualification is needed here. Although its field names match those
    // of sgrAdicionarProgramacaoResult, the two results are unrelated types and neither converts
    // to the other.
    std::optional<ReturnDataset2> ReturnDataset;
    static const doc::TypeInfo& soapType();
};

struct sgrCancelaProgramacaoResult2 {
    std::optional<int> Codigo;
    std::optional<QString> Mensagem;
    static const doc::TypeInfo& soapType();
};
struct sgrCancelaProgramacaoResult : sgrCancelaProgramacaoResult2 {};

struct Table1 {
    std::optional<QString> CDMONIT;
    std::optional<QString> CDPROGRAMACAO;
    std::optional<QString> NRPLACA;
    std::optional<QString> CARRETA1;
    std::optional<QString> NRCPFMOT;
    std::optional<QString> DSMOT;
    std::optional<QString> FLSITUACAO;
    std::optional<QString> DSFLSITUACAO;
    std::optional<QString> CDCIDORIG;
    std::optional<QString> DSNOMECIDORIG;
    std::optional<QString> CDCIDDEST;
    std::optional<QString> DSNOMECIDDEST;
    std::optional<QString> NRCONTROLEPROGRAMACAO1;
    std::optional<QString> NRCONTROLEPROGRAMACAO2;
    std::optional<QString> NRCONTROLEPROGRAMACAO3;
    std::optional<QString> NRCONTROLEPROGRAMACAO4;
    // The numbering goes from 4 to 6. Loops or generated code that assume consecutive suffixes
    // would look for a field that does not exist.
    std::optional<QString> NRCONTROLEPROGRAMACAO6;
    std::optional<DateTime> DTINCL;
    std::optional<QString> CARACTERISTICAVEICULO;
    std::optional<QString> DSNOMEDESTINATARIO;
    std::optional<DateTime> DTPREVORIG;
    std::optional<DateTime> DTPREVCHEGADA;
    std::optional<DateTime> DTULTPOS;
    std::optional<QString> PROGRAMADORINCLUSAO;
    static const doc::TypeInfo& soapType();
};

struct sgrRetornaReservasCliente {
    // An optional around the vector, so check it before iterating, even when the enclosing result
    // is present.
    std::optional<std::vector<Table1>> Table;
    static const doc::TypeInfo& soapType();
};

struct sgrRetornaReservasClienteResult2 {
    // Reaching a row means checking three optionals in turn: the operation's result, this member
    // and Table. Each column of the row is then a fourth optional.
    std::optional<::WSIntegracaoRavex::sgrRetornaReservasCliente> sgrRetornaReservasCliente;
    static const doc::TypeInfo& soapType();
};
struct sgrRetornaReservasClienteResult : sgrRetornaReservasClienteResult2 {};


using ArrayOfRetornoDevolucao2 = std::vector<RetornoDevolucao>;
using ArrayOfAnomalia2 = std::vector<Anomalia>;
using ArrayOfNotaEntregue2 = std::vector<NotaEntregue>;
using ArrayOfIndicadores = std::vector<Indicadores>;

// The interface on a SOAP client. Each operation returns its reply (none when the reply carries
// no result element); transport failures raise plat::net::HttpError, a Fault
// plat::net::soap::Fault, an unreadable reply plat::net::soap::ReplyError.
class SiviraFullWebServiceSoap {
public:
    // Takes the pointer by value and moves it into place. It must not be null: the constructor
    // does not check, and client() dereferences it.
    explicit SiviraFullWebServiceSoap(std::shared_ptr<doc::Client> client) : client_(std::move(client)) {}
    // Returns the live client, not a copy, so a change made through it reaches every holder of the
    // same client. The reference stays usable only while some shared_ptr still owns that client.
    doc::Client& client() { return *client_; }

    // Takes the same arguments and returns the same result type as sgrAdicionarProgramacao, so
    // calling one in place of the other compiles without a warning.
    std::optional<sgrAdicionarProgramacaoResult> sgrImportarProgramacao(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                                                       int IdUnidade, const programacao& p);
    std::optional<sgrAdicionarProgramacaoResult> sgrAdicionarProgramacao(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                                                        int IdUnidade, const programacao& p);
    std::optional<sgrCancelaProgramacaoResult2> sgrCancelaProgramacao(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                                                      int IdUnidade, const QString& cdProgramacao,
                                                                      const QString& cdMotivoCancelaProg, const QString& dsDetalhamentoCancela,
                                                                      const QString& dsEmail);
    std::optional<sgrEditarProgramacaoResult> sgrEditarProgramacao(const QString& Login, const QString& Senha, const QString& CNPJUnidade,
                                                                  int IdUnidade, const programacao& p);
    // Both dates are required and have the same type, so swapped arguments go unnoticed by the
    // compiler. IdUnidade is likewise a plain int: unlike an optional field, it cannot be left
    // unset.
    std::optional<sgrRetornaReservasClienteResult2> sgrRetornaReservasCliente(const QString& Login, const QString& Senha,
                                                                              const QString& CNPJUnidade, int IdUnidade,
                                                                              const DateTime& dtInicial, const DateTime& dtFinal);
    // Stores neither the credentials nor the outcome in this object, whose only data member is the
    // client. That is why the other operations take Login and Senha again.
    std::optional<Retorno2> Autenticar(const QString& Login, const QString& Senha);
    std::optional<Retorno2> ImportarViagem(const QString& Login, const QString& Senha, const Viagem& v);
    std::optional<Retorno2> ImportarVendedor(const QString& Login, const QString& Senha, const Pessoa& Vendedor);
    std::optional<Retorno2> ImportarGerente(const QString& Login, const QString& Senha, const Pessoa& Gerente);
    std::optional<Retorno2> ImportarSupervisor(const QString& Login, const QString& Senha, const Pessoa& Supervisor);
    std::optional<Retorno2> ImportarPromotor(const QString& Login, const QString& Senha, const Pessoa& Promotor);
    std::optional<Retorno2> ImportarMotorista(const QString& Login, const QString& Senha, const Motorista& m);
    // The one operation that returns void: on a normal return the caller has no code or message to
    // inspect.
    void GravarLog(const QString& Login, const QString& Senha, const QString& Texto, const QString& Arquivo);
    std::optional<Retorno2> ImportarCliente(const QString& Login, const QString& Senha, const Cliente& c);
    std::optional<Retorno2> ImportarTransportadora(const QString& Login, const QString& Senha, const Transportadora& t);
    std::optional<Retorno2> ImportarProduto(const QString& Login, const QString& Senha, const Produto& p);
    // Distinguish two outcomes: no value means the reply had no result element, while a value with
    // size() 0 means the list came back without entries.
    std::optional<ArrayOfRetornoDevolucao2> RetornarViagemDevolucao(const QString& Login, const QString& Senha, const QString& CNPJEmissor,
                                                                    bool viagemFechadas, bool viagensCanceladas, int periodoHoras);
    // Identificador, Cnpj and Anomalia are adjacent strings, so a wrong order compiles.
    // CancelarViagemPlanejada has no Cnpj, which makes an argument list copied from here easy to
    // shorten in the wrong place.
    std::optional<Retorno2> CancelarViagem(const QString& Login, const QString& Senha, int IdViagem, const QString& Identificador,
                                           const QString& Cnpj, const QString& Anomalia);
    std::optional<ArrayOfIndicadores> ConsultaIndicadores(const QString& Login, const QString& Senha, int IdUnidade, const QString& TipoRetorno,
                                                          const QString& CNPJTransportadora, const DateTime& InicioPeriodo,
                                                          const DateTime& FimPeriodo);
    std::optional<Retorno2> ImportarRoteiroViagem(const QString& Login, const QString& Senha, const RoteiroViagem& Roteiro);
    std::optional<ArrayOfAnomalia2> RetornarAnomalias(const QString& Login, const QString& Senha, const QString& CNPJEmissor, bool viagemFechadas,
                                                      bool viagensCanceladas, int periodoHoras);
    // Has one bool fewer than RetornarAnomalias. Because bool and int convert to each other,
    // ending a call with 24, true instead of true, 24 compiles and gives viagemFechadas = true and
    // periodoHoras = 1.
    std::optional<ArrayOfNotaEntregue2> RetornarNFsEntregues(const QString& Login, const QString& Senha, const QString& CNPJEmissor,
                                                             bool viagemFechadas, int periodoHoras);
    std::optional<StatusVeiculo2> RetornarStatusVeiculo(const QString& Login, const QString& Senha, const QString& Placa);
    std::optional<StatusVeiculo2> ConsultarPlacaDisponivel(const QString& Login, const QString& Senha, const QString& Placa);
    // Takes the same Viagem as ImportarViagem, so only the method name tells the two apart,
    // whereas ImportarViagemPlanejada has an argument type of its own.
    std::optional<Retorno2> ImportarViagemFaturada(const QString& Login, const QString& Senha, const Viagem& v);
    std::optional<Retorno2> ImportarViagemPlanejada(const QString& Login, const QString& Senha, const ViagemPlanejada& v);
    std::optional<Retorno2> CancelarViagemPlanejada(const QString& Login, const QString& Senha, int IdViagem, const QString& Identificador,
                                                    const QString& Anomalia);

private:
    // Shared ownership keeps the client alive at least as long as this object. Copying the
    // interface object copies only the pointer, so both copies work on the same client.
    std::shared_ptr<doc::Client> client_;
};

// Being inline constexpr, these names can sit in a header included by many sources without
// duplicate definitions. This one equals the name of the class above; the next two have no class
// in this header.
inline constexpr const char* kInterface = "SiviraFullWebServiceSoap";
inline constexpr const char* kInterfaceHttpGet = "SiviraFullWebServiceHttpGet";
inline constexpr const char* kInterfaceHttpPost = "SiviraFullWebServiceHttpPost";

// The service's namespace (and default address).
QString namespaceServico();

// The interface on the given client (none: a new one that lives as long as the interface). An
// empty address is the default one. Binding through the service's description (the flag) is not
// available here: std::invalid_argument.
std::shared_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool UseWSDL = false, const QString& Addr = {},
                                                                      std::shared_ptr<doc::Client> HTTPRIO = nullptr);

// Registers the three interfaces, the list types and the data types (once).
void registrar();

} // namespace WSIntegracaoRavex
