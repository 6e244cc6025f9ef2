/*
 * Gives callers typed access to the risk-management service: a caller fills a request struct,
 * passes it with the token to an operation of the ISMP class and reads the reply struct out of the
 * returned optional. The structs nest by value, so a trip owns its points and a point owns its
 * loads, documents and coordinates. Struct members are optionals, which keeps an unset value apart
 * from a zero or an empty text. The soapType() functions supply the type descriptions, and
 * registrar() is run by registerScreens(). The interface object shares ownership of its client
 * with whoever passed it in.
 */
#pragma once
// The risk-management service's SOAP 1.1 document/literal client (port type ISMP): every data
// type that travels, as a member table in the service's order (a "T2" struct holding the members
// and a "T" alias without members of its own, both registered under the wire name T), the twelve
// operations, GetISMP, and the registration that the library's load makes once. The service's
// default namespace, the data-contract namespace prefix and the service's address are settings:
// KALVO_SMP_NAMESPACE (default "http://tempuri.org/"), KALVO_SMP_DATACONTRACT_PREFIX (default
// "http://schemas.datacontract.org/2004/07/") and KALVO_SMP_URL (default
// "http://127.0.0.1:47126/ApisulLog.Integracao.SMP.svc").
#include <memory>
#include <optional>
#include <vector>
#include <QString>
#include "platform/net/SoapDocument.h"

namespace ISMP {

namespace doc = plat::net::soap::doc;
using doc::DateTime;
using doc::Decimal;

// ---- Data types of the service, in the order its contract names them ----
struct BaseModeloIntegracao;
// The declarations let a struct name types defined further down, even the alias derived from
// itself, as SMPPontoDocumentoSMPModeloIntegracao2 does. This works because std::vector accepts an
// incomplete element type since C++17. An optional that holds a struct directly needs the complete
// type, so SMPModeloIntegracao must stay defined above RetornoBuscaSMP2.
struct Coordenada;
struct RastreadorModeloIntegracao;
struct MotoristaModeloIntegracao;
struct VeiculoModeloIntegracao;
struct SMPPontoCargaModeloIntegracao;
struct SMPPontoDocumentoSMPModeloIntegracao;
struct SMPPontoModeloIntegracao;
struct SMPModeloIntegracao;
struct SMPResumidaModeloIntegracao;
struct TipoCargaModeloIntegracao;
struct SMPPlanoViagemPontoInteresseModeloIntegracao;
struct SMPPlanoViagemModeloIntegracao;
struct PreSMPCarregamentoModeloIntegracao;
struct SMPPontoReprogramacaoModeloIntegracao;
struct ReprogramaSMPModeloIntegracao;
struct BuscaSMPModeloIntegracao;
struct CancelaSMPModeloIntegracao;
struct FinalizaSMPModeloIntegracao;
struct BuscaTiposCargaModeloIntegracao;
struct BuscaTipoCargaModeloIntegracao;
struct FiltroBuscaSMPPlanoViagem;
struct BuscaSMPPlanoViagemModeloIntegracao;
struct RetornoMensagem;
struct RetornoModelo;
struct RetornoMensagemModelo;
struct RetornoInsereSMP;
struct RetornoBuscaSMP;
struct RetornoBuscaListaSMP;
struct RetornoCancelaSMP;
struct RetornoInserePontoSMP;
struct RetornoFinalizaSMP;
struct RetornoBuscaTiposCarga;
struct RetornoBuscaTipoCarga;
struct RetornoBuscaSMPPlanoViagem;
struct RetornoAtualizaPreSMPCarregamento;
struct RetornoReprogramaSMP;
struct PreSMPMotoristaModeloIntegracao;
struct PreSMPPontoCargaModeloIntegracao;
struct PreSMPPontoModeloIntegracao;
struct PreSMPRastreadorModeloIntegracao;
struct PreSMPVeiculoModeloIntegracao;
struct PreSMPModeloIntegracao;
struct RetornoInserePreSMP;

// Root of most request types. It adds no data, but it is a level of the inheritance chain, so a
// type that derives from it differs in its description from one that stands alone, such as
// Coordenada.
struct BaseModeloIntegracao2 {
    // The function is static, not virtual: the type named at the call picks the description, not
    // the object behind a reference. Code that handles a derived object through its base type
    // therefore gets the base's description, without the derived members.
    static const doc::TypeInfo& soapType();
};
// The alias inherits soapType(), so asking it or its T2 gives the same description. Further types
// derive from the alias, not from the T2, which makes a chain run T2, alias, T2, alias. New
// members belong in the T2; a member put here would be in no description that the T2 returns.
struct BaseModeloIntegracao : BaseModeloIntegracao2 {};

// An unset coordinate is not the same as 0.0, which is a real latitude and longitude. Test the
// optional before reading it instead of comparing the number with zero.
struct Coordenada2 {
    std::optional<double> Latitude;
    std::optional<double> Longitude;
    static const doc::TypeInfo& soapType();
};
struct Coordenada : Coordenada2 {};

// IdTipoComunicacao is a byte, 0 to 255, and C++ streams print an unsigned char as a character.
// Widen it to int before writing it to a text or a log.
struct RastreadorModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> EmitenteCNPJ;
    std::optional<bool> EquipamentoMovel;
    std::optional<int> IdFabricante;
    std::optional<int> IdRastreador;
    std::optional<unsigned char> IdTipoComunicacao;
    std::optional<QString> Numero;
    static const doc::TypeInfo& soapType();
};
struct RastreadorModeloIntegracao : RastreadorModeloIntegracao2 {};

