/*
 * Describes the data types of a SOAP trip-monitoring service and calls its operations. The
 * soapType() functions give tables that tie XML element names to C++ members, and registrar()
 * enters those tables, the namespaces and the twelve operations in the registries of the doc and
 * soap layers. GetISMP() wraps a doc::Client in a proxy whose methods turn their arguments into
 * named values and hand them to client_->call. These parts meet through strings, so operation
 * names, parameter names and namespace keys have to agree in all of them. GetISMP() does not run
 * registrar(), which therefore has to run before the first call.
 */
#include "trip_monitoring/ISMP.h"

#include <mutex>
#include <stdexcept>

namespace ISMP {

namespace soap = plat::net::soap;

// ---- Data types: each one's members in the order the service writes them ----
const doc::TypeInfo& BaseModeloIntegracao2::soapType()
{
    // Built on the first call; C++ guarantees a single initialisation even when threads race, so
    // callers share one object and the returned reference outlives the call. The other soapType()
    // functions follow the same pattern. The arguments are the XML type name (without the C++
    // suffix 2), the key of a namespace declared in registrar(), and the member rows, of which
    // this base has none.
    static const doc::TypeInfo t = doc::type<BaseModeloIntegracao2>("BaseModeloIntegracao", "Modelo", {});
    return t;
}

// Names no parent type, so these two rows are the whole content of a coordinate, and neither
// carries doc::kNil.
const doc::TypeInfo& Coordenada2::soapType()
{
    // Each row pairs an element name with a pointer to a C++ member. A wrong pointer fails to
    // compile, but a wrong string compiles and only changes the XML, so renaming a C++ member must
    // leave its string alone.
    static const doc::TypeInfo t = doc::type<Coordenada2>("Coordenada", "Modelo", {
        doc::member("Latitude", &Coordenada2::Latitude),
        doc::member("Longitude", &Coordenada2::Longitude)});
    return t;
}

// The second template argument names the parent type, whose members are not repeated here. The
// parent is the plain class, not the one with the suffix 2, and the other derived types in these
// tables do the same.
const doc::TypeInfo& RastreadorModeloIntegracao2::soapType()
{
    // Rows stand in alphabetical order, the order the .NET data-contract serializer uses within
    // one type: EmitenteCNPJ comes before EquipamentoMovel because m sorts before q. That
    // serializer can pass over an element that arrives out of place without reporting it, so a new
    // row belongs at its sorted position and not at the end.
    static const doc::TypeInfo t = doc::type<RastreadorModeloIntegracao2, BaseModeloIntegracao>("RastreadorModeloIntegracao", "Modelo", {
        doc::member("EmitenteCNPJ", &RastreadorModeloIntegracao2::EmitenteCNPJ, doc::kNil),
        doc::member("EquipamentoMovel", &RastreadorModeloIntegracao2::EquipamentoMovel),
        doc::member("IdFabricante", &RastreadorModeloIntegracao2::IdFabricante),
        doc::member("IdRastreador", &RastreadorModeloIntegracao2::IdRastreador),
        doc::member("IdTipoComunicacao", &RastreadorModeloIntegracao2::IdTipoComunicacao),
        doc::member("Numero", &RastreadorModeloIntegracao2::Numero, doc::kNil)});
    return t;
}

// doc::kNil is set row by row and does not follow from the name: IdPais carries it, while
// IdMotorista, IdTipoDocumento and IdTipoMotorista do not.
const doc::TypeInfo& MotoristaModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<MotoristaModeloIntegracao2, BaseModeloIntegracao>("MotoristaModeloIntegracao", "Modelo", {
        doc::member("Ativo", &MotoristaModeloIntegracao2::Ativo),
        doc::member("DataInclusao", &MotoristaModeloIntegracao2::DataInclusao, doc::kNil),
        doc::member("IdMotorista", &MotoristaModeloIntegracao2::IdMotorista),
        doc::member("IdPais", &MotoristaModeloIntegracao2::IdPais, doc::kNil),
        doc::member("IdTipoDocumento", &MotoristaModeloIntegracao2::IdTipoDocumento),
        doc::member("IdTipoMotorista", &MotoristaModeloIntegracao2::IdTipoMotorista),
        doc::member("Nome", &MotoristaModeloIntegracao2::Nome, doc::kNil),
        doc::member("NumeroDocumento", &MotoristaModeloIntegracao2::NumeroDocumento, doc::kNil),
        doc::member("Sobrenome", &MotoristaModeloIntegracao2::Sobrenome, doc::kNil)});
    return t;
}

// Rastreadores is a member here and also of SMPModeloIntegracao2, so a trip document has two
// levels at which trackers can stand, under a vehicle or directly under the trip.
const doc::TypeInfo& VeiculoModeloIntegracao2::soapType()
{
    // The sort is case-sensitive, with capitals before small letters: after the shared A, the N of
    // ANTT has code 78 and the l of Altura 108, so ANTT goes first. A sort that ignores case would
    // swap the two and break the order.
    static const doc::TypeInfo t = doc::type<VeiculoModeloIntegracao2, BaseModeloIntegracao>("VeiculoModeloIntegracao", "Modelo", {
        doc::member("ANTT", &VeiculoModeloIntegracao2::ANTT, doc::kNil),
        doc::member("Altura", &VeiculoModeloIntegracao2::Altura, doc::kNil),
        doc::member("AnoFabricacao", &VeiculoModeloIntegracao2::AnoFabricacao, doc::kNil),
        doc::member("AnoModelo", &VeiculoModeloIntegracao2::AnoModelo, doc::kNil),
        doc::member("Autonomo", &VeiculoModeloIntegracao2::Autonomo),
        doc::member("Capacidade", &VeiculoModeloIntegracao2::Capacidade, doc::kNil),
        doc::member("Chassi", &VeiculoModeloIntegracao2::Chassi, doc::kNil),
        doc::member("Emblemado", &VeiculoModeloIntegracao2::Emblemado),
        doc::member("EmitenteCNPJ", &VeiculoModeloIntegracao2::EmitenteCNPJ, doc::kNil),
        doc::member("Frota", &VeiculoModeloIntegracao2::Frota, doc::kNil),
        doc::member("IdCor", &VeiculoModeloIntegracao2::IdCor, doc::kNil),
        doc::member("IdPerfil", &VeiculoModeloIntegracao2::IdPerfil, doc::kNil),
        doc::member("IdTipoClassificacao", &VeiculoModeloIntegracao2::IdTipoClassificacao),
        doc::member("IdTipoCombustivel", &VeiculoModeloIntegracao2::IdTipoCombustivel, doc::kNil),
        doc::member("IdTipoFaturamento", &VeiculoModeloIntegracao2::IdTipoFaturamento, doc::kNil),
        doc::member("IdVeiculo", &VeiculoModeloIntegracao2::IdVeiculo),
        doc::member("Largura", &VeiculoModeloIntegracao2::Largura, doc::kNil),
        doc::member("Marca", &VeiculoModeloIntegracao2::Marca, doc::kNil),
        doc::member("Modelo", &VeiculoModeloIntegracao2::Modelo, doc::kNil),
        doc::member("Observacao", &VeiculoModeloIntegracao2::Observacao, doc::kNil),
        doc::member("Placa", &VeiculoModeloIntegracao2::Placa, doc::kNil),
        doc::member("Profundidade", &VeiculoModeloIntegracao2::Profundidade, doc::kNil),
        doc::member("Rastreadores", &VeiculoModeloIntegracao2::Rastreadores, doc::kNil),
        doc::member("Renavam", &VeiculoModeloIntegracao2::Renavam, doc::kNil),
        doc::member("TipoVeiculo", &VeiculoModeloIntegracao2::TipoVeiculo, doc::kNil),
        doc::member("VelocidadeMedia", &VeiculoModeloIntegracao2::VelocidadeMedia, doc::kNil)});
    return t;
}

// Holds both IdProjeto and Projeto, and both IdTipoCarga and TipoCarga.
// PreSMPPontoCargaModeloIntegracao2 keeps just the members without the Id prefix, so the two cargo
// types are not interchangeable.
const doc::TypeInfo& SMPPontoCargaModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<SMPPontoCargaModeloIntegracao2, BaseModeloIntegracao>("SMPPontoCargaModeloIntegracao", "Modelo", {
        doc::member("CNPJRemetente", &SMPPontoCargaModeloIntegracao2::CNPJRemetente, doc::kNil),
        doc::member("IdEmitente", &SMPPontoCargaModeloIntegracao2::IdEmitente),
        doc::member("IdProjeto", &SMPPontoCargaModeloIntegracao2::IdProjeto),
        doc::member("IdSMPPonto", &SMPPontoCargaModeloIntegracao2::IdSMPPonto),
        doc::member("IdTipoCarga", &SMPPontoCargaModeloIntegracao2::IdTipoCarga),
        doc::member("Projeto", &SMPPontoCargaModeloIntegracao2::Projeto, doc::kNil),
        doc::member("TipoCarga", &SMPPontoCargaModeloIntegracao2::TipoCarga, doc::kNil),
        doc::member("ValorCarga", &SMPPontoCargaModeloIntegracao2::ValorCarga)});
    return t;
}

// Documento and ListDocumentoSMP both carry doc::kNil, while IdTipoDocumentoSMP and Valor do not.
const doc::TypeInfo& SMPPontoDocumentoSMPModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<SMPPontoDocumentoSMPModeloIntegracao2, BaseModeloIntegracao>("SMPPontoDocumentoSMPModeloIntegracao", "Modelo", {
        doc::member("Documento", &SMPPontoDocumentoSMPModeloIntegracao2::Documento, doc::kNil),
        doc::member("IdTipoDocumentoSMP", &SMPPontoDocumentoSMPModeloIntegracao2::IdTipoDocumentoSMP),
        doc::member("ListDocumentoSMP", &SMPPontoDocumentoSMPModeloIntegracao2::ListDocumentoSMP, doc::kNil),
        doc::member("Valor", &SMPPontoDocumentoSMPModeloIntegracao2::Valor)});
    return t;
}

// The shape of a point counts in more than one place: InserePontoSMP sends a list of the plain
// class, and SMPPontoReprogramacaoModeloIntegracao2 uses that class as its parent. A change to a
// point therefore has to be weighed for both uses.
const doc::TypeInfo& SMPPontoModeloIntegracao2::soapType()
{
    // Two places where the case-sensitive order is easy to get wrong: CEP and CNPJ stand before
    // Cargas, and IdTipoPontoSMP stands before Identificador, because at the third letter T (84)
    // is lower than e (101).
    static const doc::TypeInfo t = doc::type<SMPPontoModeloIntegracao2, BaseModeloIntegracao>("SMPPontoModeloIntegracao", "Modelo", {
        doc::member("Apelido", &SMPPontoModeloIntegracao2::Apelido, doc::kNil),
        doc::member("ApelidoRota", &SMPPontoModeloIntegracao2::ApelidoRota, doc::kNil),
        doc::member("CEP", &SMPPontoModeloIntegracao2::CEP, doc::kNil),
        doc::member("CNPJ", &SMPPontoModeloIntegracao2::CNPJ, doc::kNil),
        doc::member("Cargas", &SMPPontoModeloIntegracao2::Cargas, doc::kNil),
        doc::member("Cidade", &SMPPontoModeloIntegracao2::Cidade, doc::kNil),
        doc::member("CodigoIBGECidade", &SMPPontoModeloIntegracao2::CodigoIBGECidade, doc::kNil),
        doc::member("Coordenadas", &SMPPontoModeloIntegracao2::Coordenadas, doc::kNil),
        doc::member("Documentos", &SMPPontoModeloIntegracao2::Documentos, doc::kNil),
        doc::member("Endereco", &SMPPontoModeloIntegracao2::Endereco, doc::kNil),
        doc::member("Estado", &SMPPontoModeloIntegracao2::Estado, doc::kNil),
        doc::member("IdPontoGeografico", &SMPPontoModeloIntegracao2::IdPontoGeografico, doc::kNil),
        doc::member("IdSMPPonto", &SMPPontoModeloIntegracao2::IdSMPPonto),
        doc::member("IdTipoPontoSMP", &SMPPontoModeloIntegracao2::IdTipoPontoSMP),
        doc::member("Identificador", &SMPPontoModeloIntegracao2::Identificador, doc::kNil),
        doc::member("JanelaFinal", &SMPPontoModeloIntegracao2::JanelaFinal, doc::kNil),
        doc::member("JanelaInicial", &SMPPontoModeloIntegracao2::JanelaInicial, doc::kNil),
        doc::member("NomeRota", &SMPPontoModeloIntegracao2::NomeRota, doc::kNil),
        doc::member("Pais", &SMPPontoModeloIntegracao2::Pais, doc::kNil),
        doc::member("PrevisaoChegada", &SMPPontoModeloIntegracao2::PrevisaoChegada, doc::kNil),
        doc::member("Raio", &SMPPontoModeloIntegracao2::Raio, doc::kNil),
        doc::member("Telefone", &SMPPontoModeloIntegracao2::Telefone, doc::kNil),
        doc::member("TempoPermanencia", &SMPPontoModeloIntegracao2::TempoPermanencia, doc::kNil)});
    return t;
}

// The document that InsereSMP sends as its smp parameter. Its Motoristas, Pontos, Rastreadores and
// Veiculos members carry nested data, for which registrar() declares ArrayOf list types under the
// same Modelo key.
const doc::TypeInfo& SMPModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<SMPModeloIntegracao2, BaseModeloIntegracao>("SMPModeloIntegracao", "Modelo", {
        doc::member("AnoSMP", &SMPModeloIntegracao2::AnoSMP),
        doc::member("CNPJEmbarcador", &SMPModeloIntegracao2::CNPJEmbarcador, doc::kNil),
        doc::member("CNPJTransportadora", &SMPModeloIntegracao2::CNPJTransportadora, doc::kNil),
        doc::member("DataInicioViagem", &SMPModeloIntegracao2::DataInicioViagem),
        doc::member("DocumentoControle", &SMPModeloIntegracao2::DocumentoControle, doc::kNil),
        doc::member("IdEmitenteEmbarcador", &SMPModeloIntegracao2::IdEmitenteEmbarcador),
        doc::member("IdEmitenteTransportadora", &SMPModeloIntegracao2::IdEmitenteTransportadora),
        doc::member("IdRota", &SMPModeloIntegracao2::IdRota, doc::kNil),
        doc::member("IdSMP", &SMPModeloIntegracao2::IdSMP),
        doc::member("IdTipoOperacao", &SMPModeloIntegracao2::IdTipoOperacao),
        doc::member("Manifesto", &SMPModeloIntegracao2::Manifesto, doc::kNil),
        doc::member("Motoristas", &SMPModeloIntegracao2::Motoristas, doc::kNil),
        doc::member("NomeRota", &SMPModeloIntegracao2::NomeRota, doc::kNil),
        doc::member("NomeSolicitante", &SMPModeloIntegracao2::NomeSolicitante, doc::kNil),
        doc::member("NumeroSMP", &SMPModeloIntegracao2::NumeroSMP),
        doc::member("Observacao", &SMPModeloIntegracao2::Observacao, doc::kNil),
        doc::member("Pontos", &SMPModeloIntegracao2::Pontos, doc::kNil),
        doc::member("Rastreadores", &SMPModeloIntegracao2::Rastreadores, doc::kNil),
        doc::member("Status", &SMPModeloIntegracao2::Status, doc::kNil),
        doc::member("Veiculos", &SMPModeloIntegracao2::Veiculos, doc::kNil)});
    return t;
}

// Has no parent type and carries NumeroSMP but neither AnoSMP nor IdSMP. The requests for
// searching, cancelling and finishing a trip have an AnoSMP member, so a summary entry alone does
// not fill them.
const doc::TypeInfo& SMPResumidaModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<SMPResumidaModeloIntegracao2>("SMPResumidaModeloIntegracao", "Modelo", {
        doc::member("CNPJTransportadora", &SMPResumidaModeloIntegracao2::CNPJTransportadora, doc::kNil),
        doc::member("DataInicioViagem", &SMPResumidaModeloIntegracao2::DataInicioViagem),
        doc::member("DocumentoControle", &SMPResumidaModeloIntegracao2::DocumentoControle, doc::kNil),
        doc::member("Frota", &SMPResumidaModeloIntegracao2::Frota, doc::kNil),
        doc::member("NumeroSMP", &SMPResumidaModeloIntegracao2::NumeroSMP),
        doc::member("Placa", &SMPResumidaModeloIntegracao2::Placa, doc::kNil),
        doc::member("Status", &SMPResumidaModeloIntegracao2::Status, doc::kNil)});
    return t;
}

// TipoCarga is also a member name in the two cargo-type requests and in RetornoBuscaTipoCarga2.
// The repeated name is no clash, because each row belongs to the table of its own type.
const doc::TypeInfo& TipoCargaModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<TipoCargaModeloIntegracao2>("TipoCargaModeloIntegracao", "Modelo", {
        doc::member("IdTipoCarga", &TipoCargaModeloIntegracao2::IdTipoCarga),
        doc::member("TipoCarga", &TipoCargaModeloIntegracao2::TipoCarga, doc::kNil)});
    return t;
}

// All five members carry doc::kNil, so nothing in this table marks one of them as compulsory.
const doc::TypeInfo& SMPPlanoViagemPontoInteresseModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<SMPPlanoViagemPontoInteresseModeloIntegracao2>("SMPPlanoViagemPontoInteresseModeloIntegracao", "Modelo", {
        doc::member("Cidade", &SMPPlanoViagemPontoInteresseModeloIntegracao2::Cidade, doc::kNil),
        doc::member("Endereco", &SMPPlanoViagemPontoInteresseModeloIntegracao2::Endereco, doc::kNil),
        doc::member("Identificador", &SMPPlanoViagemPontoInteresseModeloIntegracao2::Identificador, doc::kNil),
        doc::member("Tipo", &SMPPlanoViagemPontoInteresseModeloIntegracao2::Tipo, doc::kNil),
        doc::member("UF", &SMPPlanoViagemPontoInteresseModeloIntegracao2::UF, doc::kNil)});
    return t;
}