// Used in both directions: inside a trip that is sent and inside the travel plan that comes back.
// A change to its members touches requests and replies alike.
struct MotoristaModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<bool> Ativo;
    std::optional<DateTime> DataInclusao;
    std::optional<int> IdMotorista;
    std::optional<int> IdPais;
    std::optional<short> IdTipoDocumento;
    std::optional<short> IdTipoMotorista;
    std::optional<QString> Nome;
    std::optional<QString> NumeroDocumento;
    std::optional<QString> Sobrenome;
    static const doc::TypeInfo& soapType();
};
struct MotoristaModeloIntegracao : MotoristaModeloIntegracao2 {};

// Members stand in the plain character order of their names, capitals before small letters, as
// .NET data contracts order them: ANTT comes before Altura because N sorts before l. Insert a new
// member by that rule, not by dictionary order.
struct VeiculoModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> ANTT;
    std::optional<int> Altura;
    std::optional<short> AnoFabricacao;
    std::optional<short> AnoModelo;
    std::optional<bool> Autonomo;
    std::optional<int> Capacidade;
    std::optional<QString> Chassi;
    std::optional<bool> Emblemado;
    std::optional<QString> EmitenteCNPJ;
    std::optional<QString> Frota;
    std::optional<short> IdCor;
    std::optional<short> IdPerfil;
    std::optional<short> IdTipoClassificacao;
    std::optional<short> IdTipoCombustivel;
    std::optional<unsigned char> IdTipoFaturamento;
    std::optional<int> IdVeiculo;
    std::optional<int> Largura;
    std::optional<QString> Marca;
    std::optional<QString> Modelo;
    std::optional<QString> Observacao;
    std::optional<QString> Placa;
    std::optional<int> Profundidade;
    // Has three states: unset, set but empty, and filled. Assign or emplace the vector before the
    // first push_back, since dereferencing an unset optional is undefined behaviour. A trip has a
    // Rastreadores list of its own besides the one of each vehicle.
    std::optional<std::vector<RastreadorModeloIntegracao>> Rastreadores;
    std::optional<QString> Renavam;
    std::optional<QString> TipoVeiculo;
    std::optional<short> VelocidadeMedia;
    static const doc::TypeInfo& soapType();
};
struct VeiculoModeloIntegracao : VeiculoModeloIntegracao2 {};

struct SMPPontoCargaModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> CNPJRemetente;
    std::optional<int> IdEmitente;
    std::optional<int> IdProjeto;
    // 64 bits, like IdSMP elsewhere. Copying it to an int would lose values above 2147483647.
    std::optional<long long> IdSMPPonto;
    std::optional<int> IdTipoCarga;
    std::optional<QString> Projeto;
    std::optional<QString> TipoCarga;
    std::optional<Decimal> ValorCarga;
    static const doc::TypeInfo& soapType();
};
struct SMPPontoCargaModeloIntegracao : SMPPontoCargaModeloIntegracao2 {};