// PrevisaoChegada has no doc::kNil here, although the member of the same name in
// SMPPontoModeloIntegracao2 has it. Rows copied from one type to another need their flag checked
// again.
const doc::TypeInfo& SMPPlanoViagemModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<SMPPlanoViagemModeloIntegracao2>("SMPPlanoViagemModeloIntegracao", "Modelo", {
        doc::member("AnoSMP", &SMPPlanoViagemModeloIntegracao2::AnoSMP),
        doc::member("DescricaoRota", &SMPPlanoViagemModeloIntegracao2::DescricaoRota, doc::kNil),
        doc::member("DocumentoControle", &SMPPlanoViagemModeloIntegracao2::DocumentoControle, doc::kNil),
        doc::member("Embarcador", &SMPPlanoViagemModeloIntegracao2::Embarcador, doc::kNil),
        doc::member("LocalizacaoDestino", &SMPPlanoViagemModeloIntegracao2::LocalizacaoDestino, doc::kNil),
        doc::member("LocalizacaoOrigem", &SMPPlanoViagemModeloIntegracao2::LocalizacaoOrigem, doc::kNil),
        doc::member("Motoristas", &SMPPlanoViagemModeloIntegracao2::Motoristas, doc::kNil),
        doc::member("NumeroSMP", &SMPPlanoViagemModeloIntegracao2::NumeroSMP),
        doc::member("ObservacaoSMP", &SMPPlanoViagemModeloIntegracao2::ObservacaoSMP, doc::kNil),
        doc::member("OrientacoesGerais", &SMPPlanoViagemModeloIntegracao2::OrientacoesGerais, doc::kNil),
        doc::member("Pontos", &SMPPlanoViagemModeloIntegracao2::Pontos, doc::kNil),
        doc::member("PontosInteresse", &SMPPlanoViagemModeloIntegracao2::PontosInteresse, doc::kNil),
        doc::member("PrevisaoChegada", &SMPPlanoViagemModeloIntegracao2::PrevisaoChegada),
        doc::member("PrevisaoInicio", &SMPPlanoViagemModeloIntegracao2::PrevisaoInicio),
        doc::member("TipoOperacao", &SMPPlanoViagemModeloIntegracao2::TipoOperacao, doc::kNil),
        doc::member("Transportador", &SMPPlanoViagemModeloIntegracao2::Transportador, doc::kNil),
        doc::member("Veiculos", &SMPPlanoViagemModeloIntegracao2::Veiculos, doc::kNil)});
    return t;
}

// The key is Modelo although the name begins with PreSMP. The PreSMP key belongs to the types that
// make up an InserePreSMP request; moving this type there would change its XML namespace and the
// message that AtualizaPreSMPCarregamento sends.
const doc::TypeInfo& PreSMPCarregamentoModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<PreSMPCarregamentoModeloIntegracao2, BaseModeloIntegracao>("PreSMPCarregamentoModeloIntegracao", "Modelo", {
        doc::member("AnoSMP", &PreSMPCarregamentoModeloIntegracao2::AnoSMP),
        doc::member("CNPJEmbarcador", &PreSMPCarregamentoModeloIntegracao2::CNPJEmbarcador, doc::kNil),
        doc::member("CNPJTransportadora", &PreSMPCarregamentoModeloIntegracao2::CNPJTransportadora, doc::kNil),
        doc::member("DataInicioCarregamento", &PreSMPCarregamentoModeloIntegracao2::DataInicioCarregamento),
        doc::member("DocumentoControle", &PreSMPCarregamentoModeloIntegracao2::DocumentoControle, doc::kNil),
        doc::member("IdTipoOperacao", &PreSMPCarregamentoModeloIntegracao2::IdTipoOperacao),
        doc::member("NumeroSMP", &PreSMPCarregamentoModeloIntegracao2::NumeroSMP),
        doc::member("Pontos", &PreSMPCarregamentoModeloIntegracao2::Pontos, doc::kNil),
        doc::member("Veiculos", &PreSMPCarregamentoModeloIntegracao2::Veiculos, doc::kNil)});
    return t;
}

// Adds one member to those of a point. Data-contract order puts the parent's members first and
// sorts only within each level, so StatusPonto follows the parent's TempoPermanencia even though S
// sorts before T.
const doc::TypeInfo& SMPPontoReprogramacaoModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<SMPPontoReprogramacaoModeloIntegracao2, SMPPontoModeloIntegracao>("SMPPontoReprogramacaoModeloIntegracao", "Modelo", {
        doc::member("StatusPonto", &SMPPontoReprogramacaoModeloIntegracao2::StatusPonto)});
    return t;
}

// Points the service at an existing trip through AnoSMP and NumeroSMP and carries the points to
// change. registrar() declares a separate list type, ArrayOfSMPPontoReprogramacaoModeloIntegracao,
// for points that have a StatusPonto.
const doc::TypeInfo& ReprogramaSMPModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<ReprogramaSMPModeloIntegracao2, BaseModeloIntegracao>("ReprogramaSMPModeloIntegracao", "Modelo", {
        doc::member("AnoSMP", &ReprogramaSMPModeloIntegracao2::AnoSMP),
        doc::member("NomeRota", &ReprogramaSMPModeloIntegracao2::NomeRota, doc::kNil),
        doc::member("NumeroSMP", &ReprogramaSMPModeloIntegracao2::NumeroSMP),
        doc::member("Pontos", &ReprogramaSMPModeloIntegracao2::Pontos, doc::kNil)});
    return t;
}

// The Chamada key groups request types. This one has an IdSMP beside the year and number, which
// the cancel and finish requests lack. None of the three rows carries doc::kNil.
const doc::TypeInfo& BuscaSMPModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<BuscaSMPModeloIntegracao2>("BuscaSMPModeloIntegracao", "Chamada", {
        doc::member("AnoSMP", &BuscaSMPModeloIntegracao2::AnoSMP),
        doc::member("IdSMP", &BuscaSMPModeloIntegracao2::IdSMP),
        doc::member("NumeroSMP", &BuscaSMPModeloIntegracao2::NumeroSMP)});
    return t;
}

const doc::TypeInfo& CancelaSMPModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<CancelaSMPModeloIntegracao2>("CancelaSMPModeloIntegracao", "Chamada", {
        doc::member("AnoSMP", &CancelaSMPModeloIntegracao2::AnoSMP),
        doc::member("NumeroSMP", &CancelaSMPModeloIntegracao2::NumeroSMP)});
    return t;
}

// Has the same two members as CancelaSMPModeloIntegracao2 but stays a type of its own, because the
// XML type name differs and the registered operation refers to its argument type by that name.
const doc::TypeInfo& FinalizaSMPModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<FinalizaSMPModeloIntegracao2>("FinalizaSMPModeloIntegracao", "Chamada", {
        doc::member("AnoSMP", &FinalizaSMPModeloIntegracao2::AnoSMP),
        doc::member("NumeroSMP", &FinalizaSMPModeloIntegracao2::NumeroSMP)});
    return t;
}

// Differs from the next request by one letter, Tipos against Tipo, with identical members. Each
// belongs to the operation of the same spelling, so a mix-up would put the wrong type name in the
// registration.
const doc::TypeInfo& BuscaTiposCargaModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<BuscaTiposCargaModeloIntegracao2>("BuscaTiposCargaModeloIntegracao", "Chamada", {
        doc::member("TipoCarga", &BuscaTiposCargaModeloIntegracao2::TipoCarga, doc::kNil)});
    return t;
}

const doc::TypeInfo& BuscaTipoCargaModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<BuscaTipoCargaModeloIntegracao2>("BuscaTipoCargaModeloIntegracao", "Chamada", {
        doc::member("TipoCarga", &BuscaTipoCargaModeloIntegracao2::TipoCarga, doc::kNil)});
    return t;
}

// The only data type under the Filtro key; the list type ArrayOfFiltroBuscaSMPPlanoViagem is
// registered under that key as well.
const doc::TypeInfo& FiltroBuscaSMPPlanoViagem2::soapType()
{
    static const doc::TypeInfo t = doc::type<FiltroBuscaSMPPlanoViagem2>("FiltroBuscaSMPPlanoViagem", "Filtro", {
        doc::member("AnoSMP", &FiltroBuscaSMPPlanoViagem2::AnoSMP),
        doc::member("NumeroSMP", &FiltroBuscaSMPPlanoViagem2::NumeroSMP)});
    return t;
}

// The member BuscaSMPPlanoViagem differs from the operation's parameter buscaSMPPlanoViagem only
// in its first letter. XML names are case-sensitive and the two are different levels of the
// message, so neither spelling can be adjusted to match the other.
const doc::TypeInfo& BuscaSMPPlanoViagemModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<BuscaSMPPlanoViagemModeloIntegracao2>("BuscaSMPPlanoViagemModeloIntegracao", "Chamada", {
        doc::member("BuscaSMPPlanoViagem", &BuscaSMPPlanoViagemModeloIntegracao2::BuscaSMPPlanoViagem, doc::kNil)});
    return t;
}

// One message, as a code and a text. The list type ArrayOfRetornoMensagem is registered under the
// same Base key, which serves the common parts of the replies.
const doc::TypeInfo& RetornoMensagem2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoMensagem2>("RetornoMensagem", "Base", {
        doc::member("Codigo", &RetornoMensagem2::Codigo),
        doc::member("Mensagem", &RetornoMensagem2::Mensagem, doc::kNil)});
    return t;
}

// Root of the reply types: the replies of all twelve operations reach it as parent, directly or
// through RetornoMensagemModelo, so TransacaoOk and MensagensErro can be examined in the same way
// after any call.
const doc::TypeInfo& RetornoModelo2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoModelo2>("RetornoModelo", "Base", {
        doc::member("MensagensErro", &RetornoModelo2::MensagensErro, doc::kNil),
        doc::member("TransacaoOk", &RetornoModelo2::TransacaoOk)});
    return t;
}

// Adds warning and success messages to the root reply. The insert, update and reschedule replies
// build on this level, while the search, cancel and finish replies build on RetornoModelo and so
// have error messages only.
const doc::TypeInfo& RetornoMensagemModelo2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoMensagemModelo2, RetornoModelo>("RetornoMensagemModelo", "Base", {
        doc::member("MensagensAviso", &RetornoMensagemModelo2::MensagensAviso, doc::kNil),
        doc::member("MensagensSucesso", &RetornoMensagemModelo2::MensagensSucesso, doc::kNil)});
    return t;
}

// With its two ancestors the element order is MensagensErro, TransacaoOk, then MensagensAviso,
// MensagensSucesso, then AnoSMP, IdSMP, NumeroSMP. It is sorted within each level and not over the
// whole reply.
const doc::TypeInfo& RetornoInsereSMP2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoInsereSMP2, RetornoMensagemModelo>("RetornoInsereSMP", "Retorno", {
        doc::member("AnoSMP", &RetornoInsereSMP2::AnoSMP),
        doc::member("IdSMP", &RetornoInsereSMP2::IdSMP),
        doc::member("NumeroSMP", &RetornoInsereSMP2::NumeroSMP)});
    return t;
}

const doc::TypeInfo& RetornoBuscaSMP2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoBuscaSMP2, RetornoModelo>("RetornoBuscaSMP", "Retorno", {
        doc::member("SMP", &RetornoBuscaSMP2::SMP, doc::kNil)});
    return t;
}

const doc::TypeInfo& RetornoBuscaListaSMP2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoBuscaListaSMP2, RetornoModelo>("RetornoBuscaListaSMP", "Retorno", {
        doc::member("ListaResumidaSMPs", &RetornoBuscaListaSMP2::ListaResumidaSMPs, doc::kNil)});
    return t;
}

// SMPCancelada is separate from the inherited TransacaoOk, so the outcome for the trip and the
// outcome of the transaction are two values to look at. RetornoFinalizaSMP2 is built the same way
// with SMPFinalizada.
const doc::TypeInfo& RetornoCancelaSMP2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoCancelaSMP2, RetornoModelo>("RetornoCancelaSMP", "Retorno", {
        doc::member("SMPCancelada", &RetornoCancelaSMP2::SMPCancelada)});
    return t;
}

// Adds no members of its own, so what a caller learns from InserePontoSMP is the inherited
// TransacaoOk and the three message lists. The type still needs its entry, since the operation
// names it as its result.
const doc::TypeInfo& RetornoInserePontoSMP2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoInserePontoSMP2, RetornoMensagemModelo>("RetornoInserePontoSMP", "Retorno", {});
    return t;
}

const doc::TypeInfo& RetornoFinalizaSMP2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoFinalizaSMP2, RetornoModelo>("RetornoFinalizaSMP", "Retorno", {
        doc::member("SMPFinalizada", &RetornoFinalizaSMP2::SMPFinalizada)});
    return t;
}

// The plural member TiposCarga belongs to this reply and the singular TipoCarga to the next one,
// in line with the two operation names.
const doc::TypeInfo& RetornoBuscaTiposCarga2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoBuscaTiposCarga2, RetornoModelo>("RetornoBuscaTiposCarga", "Retorno", {
        doc::member("TiposCarga", &RetornoBuscaTiposCarga2::TiposCarga, doc::kNil)});
    return t;
}

const doc::TypeInfo& RetornoBuscaTipoCarga2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoBuscaTipoCarga2, RetornoModelo>("RetornoBuscaTipoCarga", "Retorno", {
        doc::member("TipoCarga", &RetornoBuscaTipoCarga2::TipoCarga, doc::kNil)});
    return t;
}

const doc::TypeInfo& RetornoBuscaSMPPlanoViagem2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoBuscaSMPPlanoViagem2, RetornoModelo>("RetornoBuscaSMPPlanoViagem", "Retorno", {
        doc::member("ListaSMPPlanoViagem", &RetornoBuscaSMPPlanoViagem2::ListaSMPPlanoViagem, doc::kNil)});
    return t;
}

// Returns the year and number but no IdSMP, unlike the replies of InsereSMP and ReprogramaSMP. Its
// key is Retorno, not PreSMPRetorno.
const doc::TypeInfo& RetornoAtualizaPreSMPCarregamento2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoAtualizaPreSMPCarregamento2, RetornoMensagemModelo>("RetornoAtualizaPreSMPCarregamento", "Retorno", {
        doc::member("AnoSMP", &RetornoAtualizaPreSMPCarregamento2::AnoSMP),
        doc::member("NumeroSMP", &RetornoAtualizaPreSMPCarregamento2::NumeroSMP)});
    return t;
}

const doc::TypeInfo& RetornoReprogramaSMP2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoReprogramaSMP2, RetornoMensagemModelo>("RetornoReprogramaSMP", "Retorno", {
        doc::member("AnoSMP", &RetornoReprogramaSMP2::AnoSMP),
        doc::member("IdSMP", &RetornoReprogramaSMP2::IdSMP),
        doc::member("NumeroSMP", &RetornoReprogramaSMP2::NumeroSMP)});
    return t;
}

// From here on the types repeat much of the earlier ones under the key PreSMP. They are separate
// XML types in another namespace, so a driver, point or vehicle described for InsereSMP cannot
// stand in for one of these. This one leaves out Ativo, DataInclusao, IdMotorista and IdPais.
const doc::TypeInfo& PreSMPMotoristaModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<PreSMPMotoristaModeloIntegracao2, BaseModeloIntegracao>("PreSMPMotoristaModeloIntegracao", "PreSMP", {
        doc::member("IdTipoDocumento", &PreSMPMotoristaModeloIntegracao2::IdTipoDocumento),
        doc::member("IdTipoMotorista", &PreSMPMotoristaModeloIntegracao2::IdTipoMotorista),
        doc::member("Nome", &PreSMPMotoristaModeloIntegracao2::Nome, doc::kNil),
        doc::member("NumeroDocumento", &PreSMPMotoristaModeloIntegracao2::NumeroDocumento, doc::kNil),
        doc::member("Sobrenome", &PreSMPMotoristaModeloIntegracao2::Sobrenome, doc::kNil)});
    return t;
}

const doc::TypeInfo& PreSMPPontoCargaModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<PreSMPPontoCargaModeloIntegracao2, BaseModeloIntegracao>("PreSMPPontoCargaModeloIntegracao", "PreSMP", {
        doc::member("CNPJRemetente", &PreSMPPontoCargaModeloIntegracao2::CNPJRemetente, doc::kNil),
        doc::member("Projeto", &PreSMPPontoCargaModeloIntegracao2::Projeto, doc::kNil),
        doc::member("TipoCarga", &PreSMPPontoCargaModeloIntegracao2::TipoCarga, doc::kNil),
        doc::member("ValorCarga", &PreSMPPontoCargaModeloIntegracao2::ValorCarga)});
    return t;
}

// Matches SMPPontoModeloIntegracao2 except that Documentos, IdPontoGeografico and IdSMPPonto are
// left out, so a point in this form has no member for documents or for an existing point's id.
const doc::TypeInfo& PreSMPPontoModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<PreSMPPontoModeloIntegracao2, BaseModeloIntegracao>("PreSMPPontoModeloIntegracao", "PreSMP", {
        doc::member("Apelido", &PreSMPPontoModeloIntegracao2::Apelido, doc::kNil),
        doc::member("ApelidoRota", &PreSMPPontoModeloIntegracao2::ApelidoRota, doc::kNil),
        doc::member("CEP", &PreSMPPontoModeloIntegracao2::CEP, doc::kNil),
        doc::member("CNPJ", &PreSMPPontoModeloIntegracao2::CNPJ, doc::kNil),
        doc::member("Cargas", &PreSMPPontoModeloIntegracao2::Cargas, doc::kNil),
        doc::member("Cidade", &PreSMPPontoModeloIntegracao2::Cidade, doc::kNil),
        doc::member("CodigoIBGECidade", &PreSMPPontoModeloIntegracao2::CodigoIBGECidade, doc::kNil),
        doc::member("Coordenadas", &PreSMPPontoModeloIntegracao2::Coordenadas, doc::kNil),
        doc::member("Endereco", &PreSMPPontoModeloIntegracao2::Endereco, doc::kNil),
        doc::member("Estado", &PreSMPPontoModeloIntegracao2::Estado, doc::kNil),
        doc::member("IdTipoPontoSMP", &PreSMPPontoModeloIntegracao2::IdTipoPontoSMP),
        doc::member("Identificador", &PreSMPPontoModeloIntegracao2::Identificador, doc::kNil),
        doc::member("JanelaFinal", &PreSMPPontoModeloIntegracao2::JanelaFinal, doc::kNil),
        doc::member("JanelaInicial", &PreSMPPontoModeloIntegracao2::JanelaInicial, doc::kNil),
        doc::member("NomeRota", &PreSMPPontoModeloIntegracao2::NomeRota, doc::kNil),
        doc::member("Pais", &PreSMPPontoModeloIntegracao2::Pais, doc::kNil),
        doc::member("PrevisaoChegada", &PreSMPPontoModeloIntegracao2::PrevisaoChegada, doc::kNil),
        doc::member("Raio", &PreSMPPontoModeloIntegracao2::Raio, doc::kNil),
        doc::member("Telefone", &PreSMPPontoModeloIntegracao2::Telefone, doc::kNil),
        doc::member("TempoPermanencia", &PreSMPPontoModeloIntegracao2::TempoPermanencia, doc::kNil)});
    return t;
}