// A document can hold further documents in ListDocumentoSMP, to any depth. The children are held
// by value, so the structure is a tree without cycles, and copying a document copies everything
// below it. Code that walks it has to recurse.
struct SMPPontoDocumentoSMPModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> Documento;
    std::optional<unsigned char> IdTipoDocumentoSMP;
    std::optional<std::vector<SMPPontoDocumentoSMPModeloIntegracao>> ListDocumentoSMP;
    std::optional<Decimal> Valor;
    static const doc::TypeInfo& soapType();
};
struct SMPPontoDocumentoSMPModeloIntegracao : SMPPontoDocumentoSMPModeloIntegracao2 {};

// A point of the route, shared by the trip, the travel plan and the loading update, and the base
// of the reprogramming point. A member added here therefore appears in all of these messages.
struct SMPPontoModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> Apelido;
    std::optional<QString> ApelidoRota;
    std::optional<QString> CEP;
    std::optional<QString> CNPJ;
    std::optional<std::vector<SMPPontoCargaModeloIntegracao>> Cargas;
    std::optional<QString> Cidade;
    std::optional<int> CodigoIBGECidade;
    // A list, not a single pair: one point can carry several coordinates, and a reader must cope
    // with none.
    std::optional<std::vector<Coordenada>> Coordenadas;
    std::optional<std::vector<SMPPontoDocumentoSMPModeloIntegracao>> Documentos;
    std::optional<QString> Endereco;
    std::optional<QString> Estado;
    std::optional<int> IdPontoGeografico;
    std::optional<long long> IdSMPPonto;
    std::optional<unsigned char> IdTipoPontoSMP;
    std::optional<QString> Identificador;
    std::optional<DateTime> JanelaFinal;
    std::optional<DateTime> JanelaInicial;
    std::optional<QString> NomeRota;
    std::optional<QString> Pais;
    std::optional<DateTime> PrevisaoChegada;
    std::optional<int> Raio;
    std::optional<QString> Telefone;
    std::optional<int> TempoPermanencia;
    static const doc::TypeInfo& soapType();
};
struct SMPPontoModeloIntegracao : SMPPontoModeloIntegracao2 {};

// The full trip: argument of InsereSMP and also the SMP member of RetornoBuscaSMP. Drivers,
// points, trackers and vehicles are held by value, so passing it by reference, as InsereSMP does,
// spares a deep copy.
struct SMPModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<short> AnoSMP;
    std::optional<QString> CNPJEmbarcador;
    std::optional<QString> CNPJTransportadora;
    std::optional<DateTime> DataInicioViagem;
    std::optional<QString> DocumentoControle;
    std::optional<int> IdEmitenteEmbarcador;
    std::optional<int> IdEmitenteTransportadora;
    std::optional<int> IdRota;
    std::optional<long long> IdSMP;
    std::optional<short> IdTipoOperacao;
    std::optional<QString> Manifesto;
    std::optional<std::vector<MotoristaModeloIntegracao>> Motoristas;
    std::optional<QString> NomeRota;
    std::optional<QString> NomeSolicitante;
    std::optional<int> NumeroSMP;
    std::optional<QString> Observacao;
    std::optional<std::vector<SMPPontoModeloIntegracao>> Pontos;
    std::optional<std::vector<RastreadorModeloIntegracao>> Rastreadores;
    std::optional<QString> Status;
    std::optional<std::vector<VeiculoModeloIntegracao>> Veiculos;
    static const doc::TypeInfo& soapType();
};
struct SMPModeloIntegracao : SMPModeloIntegracao2 {};

// Flat row of the BuscaListaSMP reply, with no nested lists. It has the trip number but neither
// AnoSMP nor IdSMP, so a row alone does not fill a CancelaSMPModeloIntegracao, which also has the
// year.
struct SMPResumidaModeloIntegracao2 {
    std::optional<QString> CNPJTransportadora;
    std::optional<DateTime> DataInicioViagem;
    std::optional<QString> DocumentoControle;
    std::optional<QString> Frota;
    std::optional<int> NumeroSMP;
    std::optional<QString> Placa;
    std::optional<QString> Status;
    static const doc::TypeInfo& soapType();
};
struct SMPResumidaModeloIntegracao : SMPResumidaModeloIntegracao2 {};

// Serves both lookups: RetornoBuscaTiposCarga holds a list of it, RetornoBuscaTipoCarga at most
// one.
struct TipoCargaModeloIntegracao2 {
    std::optional<int> IdTipoCarga;
    std::optional<QString> TipoCarga;
    static const doc::TypeInfo& soapType();
};
struct TipoCargaModeloIntegracao : TipoCargaModeloIntegracao2 {};

struct SMPPlanoViagemPontoInteresseModeloIntegracao2 {
    std::optional<QString> Cidade;
    std::optional<QString> Endereco;
    std::optional<QString> Identificador;
    std::optional<QString> Tipo;
    std::optional<QString> UF;
    static const doc::TypeInfo& soapType();
};
struct SMPPlanoViagemPontoInteresseModeloIntegracao : SMPPlanoViagemPontoInteresseModeloIntegracao2 {};

// Reuses the trip's driver, point and vehicle types, while PontosInteresse has a lighter type of
// its own made of texts alone. Pontos and PontosInteresse are separate lists and cannot be merged
// without converting.
struct SMPPlanoViagemModeloIntegracao2 {
    std::optional<short> AnoSMP;
    std::optional<QString> DescricaoRota;
    std::optional<QString> DocumentoControle;
    std::optional<QString> Embarcador;
    std::optional<QString> LocalizacaoDestino;
    std::optional<QString> LocalizacaoOrigem;
    std::optional<std::vector<MotoristaModeloIntegracao>> Motoristas;
    std::optional<int> NumeroSMP;
    std::optional<QString> ObservacaoSMP;
    std::optional<QString> OrientacoesGerais;
    std::optional<std::vector<SMPPontoModeloIntegracao>> Pontos;
    std::optional<std::vector<SMPPlanoViagemPontoInteresseModeloIntegracao>> PontosInteresse;
    std::optional<DateTime> PrevisaoChegada;
    std::optional<DateTime> PrevisaoInicio;
    std::optional<QString> TipoOperacao;
    std::optional<QString> Transportador;
    std::optional<std::vector<VeiculoModeloIntegracao>> Veiculos;
    static const doc::TypeInfo& soapType();
};
struct SMPPlanoViagemModeloIntegracao : SMPPlanoViagemModeloIntegracao2 {};

// Takes the full SMPPontoModeloIntegracao and VeiculoModeloIntegracao, not the PreSMP variants
// that PreSMPModeloIntegracao uses, so lists built for InserePreSMP do not fit here.
struct PreSMPCarregamentoModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<short> AnoSMP;
    std::optional<QString> CNPJEmbarcador;
    std::optional<QString> CNPJTransportadora;
    std::optional<DateTime> DataInicioCarregamento;
    std::optional<QString> DocumentoControle;
    std::optional<short> IdTipoOperacao;
    std::optional<int> NumeroSMP;
    std::optional<std::vector<SMPPontoModeloIntegracao>> Pontos;
    std::optional<std::vector<VeiculoModeloIntegracao>> Veiculos;
    static const doc::TypeInfo& soapType();
};
struct PreSMPCarregamentoModeloIntegracao : PreSMPCarregamentoModeloIntegracao2 {};

// Extends the trip's point with one member. Keep such objects in a vector of this type: stored in
// a vector of SMPPontoModeloIntegracao they would be sliced and lose StatusPonto.
struct SMPPontoReprogramacaoModeloIntegracao2 : SMPPontoModeloIntegracao {
    std::optional<int> StatusPonto;
    static const doc::TypeInfo& soapType();
};
struct SMPPontoReprogramacaoModeloIntegracao : SMPPontoReprogramacaoModeloIntegracao2 {};