// Has the rows of RastreadorModeloIntegracao2 without IdRastreador.
const doc::TypeInfo& PreSMPRastreadorModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<PreSMPRastreadorModeloIntegracao2, BaseModeloIntegracao>("PreSMPRastreadorModeloIntegracao", "PreSMP", {
        doc::member("EmitenteCNPJ", &PreSMPRastreadorModeloIntegracao2::EmitenteCNPJ, doc::kNil),
        doc::member("EquipamentoMovel", &PreSMPRastreadorModeloIntegracao2::EquipamentoMovel),
        doc::member("IdFabricante", &PreSMPRastreadorModeloIntegracao2::IdFabricante),
        doc::member("IdTipoComunicacao", &PreSMPRastreadorModeloIntegracao2::IdTipoComunicacao),
        doc::member("Numero", &PreSMPRastreadorModeloIntegracao2::Numero, doc::kNil)});
    return t;
}

// Has the rows of VeiculoModeloIntegracao2 without IdVeiculo and Rastreadores. In a preliminary
// request the trackers therefore stand only at the top level, in PreSMPModeloIntegracao2.
const doc::TypeInfo& PreSMPVeiculoModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<PreSMPVeiculoModeloIntegracao2, BaseModeloIntegracao>("PreSMPVeiculoModeloIntegracao", "PreSMP", {
        doc::member("ANTT", &PreSMPVeiculoModeloIntegracao2::ANTT, doc::kNil),
        doc::member("Altura", &PreSMPVeiculoModeloIntegracao2::Altura, doc::kNil),
        doc::member("AnoFabricacao", &PreSMPVeiculoModeloIntegracao2::AnoFabricacao, doc::kNil),
        doc::member("AnoModelo", &PreSMPVeiculoModeloIntegracao2::AnoModelo, doc::kNil),
        doc::member("Autonomo", &PreSMPVeiculoModeloIntegracao2::Autonomo),
        doc::member("Capacidade", &PreSMPVeiculoModeloIntegracao2::Capacidade, doc::kNil),
        doc::member("Chassi", &PreSMPVeiculoModeloIntegracao2::Chassi, doc::kNil),
        doc::member("Emblemado", &PreSMPVeiculoModeloIntegracao2::Emblemado),
        doc::member("EmitenteCNPJ", &PreSMPVeiculoModeloIntegracao2::EmitenteCNPJ, doc::kNil),
        doc::member("Frota", &PreSMPVeiculoModeloIntegracao2::Frota, doc::kNil),
        doc::member("IdCor", &PreSMPVeiculoModeloIntegracao2::IdCor, doc::kNil),
        doc::member("IdPerfil", &PreSMPVeiculoModeloIntegracao2::IdPerfil, doc::kNil),
        doc::member("IdTipoClassificacao", &PreSMPVeiculoModeloIntegracao2::IdTipoClassificacao),
        doc::member("IdTipoCombustivel", &PreSMPVeiculoModeloIntegracao2::IdTipoCombustivel, doc::kNil),
        doc::member("IdTipoFaturamento", &PreSMPVeiculoModeloIntegracao2::IdTipoFaturamento, doc::kNil),
        doc::member("Largura", &PreSMPVeiculoModeloIntegracao2::Largura, doc::kNil),
        doc::member("Marca", &PreSMPVeiculoModeloIntegracao2::Marca, doc::kNil),
        doc::member("Modelo", &PreSMPVeiculoModeloIntegracao2::Modelo, doc::kNil),
        doc::member("Observacao", &PreSMPVeiculoModeloIntegracao2::Observacao, doc::kNil),
        doc::member("Placa", &PreSMPVeiculoModeloIntegracao2::Placa, doc::kNil),
        doc::member("Profundidade", &PreSMPVeiculoModeloIntegracao2::Profundidade, doc::kNil),
        doc::member("Renavam", &PreSMPVeiculoModeloIntegracao2::Renavam, doc::kNil),
        doc::member("TipoVeiculo", &PreSMPVeiculoModeloIntegracao2::TipoVeiculo, doc::kNil)});
    return t;
}

// The document that InserePreSMP sends. It has no AnoSMP, NumeroSMP or IdSMP member; the year and
// number are members of the reply, RetornoInserePreSMP2.
const doc::TypeInfo& PreSMPModeloIntegracao2::soapType()
{
    static const doc::TypeInfo t = doc::type<PreSMPModeloIntegracao2, BaseModeloIntegracao>("PreSMPModeloIntegracao", "PreSMP", {
        doc::member("CNPJEmbarcador", &PreSMPModeloIntegracao2::CNPJEmbarcador, doc::kNil),
        doc::member("CNPJTransportadora", &PreSMPModeloIntegracao2::CNPJTransportadora, doc::kNil),
        doc::member("DataInicioViagem", &PreSMPModeloIntegracao2::DataInicioViagem),
        doc::member("DocumentoControle", &PreSMPModeloIntegracao2::DocumentoControle, doc::kNil),
        doc::member("IdTipoOperacao", &PreSMPModeloIntegracao2::IdTipoOperacao),
        doc::member("Motoristas", &PreSMPModeloIntegracao2::Motoristas, doc::kNil),
        doc::member("NomeRota", &PreSMPModeloIntegracao2::NomeRota, doc::kNil),
        doc::member("Observacao", &PreSMPModeloIntegracao2::Observacao, doc::kNil),
        doc::member("Pontos", &PreSMPModeloIntegracao2::Pontos, doc::kNil),
        doc::member("Rastreadores", &PreSMPModeloIntegracao2::Rastreadores, doc::kNil),
        doc::member("Veiculos", &PreSMPModeloIntegracao2::Veiculos, doc::kNil)});
    return t;
}

// The only type under the key PreSMPRetorno. The other operation replies use Retorno, so choosing
// the key by analogy with them would give this reply the wrong namespace.
const doc::TypeInfo& RetornoInserePreSMP2::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoInserePreSMP2, RetornoMensagemModelo>("RetornoInserePreSMP", "PreSMPRetorno", {
        doc::member("AnoSMP", &RetornoInserePreSMP2::AnoSMP),
        doc::member("NumeroSMP", &RetornoInserePreSMP2::NumeroSMP)});
    return t;
}


// ---- Operations ----

namespace {

// Writes the session token as plain decimal digits without locale grouping, so 1234567 becomes
// "1234567" and -1 becomes "-1". The proxy methods name their own parameter t, since a parameter
// called token would hide this helper.
doc::Value token(int t) { return doc::scalar(QString::number(t)); }

} // namespace

// Inside the namespace ISMP the qualifier ISMP:: means the class of the same name. Like the other
// operation methods, this one only names the operation and its parameters and returns what the
// client gives. An empty optional is a case of its own, to be tested before the reply's
// TransacaoOk is read.
std::optional<RetornoInsereSMP> ISMP::InsereSMP(int t, const SMPModeloIntegracao& smp)
{
    // The first string selects the operation registered in registrar(), and the names token and
    // smp are the parameter names declared there. A change to one of these strings has to be made
    // in both places, as the compiler cannot notice a difference.
    return client_->call<RetornoInsereSMP>(QStringLiteral("InsereSMP"), {{QStringLiteral("token"), token(t)}, {QStringLiteral("smp"), doc::object(smp)}});
}

// Sends the search under the name buscaSMPModeloIntegracao, which is the type's name with a small
// first letter. Several operations follow that habit but not all, so the parameter name has to be
// taken from the table in registrar().
std::optional<RetornoBuscaSMP> ISMP::BuscaSMP(int t, const BuscaSMPModeloIntegracao& b)
{
    return client_->call<RetornoBuscaSMP>(QStringLiteral("BuscaSMP"),
                                          {{QStringLiteral("token"), token(t)}, {QStringLiteral("buscaSMPModeloIntegracao"), doc::object(b)}});
}

// The one operation whose sole parameter is the token; its entry in registrar() has null for both
// argument and type to match.
std::optional<RetornoBuscaListaSMP> ISMP::BuscaListaSMP(int t)
{
    return client_->call<RetornoBuscaListaSMP>(QStringLiteral("BuscaListaSMP"), {{QStringLiteral("token"), token(t)}});
}

std::optional<RetornoCancelaSMP> ISMP::CancelaSMP(int t, const CancelaSMPModeloIntegracao& c)
{
    return client_->call<RetornoCancelaSMP>(QStringLiteral("CancelaSMP"),
                                            {{QStringLiteral("token"), token(t)}, {QStringLiteral("cancelaSMPModeloIntegracao"), doc::object(c)}});
}

// Adds points to a trip identified by idSMP, the value for which the replies of InsereSMP and
// ReprogramaSMP have an IdSMP member. It is the one operation with three parameters and with a
// list as an argument, which is why registrar() treats it separately.
std::optional<RetornoInserePontoSMP> ISMP::InserePontoSMP(int t, const std::vector<SMPPontoModeloIntegracao>& pontos, long long idSMP)
{
    // The three values stand in the order in which registrar() declares them: token, listPontoSMP,
    // idSMP. The id is formatted from a long long, so a value beyond 32 bits such as 5000000000
    // keeps all its digits.
    return client_->call<RetornoInserePontoSMP>(QStringLiteral("InserePontoSMP"),
                                                {{QStringLiteral("token"), token(t)},
                                                 {QStringLiteral("listPontoSMP"), doc::list(pontos)},
                                                 {QStringLiteral("idSMP"), doc::scalar(QString::number(idSMP))}});
}

// The request names the trip by year and number, not by the IdSMP that InserePontoSMP takes.
std::optional<RetornoFinalizaSMP> ISMP::FinalizaSMP(int t, const FinalizaSMPModeloIntegracao& f)
{
    return client_->call<RetornoFinalizaSMP>(QStringLiteral("FinalizaSMP"),
                                             {{QStringLiteral("token"), token(t)}, {QStringLiteral("finalizaSMPModeloIntegracao"), doc::object(f)}});
}