// Names the trip by year and number. Its Pontos are reprogramming points, so a list taken from an
// SMPModeloIntegracao has to be converted element by element.
struct ReprogramaSMPModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<short> AnoSMP;
    std::optional<QString> NomeRota;
    std::optional<int> NumeroSMP;
    std::optional<std::vector<SMPPontoReprogramacaoModeloIntegracao>> Pontos;
    static const doc::TypeInfo& soapType();
};
struct ReprogramaSMPModeloIntegracao : ReprogramaSMPModeloIntegracao2 {};

// Offers two ways to name a trip: IdSMP alone, or AnoSMP with NumeroSMP. As all three are
// optional, the compiler does not check that one of the ways is filled in.
struct BuscaSMPModeloIntegracao2 {
    std::optional<short> AnoSMP;
    std::optional<long long> IdSMP;
    std::optional<int> NumeroSMP;
    static const doc::TypeInfo& soapType();
};
struct BuscaSMPModeloIntegracao : BuscaSMPModeloIntegracao2 {};

// Has no IdSMP, unlike the search: a caller that holds just the id needs the year and number as
// well, which RetornoInsereSMP returns next to the id.
struct CancelaSMPModeloIntegracao2 {
    std::optional<short> AnoSMP;
    std::optional<int> NumeroSMP;
    static const doc::TypeInfo& soapType();
};
struct CancelaSMPModeloIntegracao : CancelaSMPModeloIntegracao2 {};

// Same members as CancelaSMPModeloIntegracao but an unrelated type, so the compiler refuses a
// finish request handed to CancelaSMP and the reverse.
struct FinalizaSMPModeloIntegracao2 {
    std::optional<short> AnoSMP;
    std::optional<int> NumeroSMP;
    static const doc::TypeInfo& soapType();
};
struct FinalizaSMPModeloIntegracao : FinalizaSMPModeloIntegracao2 {};

// Differs from BuscaTipoCargaModeloIntegracao by one letter in the name and has the same member.
// This one belongs to the operation whose reply is a list.
struct BuscaTiposCargaModeloIntegracao2 {
    std::optional<QString> TipoCarga;
    static const doc::TypeInfo& soapType();
};
struct BuscaTiposCargaModeloIntegracao : BuscaTiposCargaModeloIntegracao2 {};

struct BuscaTipoCargaModeloIntegracao2 {
    std::optional<QString> TipoCarga;
    static const doc::TypeInfo& soapType();
};
struct BuscaTipoCargaModeloIntegracao : BuscaTipoCargaModeloIntegracao2 {};

struct FiltroBuscaSMPPlanoViagem2 {
    std::optional<short> AnoSMP;
    std::optional<int> NumeroSMP;
    static const doc::TypeInfo& soapType();
};
struct FiltroBuscaSMPPlanoViagem : FiltroBuscaSMPPlanoViagem2 {};

// Wraps a list of filters, so one call can ask for the plans of several trips. A single trip still
// needs a vector with one element.
struct BuscaSMPPlanoViagemModeloIntegracao2 {
    std::optional<std::vector<FiltroBuscaSMPPlanoViagem>> BuscaSMPPlanoViagem;
    static const doc::TypeInfo& soapType();
};
struct BuscaSMPPlanoViagemModeloIntegracao : BuscaSMPPlanoViagemModeloIntegracao2 {};

struct RetornoMensagem2 {
    std::optional<int> Codigo;
    std::optional<QString> Mensagem;
    static const doc::TypeInfo& soapType();
};
struct RetornoMensagem : RetornoMensagem2 {};

// Base of the replies of all twelve operations, directly or through RetornoMensagemModelo. A
// helper that takes a const RetornoModelo& can thus read the outcome and the errors of any reply.
struct RetornoModelo2 {
    std::optional<std::vector<RetornoMensagem>> MensagensErro;
    // An optional bool is easy to misread: if (r.TransacaoOk) asks whether a value is present, so
    // a present false passes the test. Use value_or(false) to get the value, with absent counted
    // as not ok.
    std::optional<bool> TransacaoOk;
    static const doc::TypeInfo& soapType();
};
struct RetornoModelo : RetornoModelo2 {};

// Adds warnings and success messages to the errors of its base. The replies that insert, update or
// reprogram derive from it; those that search, cancel or finish derive from RetornoModelo
// directly.
struct RetornoMensagemModelo2 : RetornoModelo {
    std::optional<std::vector<RetornoMensagem>> MensagensAviso;
    std::optional<std::vector<RetornoMensagem>> MensagensSucesso;
    static const doc::TypeInfo& soapType();
};
struct RetornoMensagemModelo : RetornoMensagemModelo2 {};

struct RetornoInsereSMP2 : RetornoMensagemModelo {
    std::optional<short> AnoSMP;
    std::optional<long long> IdSMP;
    std::optional<int> NumeroSMP;
    static const doc::TypeInfo& soapType();
};
struct RetornoInsereSMP : RetornoInsereSMP2 {};

// SMP can be unset in a reply that did arrive, so there are two optionals to test: the one
// returned by BuscaSMP and this one.
struct RetornoBuscaSMP2 : RetornoModelo {
    std::optional<SMPModeloIntegracao> SMP;
    static const doc::TypeInfo& soapType();
};
struct RetornoBuscaSMP : RetornoBuscaSMP2 {};

struct RetornoBuscaListaSMP2 : RetornoModelo {
    std::optional<std::vector<SMPResumidaModeloIntegracao>> ListaResumidaSMPs;
    static const doc::TypeInfo& soapType();
};
struct RetornoBuscaListaSMP : RetornoBuscaListaSMP2 {};

struct RetornoCancelaSMP2 : RetornoModelo {
    std::optional<bool> SMPCancelada;
    static const doc::TypeInfo& soapType();
};
struct RetornoCancelaSMP : RetornoCancelaSMP2 {};

// Has no members of its own, yet must stay a separate type, because its soapType() describes a
// reply with its own name.
struct RetornoInserePontoSMP2 : RetornoMensagemModelo {
    static const doc::TypeInfo& soapType();
};
struct RetornoInserePontoSMP : RetornoInserePontoSMP2 {};

struct RetornoFinalizaSMP2 : RetornoModelo {
    std::optional<bool> SMPFinalizada;
    static const doc::TypeInfo& soapType();
};
struct RetornoFinalizaSMP : RetornoFinalizaSMP2 {};

struct RetornoBuscaTiposCarga2 : RetornoModelo {
    std::optional<std::vector<TipoCargaModeloIntegracao>> TiposCarga;
    static const doc::TypeInfo& soapType();
};
struct RetornoBuscaTiposCarga : RetornoBuscaTiposCarga2 {};

struct RetornoBuscaTipoCarga2 : RetornoModelo {
    std::optional<TipoCargaModeloIntegracao> TipoCarga;
    static const doc::TypeInfo& soapType();
};
struct RetornoBuscaTipoCarga : RetornoBuscaTipoCarga2 {};

struct RetornoBuscaSMPPlanoViagem2 : RetornoModelo {
    std::optional<std::vector<SMPPlanoViagemModeloIntegracao>> ListaSMPPlanoViagem;
    static const doc::TypeInfo& soapType();
};
struct RetornoBuscaSMPPlanoViagem : RetornoBuscaSMPPlanoViagem2 {};

struct RetornoAtualizaPreSMPCarregamento2 : RetornoMensagemModelo {
    std::optional<short> AnoSMP;
    std::optional<int> NumeroSMP;
    static const doc::TypeInfo& soapType();
};
struct RetornoAtualizaPreSMPCarregamento : RetornoAtualizaPreSMPCarregamento2 {};

struct RetornoReprogramaSMP2 : RetornoMensagemModelo {
    std::optional<short> AnoSMP;
    std::optional<long long> IdSMP;
    std::optional<int> NumeroSMP;
    static const doc::TypeInfo& soapType();
};
struct RetornoReprogramaSMP : RetornoReprogramaSMP2 {};

// Cut-down MotoristaModeloIntegracao, without Ativo, DataInclusao, IdMotorista and IdPais. The two
// types are not convertible, so members are copied one by one.
struct PreSMPMotoristaModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<short> IdTipoDocumento;
    std::optional<short> IdTipoMotorista;
    std::optional<QString> Nome;
    std::optional<QString> NumeroDocumento;
    std::optional<QString> Sobrenome;
    static const doc::TypeInfo& soapType();
};
struct PreSMPMotoristaModeloIntegracao : PreSMPMotoristaModeloIntegracao2 {};