// The operation, parameter, request and reply names are all in the plural here and all in the
// singular in BuscaTipoCarga below. The four have to change together if one method is copied from
// the other.
std::optional<RetornoBuscaTiposCarga> ISMP::BuscaTiposCarga(int t, const BuscaTiposCargaModeloIntegracao& b)
{
    return client_->call<RetornoBuscaTiposCarga>(
        QStringLiteral("BuscaTiposCarga"), {{QStringLiteral("token"), token(t)}, {QStringLiteral("buscaTiposCargaModeloIntegracao"), doc::object(b)}});
}

std::optional<RetornoBuscaTipoCarga> ISMP::BuscaTipoCarga(int t, const BuscaTipoCargaModeloIntegracao& b)
{
    return client_->call<RetornoBuscaTipoCarga>(
        QStringLiteral("BuscaTipoCarga"), {{QStringLiteral("token"), token(t)}, {QStringLiteral("buscaTipoCargaModeloIntegracao"), doc::object(b)}});
}

// The parameter is buscaSMPPlanoViagem, without the ModeloIntegracao ending that the argument type
// has, so it cannot be derived from the type name as in BuscaSMP.
std::optional<RetornoBuscaSMPPlanoViagem> ISMP::BuscaSMPPlanoViagem(int t, const BuscaSMPPlanoViagemModeloIntegracao& b)
{
    return client_->call<RetornoBuscaSMPPlanoViagem>(QStringLiteral("BuscaSMPPlanoViagem"),
                                                     {{QStringLiteral("token"), token(t)}, {QStringLiteral("buscaSMPPlanoViagem"), doc::object(b)}});
}

// The parameter is called preSMPModeloIntegracao although the type sent is
// PreSMPCarregamentoModeloIntegracao, not PreSMPModeloIntegracao. That second type goes out
// through InserePreSMP under the shorter name preSMP.
std::optional<RetornoAtualizaPreSMPCarregamento> ISMP::AtualizaPreSMPCarregamento(int t, const PreSMPCarregamentoModeloIntegracao& p)
{
    return client_->call<RetornoAtualizaPreSMPCarregamento>(
        QStringLiteral("AtualizaPreSMPCarregamento"), {{QStringLiteral("token"), token(t)}, {QStringLiteral("preSMPModeloIntegracao"), doc::object(p)}});
}

// The parameter reads reprogramacaoModeloIntegracao while the type is
// ReprogramaSMPModeloIntegracao; the name matches the table in registrar() and not the type.
std::optional<RetornoReprogramaSMP> ISMP::ReprogramaSMP(int t, const ReprogramaSMPModeloIntegracao& r)
{
    return client_->call<RetornoReprogramaSMP>(
        QStringLiteral("ReprogramaSMP"), {{QStringLiteral("token"), token(t)}, {QStringLiteral("reprogramacaoModeloIntegracao"), doc::object(r)}});
}

std::optional<RetornoInserePreSMP> ISMP::InserePreSMP(int t, const PreSMPModeloIntegracao& p)
{
    return client_->call<RetornoInserePreSMP>(QStringLiteral("InserePreSMP"), {{QStringLiteral("token"), token(t)}, {QStringLiteral("preSMP"), doc::object(p)}});
}

// ---- Binding and registration ----

namespace {

// Reads a setting from the environment, with a built-in default. Surrounding spaces are dropped,
// so " abc " gives "abc", and a variable that is unset, empty or made of spaces gives the default.
QString definicao(const char* nome, const char* padrao)
{
    // qEnvironmentVariable returns a null string for an unset variable, and trimming leaves it
    // empty, so one isEmpty test covers both the unset and the blank case.
    const QString v = qEnvironmentVariable(nome).trimmed();
    return v.isEmpty() ? QString::fromLatin1(padrao) : v;
}

} // namespace

// Reads the environment on each call, so a changed KALVO_SMP_URL takes effect for the next proxy
// made without an address; clients already set up keep their url. The default points at the local
// machine.
QString enderecoServico() { return definicao("KALVO_SMP_URL", "http://127.0.0.1:47126/ApisulLog.Integracao.SMP.svc"); }

// Makes a proxy for the service. Addr may be empty, which selects enderecoServico(), and HTTPRIO
// may be null, which creates a client; a client passed in is used as it is, apart from its url.
std::shared_ptr<ISMP> GetISMP(bool UseWSDL, const QString& Addr, std::shared_ptr<doc::Client> HTTPRIO)
{
    // Checked first, so a refused call throws before a client is created or the one passed in has
    // its url changed.
    if (UseWSDL) throw std::invalid_argument("A ligação pela descrição do serviço (WSDL) não está disponível.");
    // A new client knows its interface only by the name kInterface, the name under which
    // registrar() enters the operations. A client supplied by the caller is taken over without
    // comparing its interface name.
    auto client = HTTPRIO ? std::move(HTTPRIO) : std::make_shared<doc::Client>(QString::fromLatin1(kInterface));
    // The return value is dropped on purpose; the call stands here for its own effect, ahead of
    // setting the address and building the proxy.
    client->iface();  // registered
    // Overwrites the url of a supplied client too, even when Addr is empty. If two proxies share
    // one client, the address from the latest GetISMP() call applies to both.
    client->url = Addr.isEmpty() ? enderecoServico() : Addr;
    // The proxy shares ownership of the client, so it stays usable after the caller lets go of its
    // own pointer, and a caller that kept a copy still refers to the same client.
    return std::make_shared<ISMP>(std::move(client));
}