struct PreSMPPontoCargaModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> CNPJRemetente;
    std::optional<QString> Projeto;
    std::optional<QString> TipoCarga;
    std::optional<Decimal> ValorCarga;
    static const doc::TypeInfo& soapType();
};
struct PreSMPPontoCargaModeloIntegracao : PreSMPPontoCargaModeloIntegracao2 {};

// Compared with SMPPontoModeloIntegracao it has no Documentos, IdPontoGeografico or IdSMPPonto,
// and its Cargas are of the PreSMP type.
struct PreSMPPontoModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> Apelido;
    std::optional<QString> ApelidoRota;
    std::optional<QString> CEP;
    std::optional<QString> CNPJ;
    std::optional<std::vector<PreSMPPontoCargaModeloIntegracao>> Cargas;
    std::optional<QString> Cidade;
    std::optional<int> CodigoIBGECidade;
    std::optional<std::vector<Coordenada>> Coordenadas;
    std::optional<QString> Endereco;
    std::optional<QString> Estado;
    std::optional<unsigned char> IdTipoPontoSMP;
    std::optional<QString> Identificador;
    std::optional<DateTime> JanelaFinal;
    std::optional<DateTime> JanelaInicial;
    std::optional<QString> NomeRota;
    std::optional<QString> Pais;
    std::optional<DateTime> PrevisaoChegada;
    std::optional<int> Raio;
    std::optional<QString> Telefone;
    std::optional<int> TempoPermanencia;
    static const doc::TypeInfo& soapType();
};
struct PreSMPPontoModeloIntegracao : PreSMPPontoModeloIntegracao2 {};

struct PreSMPRastreadorModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> EmitenteCNPJ;
    std::optional<bool> EquipamentoMovel;
    std::optional<int> IdFabricante;
    std::optional<unsigned char> IdTipoComunicacao;
    std::optional<QString> Numero;
    static const doc::TypeInfo& soapType();
};
struct PreSMPRastreadorModeloIntegracao : PreSMPRastreadorModeloIntegracao2 {};

// Has no IdVeiculo, Rastreadores or VelocidadeMedia, so trackers of a pre-trip go into the list of
// PreSMPModeloIntegracao and not under a vehicle.
struct PreSMPVeiculoModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> ANTT;
    std::optional<int> Altura;
    std::optional<short> AnoFabricacao;
    std::optional<short> AnoModelo;
    std::optional<bool> Autonomo;
    std::optional<int> Capacidade;
    std::optional<QString> Chassi;
    std::optional<bool> Emblemado;
    std::optional<QString> EmitenteCNPJ;
    std::optional<QString> Frota;
    std::optional<short> IdCor;
    std::optional<short> IdPerfil;
    std::optional<short> IdTipoClassificacao;
    std::optional<short> IdTipoCombustivel;
    std::optional<unsigned char> IdTipoFaturamento;
    std::optional<int> Largura;
    std::optional<QString> Marca;
    std::optional<QString> Modelo;
    std::optional<QString> Observacao;
    std::optional<QString> Placa;
    std::optional<int> Profundidade;
    std::optional<QString> Renavam;
    std::optional<QString> TipoVeiculo;
    static const doc::TypeInfo& soapType();
};
struct PreSMPVeiculoModeloIntegracao : PreSMPVeiculoModeloIntegracao2 {};

// Carries no trip year, number or id; the year and number come back in RetornoInserePreSMP.
struct PreSMPModeloIntegracao2 : BaseModeloIntegracao {
    std::optional<QString> CNPJEmbarcador;
    std::optional<QString> CNPJTransportadora;
    std::optional<DateTime> DataInicioViagem;
    std::optional<QString> DocumentoControle;
    std::optional<short> IdTipoOperacao;
    std::optional<std::vector<PreSMPMotoristaModeloIntegracao>> Motoristas;
    std::optional<QString> NomeRota;
    std::optional<QString> Observacao;
    std::optional<std::vector<PreSMPPontoModeloIntegracao>> Pontos;
    std::optional<std::vector<PreSMPRastreadorModeloIntegracao>> Rastreadores;
    std::optional<std::vector<PreSMPVeiculoModeloIntegracao>> Veiculos;
    static const doc::TypeInfo& soapType();
};
struct PreSMPModeloIntegracao : PreSMPModeloIntegracao2 {};

struct RetornoInserePreSMP2 : RetornoMensagemModelo {
    std::optional<short> AnoSMP;
    std::optional<int> NumeroSMP;
    static const doc::TypeInfo& soapType();
};
struct RetornoInserePreSMP : RetornoInserePreSMP2 {};


// The service interface on a SOAP client. Each operation takes the integration token first and
// returns its reply object (none when the reply carries no result element); transport failures
// raise plat::net::HttpError, a Fault raises plat::net::soap::Fault, an unreadable reply
// plat::net::soap::ReplyError.
class ISMP {
public:
    // The client must not be null, as client() dereferences it without a test. Within this
    // namespace the bare name ISMP means the class; outside, the class is ISMP::ISMP and ISMP
    // alone is the namespace.
    explicit ISMP(std::shared_ptr<doc::Client> client) : client_(std::move(client)) {}
    // The reference stays valid as long as this object or another owner keeps the client. Changes
    // made through it are seen by the others that share the client.
    doc::Client& client() { return *client_; }

    // Test the returned optional before dereferencing it. A present reply means that an answer was
    // read, not that the trip was accepted: look at TransacaoOk and MensagensErro for that.
    std::optional<RetornoInsereSMP> InsereSMP(int token, const SMPModeloIntegracao& smp);
    std::optional<RetornoBuscaSMP> BuscaSMP(int token, const BuscaSMPModeloIntegracao& buscaSMPModeloIntegracao);
    std::optional<RetornoBuscaListaSMP> BuscaListaSMP(int token);
    std::optional<RetornoCancelaSMP> CancelaSMP(int token, const CancelaSMPModeloIntegracao& cancelaSMPModeloIntegracao);
    // Names the trip by its 64-bit id, where cancelling, finishing and reprogramming use year and
    // number. The id comes last, after the points.
    std::optional<RetornoInserePontoSMP> InserePontoSMP(int token, const std::vector<SMPPontoModeloIntegracao>& listPontoSMP,
                                                        long long idSMP);
    std::optional<RetornoFinalizaSMP> FinalizaSMP(int token, const FinalizaSMPModeloIntegracao& finalizaSMPModeloIntegracao);
    std::optional<RetornoBuscaTiposCarga> BuscaTiposCarga(int token, const BuscaTiposCargaModeloIntegracao& buscaTiposCargaModeloIntegracao);
    std::optional<RetornoBuscaTipoCarga> BuscaTipoCarga(int token, const BuscaTipoCargaModeloIntegracao& buscaTipoCargaModeloIntegracao);
    std::optional<RetornoBuscaSMPPlanoViagem> BuscaSMPPlanoViagem(int token, const BuscaSMPPlanoViagemModeloIntegracao& buscaSMPPlanoViagem);
    std::optional<RetornoAtualizaPreSMPCarregamento> AtualizaPreSMPCarregamento(int token,
                                                                                const PreSMPCarregamentoModeloIntegracao& preSMPModeloIntegracao);
    std::optional<RetornoReprogramaSMP> ReprogramaSMP(int token, const ReprogramaSMPModeloIntegracao& reprogramacaoModeloIntegracao);
    std::optional<RetornoInserePreSMP> InserePreSMP(int token, const PreSMPModeloIntegracao& preSMP);

private:
    // Shared, not exclusive, so that a client passed to GetISMP can go on being used by its
    // caller.
    std::shared_ptr<doc::Client> client_;
};

inline constexpr const char* kInterface = "ISMP";

// The configured address of the service.
QString enderecoServico();

// The interface on the given client (none: a new one, which lives as long as the interface). An
// empty address is the configured one. Binding through the service's description (the flag) is
// not available here: std::invalid_argument.
std::shared_ptr<ISMP> GetISMP(bool UseWSDL = false, const QString& Addr = {}, std::shared_ptr<doc::Client> HTTPRIO = nullptr);

// Registers the interface, its operations, namespaces, list types and data types (once).
void registrar();

} // namespace ISMP