// Fills the registries with everything the proxy methods refer to by name. It may be called
// repeatedly and from several threads; the body completes once.
void registrar()
{
    static std::once_flag uma;
    // Concurrent callers wait here until the first has finished. If the body throws, call_once
    // does not count it as done: the exception reaches the caller and the next call runs the whole
    // body again from the top.
    std::call_once(uma, [] {
        // Read once, during registration, so a later change to the variable has no effect in this
        // process. Other text is appended directly with no separator added, so an override has to
        // end in a slash as the default does.
        const QString servico = definicao("KALVO_SMP_NAMESPACE", "http://tempuri.org/");
        // The common start of the data-type namespaces, also fixed at registration. The names from
        // the table below are joined straight onto it, so an override needs its closing slash too.
        const QString prefixo = definicao("KALVO_SMP_DATACONTRACT_PREFIX", "http://schemas.datacontract.org/2004/07/");
        struct Ns {
            // chave is the short key that soapType() and registerListType use, nome the part
            // appended to the common start, and prefixo the short prefix registered with that
            // namespace.
            const char *chave, *nome, *prefixo;
        };
        // The keys are internal labels and can differ from the namespace they stand for: Base, for
        // example, maps to a name ending in Modelo.Retorno, as does PreSMPRetorno, yet the two are
        // different namespaces. A type whose key is absent from this table would have no namespace
        // to refer to.
        static const Ns espacos[] = {{"Modelo", "ApisulLog.Integracao.Modelo", "mod"},
                                     {"Chamada", "ApisulLog.Integracao.Modelo.Chamada", "cha"},
                                     {"Retorno", "ApisulLog.Integracao.Modelo.Retorno", "ret"},
                                     {"Base", "ApisulLog.Modelo.Retorno", "base"},
                                     {"Filtro", "ApisulLog.Modelo.Filtro.SMPPlanoViagem", "fil"},
                                     {"PreSMP", "ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", "pre"},
                                     {"PreSMPRetorno", "ApisulLog.Negocio.Integracao.Modelo.Retorno", "preret"}};
        // In the loop body the bare prefixo is the QString read above, while n.prefixo is the
        // short XML prefix of the row. For the key Chamada the full name is the common start plus
        // a name ending in Modelo.Chamada, registered with the prefix cha.
        for (const Ns& n : espacos)
            doc::registerNamespace(QString::fromLatin1(n.chave), prefixo + QString::fromLatin1(n.nome), QString::fromLatin1(n.prefixo));

        // Collects the description of the interface in a local object, which is registered in one
        // piece after the loop has added all the operations.
        soap::Interface i;
        i.name = QString::fromLatin1(kInterface);
        i.ns = servico;
        i.encoding = QStringLiteral("utf-8");
        // The part between percent signs is a placeholder for the operation name, so InsereSMP
        // stands for an action made of the service namespace followed by ISMP/InsereSMP. The
        // namespace's own closing slash separates the two parts.
        i.actionPattern = servico + QStringLiteral("ISMP/%operationName%");
        i.style = soap::Style::DocumentLiteral;
        struct Op {
            // argumento and tipo are either both set or both null; the null pair marks an
            // operation that takes nothing but the token.
            const char *nome, *argumento, *tipo, *resultado;
        };
        // One row for each proxy method, giving the operation, its main parameter, that
        // parameter's type and the reply type. The first two columns have to repeat the strings
        // used in the method, and the type columns use the plain names registered further down,
        // without the suffix 2.
        static const Op ops[] = {{"InsereSMP", "smp", "SMPModeloIntegracao", "RetornoInsereSMP"},
                                 {"BuscaSMP", "buscaSMPModeloIntegracao", "BuscaSMPModeloIntegracao", "RetornoBuscaSMP"},
                                 {"BuscaListaSMP", nullptr, nullptr, "RetornoBuscaListaSMP"},
                                 {"CancelaSMP", "cancelaSMPModeloIntegracao", "CancelaSMPModeloIntegracao", "RetornoCancelaSMP"},
                                 {"InserePontoSMP", "listPontoSMP", "SMPPontoModeloIntegracao", "RetornoInserePontoSMP"},
                                 {"FinalizaSMP", "finalizaSMPModeloIntegracao", "FinalizaSMPModeloIntegracao", "RetornoFinalizaSMP"},
                                 {"BuscaTiposCarga", "buscaTiposCargaModeloIntegracao", "BuscaTiposCargaModeloIntegracao", "RetornoBuscaTiposCarga"},
                                 {"BuscaTipoCarga", "buscaTipoCargaModeloIntegracao", "BuscaTipoCargaModeloIntegracao", "RetornoBuscaTipoCarga"},
                                 {"BuscaSMPPlanoViagem", "buscaSMPPlanoViagem", "BuscaSMPPlanoViagemModeloIntegracao", "RetornoBuscaSMPPlanoViagem"},
                                 {"AtualizaPreSMPCarregamento", "preSMPModeloIntegracao", "PreSMPCarregamentoModeloIntegracao",
                                  "RetornoAtualizaPreSMPCarregamento"},
                                 {"ReprogramaSMP", "reprogramacaoModeloIntegracao", "ReprogramaSMPModeloIntegracao", "RetornoReprogramaSMP"},
                                 {"InserePreSMP", "preSMP", "PreSMPModeloIntegracao", "RetornoInserePreSMP"}};
        for (const Op& o : ops) {
            soap::DocumentOperation d;
            d.name = QString::fromLatin1(o.nome);
            // Every operation takes the token first, so it is added here and not in the table. Its
            // type is left empty because it is a simple value and not one of the registered data
            // types.
            d.parameters.append({QStringLiteral("token"), {}, false, {}});
            // Skipped for BuscaListaSMP. The test has to come before the conversions, since the
            // row holds null pointers for the name and the type.
            if (o.argumento) {
                soap::Element e{QString::fromLatin1(o.argumento), QString::fromLatin1(o.tipo), false, {}};
                // This operation takes several points in one parameter, which the table cannot
                // express, so the element is turned into a list and given the name of its items.
                // For the other operations it stays a single object.
                if (d.name == QLatin1String("InserePontoSMP")) {
                    e.list = true;
                    e.item = QStringLiteral("SMPPontoModeloIntegracao");
                }
                d.parameters.append(e);
            }
            // Added after the main parameter so that the order becomes token, listPontoSMP, idSMP,
            // as in the method InserePontoSMP. Placed before the block above, it would put idSMP
            // ahead of the list.
            if (d.name == QLatin1String("InserePontoSMP")) d.parameters.append({QStringLiteral("idSMP"), {}, false, {}});
            // The reply element is the operation name plus Result, as WCF services name it by
            // default: InsereSMP gives InsereSMPResult, with content of type RetornoInsereSMP.
            d.result = {d.name + QStringLiteral("Result"), QString::fromLatin1(o.resultado), false, {}};
            // Names and descriptions are appended in step, so the same index in operations and
            // documents refers to the same operation. An operation added to one list has to be
            // added to the other.
            i.operations << d.name;
            i.documents << d;
        }
        // Registered only now, when the lists are complete. The descriptions refer to data types
        // by name, and the types themselves are entered by the lines that follow.
        soap::registerInterface(i);

        // The list types and each data type under its namespace.
        doc::registerListType(QStringLiteral("ArrayOfRastreadorModeloIntegracao"), QStringLiteral("Modelo"));
        // A list type is named ArrayOf plus the XML name of its items, the data-contract
        // convention, and stands under the same key as the item type. A new list member of a type
        // not yet covered needs a line here as well as its row in soapType().
        doc::registerListType(QStringLiteral("ArrayOfSMPPontoDocumentoSMPModeloIntegracao"), QStringLiteral("Modelo"));
        doc::registerListType(QStringLiteral("ArrayOfSMPPontoCargaModeloIntegracao"), QStringLiteral("Modelo"));
        doc::registerListType(QStringLiteral("ArrayOfCoordenada"), QStringLiteral("Modelo"));
        doc::registerListType(QStringLiteral("ArrayOfMotoristaModeloIntegracao"), QStringLiteral("Modelo"));
        doc::registerListType(QStringLiteral("ArrayOfSMPPontoModeloIntegracao"), QStringLiteral("Modelo"));
        doc::registerListType(QStringLiteral("ArrayOfVeiculoModeloIntegracao"), QStringLiteral("Modelo"));
        doc::registerListType(QStringLiteral("ArrayOfSMPPlanoViagemPontoInteresseModeloIntegracao"), QStringLiteral("Modelo"));
        doc::registerListType(QStringLiteral("ArrayOfSMPPontoReprogramacaoModeloIntegracao"), QStringLiteral("Modelo"));
        // Filtro and not Modelo, because the key follows the item type: FiltroBuscaSMPPlanoViagem2
        // is declared under Filtro. RetornoMensagem below is under Base for the same reason.
        doc::registerListType(QStringLiteral("ArrayOfFiltroBuscaSMPPlanoViagem"), QStringLiteral("Filtro"));
        doc::registerListType(QStringLiteral("ArrayOfRetornoMensagem"), QStringLiteral("Base"));
        doc::registerListType(QStringLiteral("ArrayOfSMPResumidaModeloIntegracao"), QStringLiteral("Modelo"));
        doc::registerListType(QStringLiteral("ArrayOfTipoCargaModeloIntegracao"), QStringLiteral("Modelo"));
        doc::registerListType(QStringLiteral("ArrayOfSMPPlanoViagemModeloIntegracao"), QStringLiteral("Modelo"));
        // The PreSMP items have list types of their own, so ArrayOfPreSMPPontoModeloIntegracao and
        // ArrayOfSMPPontoModeloIntegracao are different types in different namespaces, though
        // their items are much alike.
        doc::registerListType(QStringLiteral("ArrayOfPreSMPPontoCargaModeloIntegracao"), QStringLiteral("PreSMP"));
        doc::registerListType(QStringLiteral("ArrayOfPreSMPMotoristaModeloIntegracao"), QStringLiteral("PreSMP"));
        doc::registerListType(QStringLiteral("ArrayOfPreSMPPontoModeloIntegracao"), QStringLiteral("PreSMP"));
        doc::registerListType(QStringLiteral("ArrayOfPreSMPRastreadorModeloIntegracao"), QStringLiteral("PreSMP"));
        doc::registerListType(QStringLiteral("ArrayOfPreSMPVeiculoModeloIntegracao"), QStringLiteral("PreSMP"));
        // Data types are entered in pairs, first the class with the suffix 2 and then the plain
        // class, each with its own soapType() and C++ name. The second argument tells the two
        // apart, since the XML name given in the table of the suffixed class has no 2.
        doc::registerType(BaseModeloIntegracao2::soapType(), QStringLiteral("BaseModeloIntegracao2"));
        doc::registerType(BaseModeloIntegracao::soapType(), QStringLiteral("BaseModeloIntegracao"));
        doc::registerType(Coordenada2::soapType(), QStringLiteral("Coordenada2"));
        doc::registerType(Coordenada::soapType(), QStringLiteral("Coordenada"));
        doc::registerType(RastreadorModeloIntegracao2::soapType(), QStringLiteral("RastreadorModeloIntegracao2"));
        doc::registerType(RastreadorModeloIntegracao::soapType(), QStringLiteral("RastreadorModeloIntegracao"));
        doc::registerType(MotoristaModeloIntegracao2::soapType(), QStringLiteral("MotoristaModeloIntegracao2"));
        doc::registerType(MotoristaModeloIntegracao::soapType(), QStringLiteral("MotoristaModeloIntegracao"));
        doc::registerType(VeiculoModeloIntegracao2::soapType(), QStringLiteral("VeiculoModeloIntegracao2"));
        doc::registerType(VeiculoModeloIntegracao::soapType(), QStringLiteral("VeiculoModeloIntegracao"));
        doc::registerType(SMPPontoCargaModeloIntegracao2::soapType(), QStringLiteral("SMPPontoCargaModeloIntegracao2"));
        doc::registerType(SMPPontoCargaModeloIntegracao::soapType(), QStringLiteral("SMPPontoCargaModeloIntegracao"));
        doc::registerType(SMPPontoDocumentoSMPModeloIntegracao2::soapType(), QStringLiteral("SMPPontoDocumentoSMPModeloIntegracao2"));
        doc::registerType(SMPPontoDocumentoSMPModeloIntegracao::soapType(), QStringLiteral("SMPPontoDocumentoSMPModeloIntegracao"));
        doc::registerType(SMPPontoModeloIntegracao2::soapType(), QStringLiteral("SMPPontoModeloIntegracao2"));
        doc::registerType(SMPPontoModeloIntegracao::soapType(), QStringLiteral("SMPPontoModeloIntegracao"));
        doc::registerType(SMPModeloIntegracao2::soapType(), QStringLiteral("SMPModeloIntegracao2"));
        doc::registerType(SMPModeloIntegracao::soapType(), QStringLiteral("SMPModeloIntegracao"));
        doc::registerType(SMPResumidaModeloIntegracao2::soapType(), QStringLiteral("SMPResumidaModeloIntegracao2"));
        doc::registerType(SMPResumidaModeloIntegracao::soapType(), QStringLiteral("SMPResumidaModeloIntegracao"));
        doc::registerType(TipoCargaModeloIntegracao2::soapType(), QStringLiteral("TipoCargaModeloIntegracao2"));
        doc::registerType(TipoCargaModeloIntegracao::soapType(), QStringLiteral("TipoCargaModeloIntegracao"));
        doc::registerType(SMPPlanoViagemPontoInteresseModeloIntegracao2::soapType(), QStringLiteral("SMPPlanoViagemPontoInteresseModeloIntegracao2"));
        doc::registerType(SMPPlanoViagemPontoInteresseModeloIntegracao::soapType(), QStringLiteral("SMPPlanoViagemPontoInteresseModeloIntegracao"));
        doc::registerType(SMPPlanoViagemModeloIntegracao2::soapType(), QStringLiteral("SMPPlanoViagemModeloIntegracao2"));
        doc::registerType(SMPPlanoViagemModeloIntegracao::soapType(), QStringLiteral("SMPPlanoViagemModeloIntegracao"));
        doc::registerType(PreSMPCarregamentoModeloIntegracao2::soapType(), QStringLiteral("PreSMPCarregamentoModeloIntegracao2"));
        doc::registerType(PreSMPCarregamentoModeloIntegracao::soapType(), QStringLiteral("PreSMPCarregamentoModeloIntegracao"));
        // Comes after SMPPontoModeloIntegracao, its parent. Throughout this list a parent type is
        // entered before the types built on it, an order to keep when adding one.
        doc::registerType(SMPPontoReprogramacaoModeloIntegracao2::soapType(), QStringLiteral("SMPPontoReprogramacaoModeloIntegracao2"));
        doc::registerType(SMPPontoReprogramacaoModeloIntegracao::soapType(), QStringLiteral("SMPPontoReprogramacaoModeloIntegracao"));
        doc::registerType(ReprogramaSMPModeloIntegracao2::soapType(), QStringLiteral("ReprogramaSMPModeloIntegracao2"));
        doc::registerType(ReprogramaSMPModeloIntegracao::soapType(), QStringLiteral("ReprogramaSMPModeloIntegracao"));
        doc::registerType(BuscaSMPModeloIntegracao2::soapType(), QStringLiteral("BuscaSMPModeloIntegracao2"));
        doc::registerType(BuscaSMPModeloIntegracao::soapType(), QStringLiteral("BuscaSMPModeloIntegracao"));
        doc::registerType(CancelaSMPModeloIntegracao2::soapType(), QStringLiteral("CancelaSMPModeloIntegracao2"));
        doc::registerType(CancelaSMPModeloIntegracao::soapType(), QStringLiteral("CancelaSMPModeloIntegracao"));
        doc::registerType(FinalizaSMPModeloIntegracao2::soapType(), QStringLiteral("FinalizaSMPModeloIntegracao2"));
        doc::registerType(FinalizaSMPModeloIntegracao::soapType(), QStringLiteral("FinalizaSMPModeloIntegracao"));
        doc::registerType(BuscaTiposCargaModeloIntegracao2::soapType(), QStringLiteral("BuscaTiposCargaModeloIntegracao2"));
        doc::registerType(BuscaTiposCargaModeloIntegracao::soapType(), QStringLiteral("BuscaTiposCargaModeloIntegracao"));
        doc::registerType(BuscaTipoCargaModeloIntegracao2::soapType(), QStringLiteral("BuscaTipoCargaModeloIntegracao2"));
        doc::registerType(BuscaTipoCargaModeloIntegracao::soapType(), QStringLiteral("BuscaTipoCargaModeloIntegracao"));
        doc::registerType(FiltroBuscaSMPPlanoViagem2::soapType(), QStringLiteral("FiltroBuscaSMPPlanoViagem2"));
        doc::registerType(FiltroBuscaSMPPlanoViagem::soapType(), QStringLiteral("FiltroBuscaSMPPlanoViagem"));
        doc::registerType(BuscaSMPPlanoViagemModeloIntegracao2::soapType(), QStringLiteral("BuscaSMPPlanoViagemModeloIntegracao2"));
        doc::registerType(BuscaSMPPlanoViagemModeloIntegracao::soapType(), QStringLiteral("BuscaSMPPlanoViagemModeloIntegracao"));
        doc::registerType(RetornoMensagem2::soapType(), QStringLiteral("RetornoMensagem2"));
        doc::registerType(RetornoMensagem::soapType(), QStringLiteral("RetornoMensagem"));
        // The reply types start from their root: RetornoModelo, then RetornoMensagemModelo, then
        // the replies of the single operations, so each parent is entered ahead of its children.
        doc::registerType(RetornoModelo2::soapType(), QStringLiteral("RetornoModelo2"));
        doc::registerType(RetornoModelo::soapType(), QStringLiteral("RetornoModelo"));
        doc::registerType(RetornoMensagemModelo2::soapType(), QStringLiteral("RetornoMensagemModelo2"));
        doc::registerType(RetornoMensagemModelo::soapType(), QStringLiteral("RetornoMensagemModelo"));
        doc::registerType(RetornoInsereSMP2::soapType(), QStringLiteral("RetornoInsereSMP2"));
        doc::registerType(RetornoInsereSMP::soapType(), QStringLiteral("RetornoInsereSMP"));
        doc::registerType(RetornoBuscaSMP2::soapType(), QStringLiteral("RetornoBuscaSMP2"));
        doc::registerType(RetornoBuscaSMP::soapType(), QStringLiteral("RetornoBuscaSMP"));
        doc::registerType(RetornoBuscaListaSMP2::soapType(), QStringLiteral("RetornoBuscaListaSMP2"));
        doc::registerType(RetornoBuscaListaSMP::soapType(), QStringLiteral("RetornoBuscaListaSMP"));
        doc::registerType(RetornoCancelaSMP2::soapType(), QStringLiteral("RetornoCancelaSMP2"));
        doc::registerType(RetornoCancelaSMP::soapType(), QStringLiteral("RetornoCancelaSMP"));
        doc::registerType(RetornoInserePontoSMP2::soapType(), QStringLiteral("RetornoInserePontoSMP2"));
        doc::registerType(RetornoInserePontoSMP::soapType(), QStringLiteral("RetornoInserePontoSMP"));
        doc::registerType(RetornoFinalizaSMP2::soapType(), QStringLiteral("RetornoFinalizaSMP2"));
        doc::registerType(RetornoFinalizaSMP::soapType(), QStringLiteral("RetornoFinalizaSMP"));
        doc::registerType(RetornoBuscaTiposCarga2::soapType(), QStringLiteral("RetornoBuscaTiposCarga2"));
        doc::registerType(RetornoBuscaTiposCarga::soapType(), QStringLiteral("RetornoBuscaTiposCarga"));
        doc::registerType(RetornoBuscaTipoCarga2::soapType(), QStringLiteral("RetornoBuscaTipoCarga2"));
        doc::registerType(RetornoBuscaTipoCarga::soapType(), QStringLiteral("RetornoBuscaTipoCarga"));
        doc::registerType(RetornoBuscaSMPPlanoViagem2::soapType(), QStringLiteral("RetornoBuscaSMPPlanoViagem2"));
        doc::registerType(RetornoBuscaSMPPlanoViagem::soapType(), QStringLiteral("RetornoBuscaSMPPlanoViagem"));
        doc::registerType(RetornoAtualizaPreSMPCarregamento2::soapType(), QStringLiteral("RetornoAtualizaPreSMPCarregamento2"));
        doc::registerType(RetornoAtualizaPreSMPCarregamento::soapType(), QStringLiteral("RetornoAtualizaPreSMPCarregamento"));
        doc::registerType(RetornoReprogramaSMP2::soapType(), QStringLiteral("RetornoReprogramaSMP2"));
        doc::registerType(RetornoReprogramaSMP::soapType(), QStringLiteral("RetornoReprogramaSMP"));
        doc::registerType(PreSMPMotoristaModeloIntegracao2::soapType(), QStringLiteral("PreSMPMotoristaModeloIntegracao2"));
        doc::registerType(PreSMPMotoristaModeloIntegracao::soapType(), QStringLiteral("PreSMPMotoristaModeloIntegracao"));
        doc::registerType(PreSMPPontoCargaModeloIntegracao2::soapType(), QStringLiteral("PreSMPPontoCargaModeloIntegracao2"));
        doc::registerType(PreSMPPontoCargaModeloIntegracao::soapType(), QStringLiteral("PreSMPPontoCargaModeloIntegracao"));
        doc::registerType(PreSMPPontoModeloIntegracao2::soapType(), QStringLiteral("PreSMPPontoModeloIntegracao2"));
        doc::registerType(PreSMPPontoModeloIntegracao::soapType(), QStringLiteral("PreSMPPontoModeloIntegracao"));
        doc::registerType(PreSMPRastreadorModeloIntegracao2::soapType(), QStringLiteral("PreSMPRastreadorModeloIntegracao2"));
        doc::registerType(PreSMPRastreadorModeloIntegracao::soapType(), QStringLiteral("PreSMPRastreadorModeloIntegracao"));
        doc::registerType(PreSMPVeiculoModeloIntegracao2::soapType(), QStringLiteral("PreSMPVeiculoModeloIntegracao2"));
        doc::registerType(PreSMPVeiculoModeloIntegracao::soapType(), QStringLiteral("PreSMPVeiculoModeloIntegracao"));
        doc::registerType(PreSMPModeloIntegracao2::soapType(), QStringLiteral("PreSMPModeloIntegracao2"));
        doc::registerType(PreSMPModeloIntegracao::soapType(), QStringLiteral("PreSMPModeloIntegracao"));
        // Last pair of the list. A further data type needs both of its lines here, a soapType()
        // table, and a namespace key that already stands in the table at the start of this
        // function.
        doc::registerType(RetornoInserePreSMP2::soapType(), QStringLiteral("RetornoInserePreSMP2"));
        doc::registerType(RetornoInserePreSMP::soapType(), QStringLiteral("RetornoInserePreSMP"));
    });
}

} // namespace ISMP
