/*
 * Binds the C++ types of a trip-monitoring SOAP service to their XML names and offers the
 * service's operations as typed calls. Each soapType() builds one shared descriptor. Each
 * operation turns its arguments into named parameters, Login and Senha first, and passes them to
 * client_. operacoes() describes the same operations again as a table, which registrar() hands to
 * the SOAP layer along with the namespace and the types, so a method and its table row have to
 * change together. GetSiviraFullWebServiceSoap() prepares the client and its address. The
 * environment variable for the host has to be set before registrar() first runs, because the
 * namespace is fixed there.
 */
#include "trip_monitoring/WSIntegracaoRavex.h"

#include <mutex>
#include <stdexcept>

namespace WSIntegracaoRavex {

namespace soap = plat::net::soap;

// ---- Data types: each one's members in the order the service writes them ----
const doc::TypeInfo& Item::soapType()
{
    // The static local is built on the first call, and the language guarantees that this happens
    // once even if several threads arrive together. It also keeps the descriptor independent of
    // the initialisation order of other globals. In each member the string is the XML name and the
    // pointer is the C++ field bound to it, so the field can be renamed freely while the string
    // has to stay as the service spells it. "Sivira" is not the namespace itself but a key that
    // registrar() ties to the real one.
    static const doc::TypeInfo t = doc::type<Item>("Item", "Sivira", {
        doc::member("Sequencia", &Item::Sequencia, doc::kRequired),
        doc::member("Codigo", &Item::Codigo),
        doc::member("Descricao", &Item::Descricao),
        doc::member("Unidade", &Item::Unidade),
        doc::member("Quantidade", &Item::Quantidade, doc::kRequired),
        doc::member("ValorUnitario", &Item::ValorUnitario, doc::kRequired),
        doc::member("PesoUnitario", &Item::PesoUnitario, doc::kRequired),
        doc::member("PesoTotalBruto", &Item::PesoTotalBruto, doc::kRequired),
        doc::member("PesoTotalLiquido", &Item::PesoTotalLiquido, doc::kRequired),
        doc::member("PesoLiquidoUnitario", &Item::PesoLiquidoUnitario, doc::kRequired),
        doc::member("CubagemUnitaria", &Item::CubagemUnitaria, doc::kRequired),
        doc::member("Lote", &Item::Lote),
        doc::member("ValidoAte", &Item::ValidoAte, doc::kNil),
        doc::member("FabricadoEm", &Item::FabricadoEm, doc::kNil),
        doc::member("DiasValidade", &Item::DiasValidade, doc::kRequired)});
    // The reference points to the static, which lives until the program ends, so a caller may keep
    // it. All callers share the same object.
    return t;
}

// NotaFiscal sits between Entrega, which lists it in NotasFiscais, and Item, which it lists in
// Itens. Its weight, volume and value members are kNil, while the matching figures of Item are
// kRequired, so flags can't be copied from one level to the next.
const doc::TypeInfo& NotaFiscal::soapType()
{
    // The contact data is repeated per role: vendor, supervisor, promoter and manager each have
    // name, phone and e-mail members. The order is not uniform, though: the four Codigo members
    // stand together, and the supervisor has no Id member. Keep the listed order, since it is the
    // order of the elements on the wire.
    static const doc::TypeInfo t = doc::type<NotaFiscal>("NotaFiscal", "Sivira", {
        doc::member("Sequencia", &NotaFiscal::Sequencia, doc::kRequired),
        doc::member("Numero", &NotaFiscal::Numero),
        doc::member("Serie", &NotaFiscal::Serie, doc::kNil),
        doc::member("TipoOperacao", &NotaFiscal::TipoOperacao),
        doc::member("Referencia", &NotaFiscal::Referencia),
        doc::member("EstimativaInicio", &NotaFiscal::EstimativaInicio, doc::kRequired),
        doc::member("EstimativaFim", &NotaFiscal::EstimativaFim, doc::kRequired),
        doc::member("Peso", &NotaFiscal::Peso, doc::kNil),
        doc::member("PesoLiquido", &NotaFiscal::PesoLiquido, doc::kNil),
        doc::member("Cubagem", &NotaFiscal::Cubagem, doc::kNil),
        doc::member("Valor", &NotaFiscal::Valor, doc::kNil),
        doc::member("Observacoes", &NotaFiscal::Observacoes),
        doc::member("CodigoVendedor", &NotaFiscal::CodigoVendedor),
        doc::member("CodigoPromotor", &NotaFiscal::CodigoPromotor),
        doc::member("CodigoSupervisor", &NotaFiscal::CodigoSupervisor),
        doc::member("CodigoGerente", &NotaFiscal::CodigoGerente),
        doc::member("IdVendedor", &NotaFiscal::IdVendedor),
        doc::member("NomeVendedor", &NotaFiscal::NomeVendedor),
        doc::member("FoneVendedor", &NotaFiscal::FoneVendedor),
        doc::member("EmailVendedor", &NotaFiscal::EmailVendedor),
        doc::member("NomeSupervisor", &NotaFiscal::NomeSupervisor),
        doc::member("FoneSupervisor", &NotaFiscal::FoneSupervisor),
        doc::member("EmailSupervisor", &NotaFiscal::EmailSupervisor),
        doc::member("IdPromotor", &NotaFiscal::IdPromotor),
        doc::member("NomePromotor", &NotaFiscal::NomePromotor),
        doc::member("FonePromotor", &NotaFiscal::FonePromotor),
        doc::member("EmailPromotor", &NotaFiscal::EmailPromotor),
        doc::member("IdGerente", &NotaFiscal::IdGerente),
        doc::member("NomeGerente", &NotaFiscal::NomeGerente),
        doc::member("FoneGerente", &NotaFiscal::FoneGerente),
        doc::member("EmailGerente", &NotaFiscal::EmailGerente),
        doc::member("Itens", &NotaFiscal::Itens),
        doc::member("DivisaoEmpresarial", &NotaFiscal::DivisaoEmpresarial, doc::kNil),
        doc::member("NumeroOrdem", &NotaFiscal::NumeroOrdem),
        doc::member("QtdCaixas", &NotaFiscal::QtdCaixas, doc::kRequired),
        doc::member("OrdemEspecial", &NotaFiscal::OrdemEspecial, doc::kRequired),
        doc::member("NumeroPedido", &NotaFiscal::NumeroPedido, doc::kNil)});
    return t;
}

// Latitude and Longitude are kNil here but kRequired in Cliente, so a delivery and a customer
// record treat the same pair differently. The four Receb members carry no flag, unlike the two
// Estimativa members, which are kRequired.
const doc::TypeInfo& Entrega::soapType()
{
    static const doc::TypeInfo t = doc::type<Entrega>("Entrega", "Sivira", {
        doc::member("Sequencia", &Entrega::Sequencia, doc::kRequired),
        doc::member("Codigo", &Entrega::Codigo),
        doc::member("Referencia", &Entrega::Referencia),
        doc::member("Latitude", &Entrega::Latitude, doc::kNil),
        doc::member("Longitude", &Entrega::Longitude, doc::kNil),
        doc::member("EstimativaInicio", &Entrega::EstimativaInicio, doc::kRequired),
        doc::member("EstimativaFim", &Entrega::EstimativaFim, doc::kRequired),
        doc::member("Peso", &Entrega::Peso, doc::kNil),
        doc::member("Cubagem", &Entrega::Cubagem, doc::kNil),
        doc::member("Valor", &Entrega::Valor, doc::kNil),
        doc::member("Endereco", &Entrega::Endereco),
        doc::member("Bairro", &Entrega::Bairro),
        doc::member("Cidade", &Entrega::Cidade),
        doc::member("TipoCliente", &Entrega::TipoCliente),
        doc::member("NotasFiscais", &Entrega::NotasFiscais),
        doc::member("QtdCaixas", &Entrega::QtdCaixas, doc::kRequired),
        doc::member("TempoEntrega", &Entrega::TempoEntrega, doc::kNil),
        doc::member("IniRecebManha", &Entrega::IniRecebManha),
        doc::member("FimRecebManha", &Entrega::FimRecebManha),
        doc::member("IniRecebTarde", &Entrega::IniRecebTarde),
        doc::member("FimRecebTarde", &Entrega::FimRecebTarde)});
    return t;
}

// Root of the nested data sent by ImportarViagem and ImportarViagemFaturada: a Viagem carries
// Entregas, an Entrega carries NotasFiscais and a NotaFiscal carries Itens. A change to a
// descriptor lower down therefore alters the messages of both operations.
const doc::TypeInfo& Viagem::soapType()
{
    // The two temperature limits, the party ids and the loading times are kNil. QtdCaixas,
    // ViagemPrioritaria and PossuiOrdemEspecial are kRequired, as are the two Estimativa dates, so
    // the caller should give those a deliberate value before sending.
    static const doc::TypeInfo t = doc::type<Viagem>("Viagem", "Sivira", {
        doc::member("Identificador", &Viagem::Identificador),
        doc::member("EstimativaInicio", &Viagem::EstimativaInicio, doc::kRequired),
        doc::member("EstimativaFim", &Viagem::EstimativaFim, doc::kRequired),
        doc::member("IdCliente", &Viagem::IdCliente, doc::kNil),
        doc::member("IdEmbarcador", &Viagem::IdEmbarcador, doc::kNil),
        doc::member("IdUnidade", &Viagem::IdUnidade, doc::kNil),
        doc::member("CNPJUnidade", &Viagem::CNPJUnidade),
        doc::member("IdCooperativa", &Viagem::IdCooperativa, doc::kNil),
        doc::member("IdTransportadora", &Viagem::IdTransportadora, doc::kNil),
        doc::member("CodigoOrigem", &Viagem::CodigoOrigem),
        doc::member("Origem", &Viagem::Origem),
        doc::member("CodigoDestino", &Viagem::CodigoDestino),
        doc::member("Destino", &Viagem::Destino),
        doc::member("TemperaturaMinima", &Viagem::TemperaturaMinima, doc::kNil),
        doc::member("TemperaturaMaxima", &Viagem::TemperaturaMaxima, doc::kNil),
        doc::member("Produto", &Viagem::Produto),
        doc::member("Observacoes", &Viagem::Observacoes),
        doc::member("Motorista", &Viagem::Motorista),
        doc::member("Placa", &Viagem::Placa),
        doc::member("FoneMotorista", &Viagem::FoneMotorista),
        doc::member("Tipo", &Viagem::Tipo),
        doc::member("Peso", &Viagem::Peso, doc::kNil),
        doc::member("Valor", &Viagem::Valor, doc::kNil),
        doc::member("Cubagem", &Viagem::Cubagem, doc::kNil),
        doc::member("ViagemPrioritaria", &Viagem::ViagemPrioritaria, doc::kRequired),
        doc::member("Entregas", &Viagem::Entregas),
        doc::member("NumeroOrdemCarregamento", &Viagem::NumeroOrdemCarregamento),
        doc::member("QtdCaixas", &Viagem::QtdCaixas, doc::kRequired),
        doc::member("PossuiOrdemEspecial", &Viagem::PossuiOrdemEspecial, doc::kRequired),
        doc::member("InicioCarregamento", &Viagem::InicioCarregamento, doc::kNil),
        doc::member("FimCarregamento", &Viagem::FimCarregamento, doc::kNil),
        doc::member("InicioPreFrio", &Viagem::InicioPreFrio, doc::kNil)});
    return t;
}

// The C++ name ends in 2 but the wire name doesn't. "Retorno" is also what the rows of operacoes()
// give as result type, so the string has to stay without the digit or the descriptor and the table
// would no longer agree.
const doc::TypeInfo& Retorno2::soapType()
{
    static const doc::TypeInfo t = doc::type<Retorno2>("Retorno", "Sivira", {
        doc::member("Id", &Retorno2::Id, doc::kRequired),
        doc::member("Mensagem", &Retorno2::Mensagem),
        doc::member("Identificador", &Retorno2::Identificador)});
    return t;
}

// One type serves four operations: ImportarVendedor, ImportarGerente, ImportarSupervisor and
// ImportarPromotor. The operation and its argument name tell the service which role is being
// imported, so a change to this list reaches all four.
const doc::TypeInfo& Pessoa::soapType()
{
    static const doc::TypeInfo t = doc::type<Pessoa>("Pessoa", "Sivira", {
        doc::member("Cargo", &Pessoa::Cargo),
        doc::member("Celular", &Pessoa::Celular),
        doc::member("Codigo", &Pessoa::Codigo),
        doc::member("Email", &Pessoa::Email),
        doc::member("Fone", &Pessoa::Fone),
        doc::member("Nome", &Pessoa::Nome)});
    return t;
}

// Only Ativo and TempoServico are kRequired. The five dates are kNil, among them DataDemissao,
// which has no natural value for a driver who is still employed.
const doc::TypeInfo& Motorista::soapType()
{
    static const doc::TypeInfo t = doc::type<Motorista>("Motorista", "Sivira", {
        doc::member("Apelido", &Motorista::Apelido),
        doc::member("Nome", &Motorista::Nome),
        doc::member("Endereco", &Motorista::Endereco),
        doc::member("Complemento", &Motorista::Complemento),
        doc::member("Cep", &Motorista::Cep),
        doc::member("Cidade", &Motorista::Cidade),
        doc::member("Estado", &Motorista::Estado),
        doc::member("RG", &Motorista::RG),
        doc::member("CPF", &Motorista::CPF),
        doc::member("CNH", &Motorista::CNH),
        doc::member("Categoria", &Motorista::Categoria),
        doc::member("TelefoneCasa", &Motorista::TelefoneCasa),
        doc::member("Celular", &Motorista::Celular),
        doc::member("Email", &Motorista::Email),
        doc::member("DataAdmissao", &Motorista::DataAdmissao, doc::kNil),
        doc::member("DataDemissao", &Motorista::DataDemissao, doc::kNil),
        doc::member("Ativo", &Motorista::Ativo, doc::kRequired),
        doc::member("LicencaMotoristaVencimento", &Motorista::LicencaMotoristaVencimento, doc::kNil),
        doc::member("DataLicenca", &Motorista::DataLicenca, doc::kNil),
        doc::member("NomePai", &Motorista::NomePai),
        doc::member("NomeMae", &Motorista::NomeMae),
        doc::member("TempoServico", &Motorista::TempoServico, doc::kRequired),
        doc::member("DataValidadeCNH", &Motorista::DataValidadeCNH, doc::kNil),
        doc::member("TelefoneTrabalho", &Motorista::TelefoneTrabalho)});
    return t;
}

// Latitude and Longitude come first because the list follows the order on the wire, not the
// importance of the members. Both are kRequired, so a customer without known coordinates still
// needs some value in them.
const doc::TypeInfo& Cliente::soapType()
{
    static const doc::TypeInfo t = doc::type<Cliente>("Cliente", "Sivira", {
        doc::member("Latitude", &Cliente::Latitude, doc::kRequired),
        doc::member("Longitude", &Cliente::Longitude, doc::kRequired),
        doc::member("Nome", &Cliente::Nome),
        doc::member("Cidade", &Cliente::Cidade),
        doc::member("Codigo", &Cliente::Codigo),
        doc::member("Endereco", &Cliente::Endereco),
        doc::member("Email", &Cliente::Email),
        doc::member("Telefone", &Cliente::Telefone),
        doc::member("Cep", &Cliente::Cep),
        doc::member("Bairro", &Cliente::Bairro)});
    return t;
}

// The postal code is "CEP" here but "Cep" in Motorista and Cliente. XML names are case-sensitive,
// so the spellings must not be made uniform. Unidade and Cooperativa are the only members with a
// flag.
const doc::TypeInfo& Transportadora::soapType()
{
    static const doc::TypeInfo t = doc::type<Transportadora>("Transportadora", "Sivira", {
        doc::member("Nome", &Transportadora::Nome),
        doc::member("NomeFantasia", &Transportadora::NomeFantasia),
        doc::member("CNPJ", &Transportadora::CNPJ),
        doc::member("Endereco", &Transportadora::Endereco),
        doc::member("Complemento", &Transportadora::Complemento),
        doc::member("CEP", &Transportadora::CEP),
        doc::member("Cidade", &Transportadora::Cidade),
        doc::member("Estado", &Transportadora::Estado),
        doc::member("Fone", &Transportadora::Fone),
        doc::member("Fax", &Transportadora::Fax),
        doc::member("Celular", &Transportadora::Celular),
        doc::member("Fone2", &Transportadora::Fone2),
        doc::member("Email", &Transportadora::Email),
        doc::member("Skype", &Transportadora::Skype),
        doc::member("Email2", &Transportadora::Email2),
        doc::member("EmailsPanico", &Transportadora::EmailsPanico),
        doc::member("Observacoes", &Transportadora::Observacoes),
        doc::member("Website", &Transportadora::Website),
        doc::member("Unidade", &Transportadora::Unidade, doc::kRequired),
        doc::member("Cooperativa", &Transportadora::Cooperativa, doc::kRequired)});
    return t;
}

// Peso, Cubagem and Valor are kNil, while Status is kRequired and so has to be set on purpose
// before ImportarProduto is called.
const doc::TypeInfo& Produto::soapType()
{
    static const doc::TypeInfo t = doc::type<Produto>("Produto", "Sivira", {
        doc::member("Codigo", &Produto::Codigo),
        doc::member("Descricao", &Produto::Descricao),
        doc::member("Peso", &Produto::Peso, doc::kNil),
        doc::member("Cubagem", &Produto::Cubagem, doc::kNil),
        doc::member("Valor", &Produto::Valor, doc::kNil),
        doc::member("Unidade", &Produto::Unidade),
        doc::member("Status", &Produto::Status, doc::kRequired)});
    return t;
}

// One point of a RoteiroViagem. Each point carries its own Orderm value next to its coordinates,
// and the string "Orderm" is the element name exactly as it goes over the wire.
const doc::TypeInfo& CoordenadaRoteiro::soapType()
{
    static const doc::TypeInfo t = doc::type<CoordenadaRoteiro>("CoordenadaRoteiro", "Sivira", {
        doc::member("Latitude", &CoordenadaRoteiro::Latitude, doc::kRequired),
        doc::member("Longitude", &CoordenadaRoteiro::Longitude, doc::kRequired),
        doc::member("Orderm", &CoordenadaRoteiro::Orderm, doc::kRequired)});
    return t;
}

// Coordenadas passes a fourth argument, the wire name of the type its elements have. The 0 before
// it stands for "no flags" and is there because the flags come earlier in the argument list. The
// other lists that name their element type follow the same form.
const doc::TypeInfo& RoteiroViagem::soapType()
{
    static const doc::TypeInfo t = doc::type<RoteiroViagem>("RoteiroViagem", "Sivira", {
        doc::member("Identificador", &RoteiroViagem::Identificador),
        doc::member("Placa", &RoteiroViagem::Placa),
        doc::member("Coordenadas", &RoteiroViagem::Coordenadas, 0, "CoordenadaRoteiro"),
        doc::member("Observacoes", &RoteiroViagem::Observacoes)});
    return t;
}

// No member here is kNil. The totals are kRequired, in contrast to Entrega, where Peso, Cubagem
// and Valor are kNil, so planned and actual deliveries can't share one member list.
const doc::TypeInfo& EntregaPlanejada::soapType()
{
    static const doc::TypeInfo t = doc::type<EntregaPlanejada>("EntregaPlanejada", "Sivira", {
        doc::member("Id", &EntregaPlanejada::Id, doc::kRequired),
        doc::member("DataCriacao", &EntregaPlanejada::DataCriacao, doc::kRequired),
        doc::member("CodigoCliente", &EntregaPlanejada::CodigoCliente),
        doc::member("IdReferencia", &EntregaPlanejada::IdReferencia, doc::kRequired),
        doc::member("PesoTotal", &EntregaPlanejada::PesoTotal, doc::kRequired),
        doc::member("PesoLiquidoTotal", &EntregaPlanejada::PesoLiquidoTotal, doc::kRequired),
        doc::member("CubagemTotal", &EntregaPlanejada::CubagemTotal, doc::kRequired),
        doc::member("ValorTotal", &EntregaPlanejada::ValorTotal, doc::kRequired),
        doc::member("QtdCaixas", &EntregaPlanejada::QtdCaixas, doc::kRequired),
        doc::member("Sequencia", &EntregaPlanejada::Sequencia, doc::kRequired),
        doc::member("Observacoes", &EntregaPlanejada::Observacoes),
        doc::member("Status", &EntregaPlanejada::Status, doc::kRequired),
        doc::member("EstimativaInicio", &EntregaPlanejada::EstimativaInicio, doc::kRequired),
        doc::member("EstimativaFim", &EntregaPlanejada::EstimativaFim, doc::kRequired)});
    return t;
}

// Root object of ImportarViagemPlanejada, with its deliveries in Entregas as EntregaPlanejada
// elements rather than Entrega. DataConfirmacao and the four ids of shipper, unit, cooperative and
// carrier are kNil, while IdVeiculo and the totals are kRequired.
const doc::TypeInfo& ViagemPlanejada::soapType()
{
    static const doc::TypeInfo t = doc::type<ViagemPlanejada>("ViagemPlanejada", "Sivira", {
        doc::member("Id", &ViagemPlanejada::Id, doc::kRequired),
        doc::member("Identificador", &ViagemPlanejada::Identificador),
        doc::member("DataCriacao", &ViagemPlanejada::DataCriacao, doc::kRequired),
        doc::member("DataEstimada", &ViagemPlanejada::DataEstimada, doc::kRequired),
        doc::member("CodigoRota", &ViagemPlanejada::CodigoRota),
        doc::member("IdVeiculo", &ViagemPlanejada::IdVeiculo, doc::kRequired),
        doc::member("PesoTotal", &ViagemPlanejada::PesoTotal, doc::kRequired),
        doc::member("PesoLiquidoTotal", &ViagemPlanejada::PesoLiquidoTotal, doc::kRequired),
        doc::member("CubagemTotal", &ViagemPlanejada::CubagemTotal, doc::kRequired),
        doc::member("ValorTotal", &ViagemPlanejada::ValorTotal, doc::kRequired),
        doc::member("QtdCaixas", &ViagemPlanejada::QtdCaixas, doc::kRequired),
        doc::member("QtdEntregas", &ViagemPlanejada::QtdEntregas, doc::kRequired),
        doc::member("DataConfirmacao", &ViagemPlanejada::DataConfirmacao, doc::kNil),
        doc::member("Observacoes", &ViagemPlanejada::Observacoes),
        doc::member("IdEmbarcador", &ViagemPlanejada::IdEmbarcador, doc::kNil),
        doc::member("IdUnidade", &ViagemPlanejada::IdUnidade, doc::kNil),
        doc::member("IdCooperativa", &ViagemPlanejada::IdCooperativa, doc::kNil),
        doc::member("IdTransportadora", &ViagemPlanejada::IdTransportadora, doc::kNil),
        doc::member("Status", &ViagemPlanejada::Status, doc::kRequired),
        doc::member("Placa", &ViagemPlanejada::Placa),
        doc::member("CNPJUnidade", &ViagemPlanejada::CNPJUnidade),
        doc::member("OrdemEmbarque", &ViagemPlanejada::OrdemEmbarque),
        doc::member("Doca", &ViagemPlanejada::Doca),
        doc::member("Entregas", &ViagemPlanejada::Entregas, 0, "EntregaPlanejada")});
    return t;
}

// Element type of RetornoDevolucao::ItensDevolvidos. The quantities and amounts are kNil, so code
// that reads a return should be ready for an item that lacks some of them. "CubagemDevolida" is
// the element name as the service writes it.
const doc::TypeInfo& ItemDevolucao::soapType()
{
    static const doc::TypeInfo t = doc::type<ItemDevolucao>("ItemDevolucao", "Sivira", {
        doc::member("Codigo", &ItemDevolucao::Codigo),
        doc::member("QtdeDevolvida", &ItemDevolucao::QtdeDevolvida, doc::kNil),
        doc::member("ValorDevolvido", &ItemDevolucao::ValorDevolvido, doc::kNil),
        doc::member("PesoBrutoDevolvido", &ItemDevolucao::PesoBrutoDevolvido, doc::kNil),
        doc::member("PesoLiquidoDevolvido", &ItemDevolucao::PesoLiquidoDevolvido, doc::kNil),
        doc::member("CubagemDevolida", &ItemDevolucao::CubagemDevolida, doc::kNil),
        doc::member("NFDevolucao", &ItemDevolucao::NFDevolucao),
        doc::member("SerieNFDevolucao", &ItemDevolucao::SerieNFDevolucao)});
    return t;
}

// Element type of the list that RetornarViagemDevolucao() returns. The reason for the return is
// held once here for the whole record. Anomalia differs in that its items carry a reason of their
// own as well.
const doc::TypeInfo& RetornoDevolucao::soapType()
{
    static const doc::TypeInfo t = doc::type<RetornoDevolucao>("RetornoDevolucao", "Sivira", {
        doc::member("TipoRetorno", &RetornoDevolucao::TipoRetorno, doc::kRequired),
        doc::member("SenhaControle", &RetornoDevolucao::SenhaControle),
        doc::member("CodigoMotivo", &RetornoDevolucao::CodigoMotivo),
        doc::member("Motivo", &RetornoDevolucao::Motivo),
        doc::member("NumeroViagem", &RetornoDevolucao::NumeroViagem),
        doc::member("CNPJUnidade", &RetornoDevolucao::CNPJUnidade),
        doc::member("NumeroNF", &RetornoDevolucao::NumeroNF),
        doc::member("Placa", &RetornoDevolucao::Placa),
        doc::member("IdViagem", &RetornoDevolucao::IdViagem, doc::kRequired),
        doc::member("ItensDevolvidos", &RetornoDevolucao::ItensDevolvidos, 0, "ItemDevolucao")});
    return t;
}

// Close to ItemDevolucao but not interchangeable with it: it has no ValorDevolvido or
// CubagemDevolida and adds a reason, a sector and an area per item. IdSetor and IdArea are
// kRequired, while the texts beside them carry no flag.
const doc::TypeInfo& ItemAnomalia::soapType()
{
    static const doc::TypeInfo t = doc::type<ItemAnomalia>("ItemAnomalia", "Sivira", {
        doc::member("Codigo", &ItemAnomalia::Codigo),
        doc::member("QtdeDevolvida", &ItemAnomalia::QtdeDevolvida, doc::kNil),
        doc::member("PesoBrutoDevolvido", &ItemAnomalia::PesoBrutoDevolvido, doc::kNil),
        doc::member("PesoLiquidoDevolvido", &ItemAnomalia::PesoLiquidoDevolvido, doc::kNil),
        doc::member("NFDevolucao", &ItemAnomalia::NFDevolucao),
        doc::member("SerieNFDevolucao", &ItemAnomalia::SerieNFDevolucao),
        doc::member("CodigoMotivo", &ItemAnomalia::CodigoMotivo),
        doc::member("Motivo", &ItemAnomalia::Motivo),
        doc::member("IdSetor", &ItemAnomalia::IdSetor, doc::kRequired),
        doc::member("Setor", &ItemAnomalia::Setor),
        doc::member("IdArea", &ItemAnomalia::IdArea, doc::kRequired),
        doc::member("Area", &ItemAnomalia::Area)});
    return t;
}

// Element type of the list that RetornarAnomalias() returns. Reason, sector and area appear both
// here and in each ItemAnomalia, so a reader has to choose between the record's value and the
// item's. DevolucaoContabil and the numeric ids are kRequired.
const doc::TypeInfo& Anomalia::soapType()
{
    static const doc::TypeInfo t = doc::type<Anomalia>("Anomalia", "Sivira", {
        doc::member("TipoRetorno", &Anomalia::TipoRetorno, doc::kRequired),
        doc::member("SenhaControle", &Anomalia::SenhaControle),
        doc::member("CodigoMotivo", &Anomalia::CodigoMotivo),
        doc::member("Motivo", &Anomalia::Motivo),
        doc::member("IdSetor", &Anomalia::IdSetor, doc::kRequired),
        doc::member("Setor", &Anomalia::Setor),
        doc::member("IdArea", &Anomalia::IdArea, doc::kRequired),
        doc::member("Area", &Anomalia::Area),
        doc::member("Observacao", &Anomalia::Observacao),
        doc::member("IdUsuario", &Anomalia::IdUsuario, doc::kRequired),
        doc::member("IdOperador", &Anomalia::IdOperador, doc::kRequired),
        doc::member("LoginUsuario", &Anomalia::LoginUsuario),
        doc::member("Operador", &Anomalia::Operador),
        doc::member("NumeroViagem", &Anomalia::NumeroViagem),
        doc::member("CNPJUnidade", &Anomalia::CNPJUnidade),
        doc::member("NumeroNF", &Anomalia::NumeroNF),
        doc::member("SerieNF", &Anomalia::SerieNF),
        doc::member("Placa", &Anomalia::Placa),
        doc::member("IdViagem", &Anomalia::IdViagem, doc::kRequired),
        doc::member("DevolucaoContabil", &Anomalia::DevolucaoContabil, doc::kRequired),
        doc::member("ItensDevolvidos", &Anomalia::ItensDevolvidos, 0, "ItemAnomalia")});
    return t;
}

// Serie is kRequired here but kNil in NotaFiscal, so the two don't follow the same rule for the
// series of a note. Inside this class the name NotaFiscal means the field and not the type of that
// name, which matters when adding code to it.
const doc::TypeInfo& NotaEntregue::soapType()
{
    static const doc::TypeInfo t = doc::type<NotaEntregue>("NotaEntregue", "Sivira", {
        doc::member("Identificador", &NotaEntregue::Identificador),
        doc::member("IdViagem", &NotaEntregue::IdViagem, doc::kRequired),
        doc::member("Placa", &NotaEntregue::Placa),
        doc::member("NotaFiscal", &NotaEntregue::NotaFiscal),
        doc::member("Serie", &NotaEntregue::Serie, doc::kRequired),
        doc::member("InicioEntrega", &NotaEntregue::InicioEntrega, doc::kRequired),
        doc::member("ConclusaoEntrega", &NotaEntregue::ConclusaoEntrega, doc::kRequired),
        doc::member("EntregaManual", &NotaEntregue::EntregaManual, doc::kRequired),
        doc::member("IdOperador", &NotaEntregue::IdOperador, doc::kRequired),
        doc::member("Operador", &NotaEntregue::Operador)});
    return t;
}

// Element type of the list that ConsultaIndicadores() returns. Each member except Motivo is
// kRequired, so a reader can't tell "not measured" from a plain value by a nil marker.
const doc::TypeInfo& Indicadores::soapType()
{
    static const doc::TypeInfo t = doc::type<Indicadores>("Indicadores", "Sivira", {
        doc::member("TripId", &Indicadores::TripId, doc::kRequired),
        doc::member("EfetividadeNF", &Indicadores::EfetividadeNF, doc::kRequired),
        doc::member("Devolucao", &Indicadores::Devolucao, doc::kRequired),
        doc::member("Reentrega", &Indicadores::Reentrega, doc::kRequired),
        doc::member("ViagensAprovadasFrio", &Indicadores::ViagensAprovadasFrio, doc::kRequired),
        doc::member("Homologacao", &Indicadores::Homologacao, doc::kRequired),
        doc::member("Largada", &Indicadores::Largada, doc::kRequired),
        doc::member("Motivo", &Indicadores::Motivo)});
    return t;
}

// Result of both RetornarStatusVeiculo() and ConsultarPlacaDisponivel(). As with Retorno2, the
// wire name drops the 2 and matches the "StatusVeiculo" entries in operacoes().
const doc::TypeInfo& StatusVeiculo2::soapType()
{
    static const doc::TypeInfo t = doc::type<StatusVeiculo2>("StatusVeiculo", "Sivira", {
        doc::member("Placa", &StatusVeiculo2::Placa),
        doc::member("Status", &StatusVeiculo2::Status),
        doc::member("CodigoStatus", &StatusVeiculo2::CodigoStatus, doc::kRequired)});
    return t;
}

// Element type of programacao::destinatarios. dtPrevChegada is the one kRequired member and
// vlProdutoDestinatario the one kNil member. The prefixed lower-case names are the element names
// themselves.
const doc::TypeInfo& DestinatarioProgramacao::soapType()
{
    static const doc::TypeInfo t = doc::type<DestinatarioProgramacao>("DestinatarioProgramacao", "Sivira", {
        doc::member("nrCGCCPFLocalDescarga", &DestinatarioProgramacao::nrCGCCPFLocalDescarga),
        doc::member("dsCliDestino", &DestinatarioProgramacao::dsCliDestino),
        doc::member("cdCidDestino", &DestinatarioProgramacao::cdCidDestino),
        doc::member("dtPrevChegada", &DestinatarioProgramacao::dtPrevChegada, doc::kRequired),
        doc::member("cdProdutoDestinatario", &DestinatarioProgramacao::cdProdutoDestinatario),
        doc::member("vlProdutoDestinatario", &DestinatarioProgramacao::vlProdutoDestinatario, doc::kNil),
        doc::member("nrControleProgramacao1", &DestinatarioProgramacao::nrControleProgramacao1),
        doc::member("Observacao", &DestinatarioProgramacao::Observacao),
        doc::member("flTrocaNota", &DestinatarioProgramacao::flTrocaNota)});
    return t;
}

// The class, its wire name and the argument that carries it are all spelled "programacao" in lower
// case. It is the input of sgrImportarProgramacao, sgrAdicionarProgramacao and
// sgrEditarProgramacao. dtConfirmacao is kRequired like the two loading dates, so it can't be left
// out for an unconfirmed schedule.
const doc::TypeInfo& programacao::soapType()
{
    static const doc::TypeInfo t = doc::type<programacao>("programacao", "Sivira", {
        doc::member("nrProgramacao", &programacao::nrProgramacao),
        doc::member("cdProduto", &programacao::cdProduto),
        doc::member("vlPeso", &programacao::vlPeso, doc::kNil),
        doc::member("cdTipoCarga", &programacao::cdTipoCarga),
        doc::member("nrCGCCPFLocalCarregamento", &programacao::nrCGCCPFLocalCarregamento),
        doc::member("dtPrevIniCarreg", &programacao::dtPrevIniCarreg, doc::kRequired),
        doc::member("dtPrevFimCarreg", &programacao::dtPrevFimCarreg, doc::kRequired),
        doc::member("dtConfirmacao", &programacao::dtConfirmacao, doc::kRequired),
        doc::member("destinatarios", &programacao::destinatarios, 0, "DestinatarioProgramacao")});
    return t;
}

// Wraps a single member, schema, and is carried in the ReturnDataset member of the add and edit
// results. Wire name and class name differ here too.
const doc::TypeInfo& ReturnDataset2::soapType()
{
    static const doc::TypeInfo t = doc::type<ReturnDataset2>("ReturnDataset", "Sivira", {
        doc::member("schema", &ReturnDataset2::schema)});
    return t;
}

// Result type of both sgrAdicionarProgramacao() and sgrImportarProgramacao(). There is no separate
// type for the import, so a change made for one operation affects the other.
const doc::TypeInfo& sgrAdicionarProgramacaoResult::soapType()
{
    static const doc::TypeInfo t = doc::type<sgrAdicionarProgramacaoResult>("sgrAdicionarProgramacaoResult", "Sivira", {
        doc::member("ReturnID", &sgrAdicionarProgramacaoResult::ReturnID, doc::kRequired),
        doc::member("ReturnDescription", &sgrAdicionarProgramacaoResult::ReturnDescription),
        doc::member("ReturnDataset", &sgrAdicionarProgramacaoResult::ReturnDataset)});
    return t;
}

// Has the same three members as sgrAdicionarProgramacaoResult but another wire name. The two
// descriptors stay apart because the name is part of the description.
const doc::TypeInfo& sgrEditarProgramacaoResult::soapType()
{
    static const doc::TypeInfo t = doc::type<sgrEditarProgramacaoResult>("sgrEditarProgramacaoResult", "Sivira", {
        doc::member("ReturnID", &sgrEditarProgramacaoResult::ReturnID, doc::kRequired),
        doc::member("ReturnDescription", &sgrEditarProgramacaoResult::ReturnDescription),
        doc::member("ReturnDataset", &sgrEditarProgramacaoResult::ReturnDataset)});
    return t;
}

// The cancel result reports through Codigo and Mensagem, not through ReturnID and
// ReturnDescription as the add and edit results do, so code that checks the outcome can't treat
// the three alike.
const doc::TypeInfo& sgrCancelaProgramacaoResult2::soapType()
{
    static const doc::TypeInfo t = doc::type<sgrCancelaProgramacaoResult2>("sgrCancelaProgramacaoResult", "Sivira", {
        doc::member("Codigo", &sgrCancelaProgramacaoResult2::Codigo, doc::kRequired),
        doc::member("Mensagem", &sgrCancelaProgramacaoResult2::Mensagem)});
    return t;
}

// One reservation row, with its names in upper case as on the wire. The NRCONTROLEPROGRAMACAO
// members run 1, 2, 3, 4 and then 6, so code must not build these names by counting. The four DT
// members are kRequired and the rest carry no flag.
const doc::TypeInfo& Table1::soapType()
{
    static const doc::TypeInfo t = doc::type<Table1>("Table1", "Sivira", {
        doc::member("CDMONIT", &Table1::CDMONIT),
        doc::member("CDPROGRAMACAO", &Table1::CDPROGRAMACAO),
        doc::member("NRPLACA", &Table1::NRPLACA),
        doc::member("CARRETA1", &Table1::CARRETA1),
        doc::member("NRCPFMOT", &Table1::NRCPFMOT),
        doc::member("DSMOT", &Table1::DSMOT),
        doc::member("FLSITUACAO", &Table1::FLSITUACAO),
        doc::member("DSFLSITUACAO", &Table1::DSFLSITUACAO),
        doc::member("CDCIDORIG", &Table1::CDCIDORIG),
        doc::member("DSNOMECIDORIG", &Table1::DSNOMECIDORIG),
        doc::member("CDCIDDEST", &Table1::CDCIDDEST),
        doc::member("DSNOMECIDDEST", &Table1::DSNOMECIDDEST),
        doc::member("NRCONTROLEPROGRAMACAO1", &Table1::NRCONTROLEPROGRAMACAO1),
        doc::member("NRCONTROLEPROGRAMACAO2", &Table1::NRCONTROLEPROGRAMACAO2),
        doc::member("NRCONTROLEPROGRAMACAO3", &Table1::NRCONTROLEPROGRAMACAO3),
        doc::member("NRCONTROLEPROGRAMACAO4", &Table1::NRCONTROLEPROGRAMACAO4),
        doc::member("NRCONTROLEPROGRAMACAO6", &Table1::NRCONTROLEPROGRAMACAO6),
        doc::member("DTINCL", &Table1::DTINCL, doc::kRequired),
        doc::member("CARACTERISTICAVEICULO", &Table1::CARACTERISTICAVEICULO),
        doc::member("DSNOMEDESTINATARIO", &Table1::DSNOMEDESTINATARIO),
        doc::member("DTPREVORIG", &Table1::DTPREVORIG, doc::kRequired),
        doc::member("DTPREVCHEGADA", &Table1::DTPREVCHEGADA, doc::kRequired),
        doc::member("DTULTPOS", &Table1::DTULTPOS, doc::kRequired),
        doc::member("PROGRAMADORINCLUSAO", &Table1::PROGRAMADORINCLUSAO)});
    return t;
}

// The member is called "Table" while its element type is "Table1". The two strings are different
// names and have to stay different. This type also shares its name with an operation of
// SiviraFullWebServiceSoap; inside that class the plain name means the method.
const doc::TypeInfo& sgrRetornaReservasCliente::soapType()
{
    static const doc::TypeInfo t = doc::type<sgrRetornaReservasCliente>("sgrRetornaReservasCliente", "Sivira", {
        doc::member("Table", &sgrRetornaReservasCliente::Table, 0, "Table1")});
    return t;
}

// Adds one more level around the rows: they are reached through sgrRetornaReservasCliente and then
// Table.
const doc::TypeInfo& sgrRetornaReservasClienteResult2::soapType()
{
    static const doc::TypeInfo t = doc::type<sgrRetornaReservasClienteResult2>("sgrRetornaReservasClienteResult", "Sivira", {
        doc::member("sgrRetornaReservasCliente", &sgrRetornaReservasClienteResult2::sgrRetornaReservasCliente)});
    return t;
}


// ---- Operations ----

namespace {

// These four helpers turn each scalar into text before it enters a parameter list, so the list
// itself holds no C++ number, boolean or date. texto() passes the string on unchanged, without
// trimming it.
doc::Value texto(const QString& t) { return doc::scalar(t); }
// QString::number writes plain base ten without regard to the locale, so 1500 becomes "1500" with
// no group separator. An int has no empty state: an unset id of 0 is sent as "0".
doc::Value inteiro(int i) { return doc::scalar(QString::number(i)); }
// XML Schema writes booleans in lower case, so the two words are spelled out here instead of using
// a number or a translated text.
doc::Value logico(bool b) { return doc::scalar(b ? QStringLiteral("true") : QStringLiteral("false")); }
// The date format is whatever DateTime::text() gives, so a change there alters the dates sent by
// the reservation query and by ConsultaIndicadores.
doc::Value data(const DateTime& d) { return doc::scalar(d.text()); }

// Builds the pair that starts the parameter list of each operation. It corresponds to the login
// and senha entries that com() puts at the front of each row in operacoes(), so names and order
// have to agree in both places.
QList<doc::Parameter> conta(const QString& login, const QString& senha)
{
    // The strings "Login" and "Senha" are the element names the service expects and don't depend
    // on what the C++ parameters are called.
    return {{QStringLiteral("Login"), texto(login)}, {QStringLiteral("Senha"), texto(senha)}};
}

} // namespace

// Expands to a lambda that is called on the spot, so its captures by reference can't outlive the
// operation. It uses the caller's variables Login and Senha by name, so a method that uses it must
// name its parameters exactly so. The comma-separated pairs pass through __VA_ARGS__ intact and
// are appended after the credentials. With a single Placa pair the result is Login, Senha, Placa.
#define KALVO_PARAMETROS(...) [&] { QList<doc::Parameter> parametros = conta(Login, Senha); parametros.append({__VA_ARGS__}); return parametros; }()

// Takes the same arguments as sgrAdicionarProgramacao() and returns the same type. Only the
// operation name sent to the service differs.
std::optional<sgrAdicionarProgramacaoResult> SiviraFullWebServiceSoap::sgrImportarProgramacao(const QString& Login, const QString& Senha,
                                                                                            const QString& CNPJUnidade, int IdUnidade,
                                                                                            const programacao& p)
{
    // The template argument chooses the C++ type of the result, while the string chooses the
    // operation. Nothing ties the two together at compile time, so they have to match the row in
    // operacoes() by hand.
    return client_->call<sgrAdicionarProgramacaoResult>(
        QStringLiteral("sgrImportarProgramacao"),
        KALVO_PARAMETROS({QStringLiteral("CNPJUnidade"), texto(CNPJUnidade)}, {QStringLiteral("IdUnidade"), inteiro(IdUnidade)},
                         {QStringLiteral("programacao"), doc::object(p)}));
}

// p is turned into a document value by doc::object, while the unit's CNPJ and id travel beside it
// as separate parameters and are not part of the schedule.
std::optional<sgrAdicionarProgramacaoResult> SiviraFullWebServiceSoap::sgrAdicionarProgramacao(const QString& Login, const QString& Senha,
                                                                                             const QString& CNPJUnidade, int IdUnidade,
                                                                                             const programacao& p)
{
    return client_->call<sgrAdicionarProgramacaoResult>(
        QStringLiteral("sgrAdicionarProgramacao"),
        KALVO_PARAMETROS({QStringLiteral("CNPJUnidade"), texto(CNPJUnidade)}, {QStringLiteral("IdUnidade"), inteiro(IdUnidade)},
                         {QStringLiteral("programacao"), doc::object(p)}));
}

// Identifies the schedule by cdProgramacao alone instead of sending a whole programacao. Since its
// arguments are all scalars, it can also be listed for the HTTP GET and POST interfaces in
// registrar().
std::optional<sgrCancelaProgramacaoResult2> SiviraFullWebServiceSoap::sgrCancelaProgramacao(
    const QString& Login, const QString& Senha, const QString& CNPJUnidade, int IdUnidade, const QString& cdProgramacao,
    const QString& cdMotivoCancelaProg, const QString& dsDetalhamentoCancela, const QString& dsEmail)
{
    return client_->call<sgrCancelaProgramacaoResult2>(
        QStringLiteral("sgrCancelaProgramacao"),
        KALVO_PARAMETROS({QStringLiteral("CNPJUnidade"), texto(CNPJUnidade)}, {QStringLiteral("IdUnidade"), inteiro(IdUnidade)},
                         {QStringLiteral("cdProgramacao"), texto(cdProgramacao)},
                         {QStringLiteral("cdMotivoCancelaProg"), texto(cdMotivoCancelaProg)},
                         {QStringLiteral("dsDetalhamentoCancela"), texto(dsDetalhamentoCancela)}, {QStringLiteral("dsEmail"), texto(dsEmail)}));
}

// Sends a complete programacao, as adding one does, and not just the changed fields. Its result is
// a type of its own even though the members are the same.
std::optional<sgrEditarProgramacaoResult> SiviraFullWebServiceSoap::sgrEditarProgramacao(const QString& Login, const QString& Senha,
                                                                                       const QString& CNPJUnidade, int IdUnidade,
                                                                                       const programacao& p)
{
    return client_->call<sgrEditarProgramacaoResult>(
        QStringLiteral("sgrEditarProgramacao"),
        KALVO_PARAMETROS({QStringLiteral("CNPJUnidade"), texto(CNPJUnidade)}, {QStringLiteral("IdUnidade"), inteiro(IdUnidade)},
                         {QStringLiteral("programacao"), doc::object(p)}));
}

// Both ends of the period are sent as given. The method doesn't check that dtInicial comes before
// dtFinal, so the caller has to pass them in order.
std::optional<sgrRetornaReservasClienteResult2> SiviraFullWebServiceSoap::sgrRetornaReservasCliente(
    const QString& Login, const QString& Senha, const QString& CNPJUnidade, int IdUnidade, const DateTime& dtInicial, const DateTime& dtFinal)
{
    return client_->call<sgrRetornaReservasClienteResult2>(
        QStringLiteral("sgrRetornaReservasCliente"),
        KALVO_PARAMETROS({QStringLiteral("CNPJUnidade"), texto(CNPJUnidade)}, {QStringLiteral("IdUnidade"), inteiro(IdUnidade)},
                         {QStringLiteral("dtInicial"), data(dtInicial)}, {QStringLiteral("dtFinal"), data(dtFinal)}));
}

// The one operation that sends nothing but the credentials, so it calls conta() directly instead
// of the macro. The reply is handed to the caller and nothing is stored here, which is why the
// other operations send Login and Senha again.
std::optional<Retorno2> SiviraFullWebServiceSoap::Autenticar(const QString& Login, const QString& Senha)
{
    return client_->call<Retorno2>(QStringLiteral("Autenticar"), conta(Login, Senha));
}

// The parameter name "Viagem" equals the type's wire name here, but the two are separate strings.
// The person imports show a case where they differ.
std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarViagem(const QString& Login, const QString& Senha, const Viagem& v)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarViagem"), KALVO_PARAMETROS({QStringLiteral("Viagem"), doc::object(v)}));
}

// The parameter is named "Vendedor" although the object is a Pessoa. The row in operacoes() holds
// the same pair, argument name first and type second.
std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarVendedor(const QString& Login, const QString& Senha, const Pessoa& p)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarVendedor"), KALVO_PARAMETROS({QStringLiteral("Vendedor"), doc::object(p)}));
}

// The same Pessoa as for a vendor is sent here under the name "Gerente". Passing the wrong kind of
// person compiles without complaint, since the role isn't part of the type.
std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarGerente(const QString& Login, const QString& Senha, const Pessoa& p)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarGerente"), KALVO_PARAMETROS({QStringLiteral("Gerente"), doc::object(p)}));
}

std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarSupervisor(const QString& Login, const QString& Senha, const Pessoa& p)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarSupervisor"), KALVO_PARAMETROS({QStringLiteral("Supervisor"), doc::object(p)}));
}

std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarPromotor(const QString& Login, const QString& Senha, const Pessoa& p)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarPromotor"), KALVO_PARAMETROS({QStringLiteral("Promotor"), doc::object(p)}));
}

// Sends the full driver record. The Motorista member of Viagem is a separate field, so importing a
// trip doesn't go through this method.
std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarMotorista(const QString& Login, const QString& Senha, const Motorista& m)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarMotorista"), KALVO_PARAMETROS({QStringLiteral("Motorista"), doc::object(m)}));
}

// The one operation without a result, so it goes through invoke() instead of call(), and its row
// in operacoes() has nullptr as result type. The caller gets no Retorno2 to inspect.
void SiviraFullWebServiceSoap::GravarLog(const QString& Login, const QString& Senha, const QString& Texto, const QString& Arquivo)
{
    client_->invoke(QStringLiteral("GravarLog"),
                    KALVO_PARAMETROS({QStringLiteral("Texto"), texto(Texto)}, {QStringLiteral("Arquivo"), texto(Arquivo)}));
}

// Like the other imports, it returns the optional just as the client gives it, so callers have to
// test it before reading the Id or Mensagem inside.
std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarCliente(const QString& Login, const QString& Senha, const Cliente& c)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarCliente"), KALVO_PARAMETROS({QStringLiteral("Cliente"), doc::object(c)}));
}

std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarTransportadora(const QString& Login, const QString& Senha, const Transportadora& t)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarTransportadora"), KALVO_PARAMETROS({QStringLiteral("Transportadora"), doc::object(t)}));
}

std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarProduto(const QString& Login, const QString& Senha, const Produto& p)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarProduto"), KALVO_PARAMETROS({QStringLiteral("Produto"), doc::object(p)}));
}

// viagemFechadas and viagensCanceladas are also the element names, one starting in the singular
// and one in the plural. They have to stay as they are here and in the shared retornos list of
// operacoes().
std::optional<ArrayOfRetornoDevolucao2> SiviraFullWebServiceSoap::RetornarViagemDevolucao(const QString& Login, const QString& Senha,
                                                                                        const QString& CNPJEmissor, bool viagemFechadas,
                                                                                        bool viagensCanceladas, int periodoHoras)
{
    // callList takes the element type, not the list type, and the table row matches this: it names
    // "RetornoDevolucao" and sets lista to true.
    return client_->callList<RetornoDevolucao>(
        QStringLiteral("RetornarViagemDevolucao"),
        KALVO_PARAMETROS({QStringLiteral("CNPJEmissor"), texto(CNPJEmissor)}, {QStringLiteral("viagemFechadas"), logico(viagemFechadas)},
                         {QStringLiteral("viagensCanceladas"), logico(viagensCanceladas)}, {QStringLiteral("periodoHoras"), inteiro(periodoHoras)}));
}

// IdViagem and Identificador are both sent, and IdViagem goes out as "0" if the caller has no id.
// The CNPJ parameter is spelled "Cnpj" here, unlike "CNPJUnidade" or "CNPJEmissor" elsewhere, and
// XML names are case-sensitive.
std::optional<Retorno2> SiviraFullWebServiceSoap::CancelarViagem(const QString& Login, const QString& Senha, int IdViagem,
                                                               const QString& Identificador, const QString& Cnpj, const QString& Anomalia)
{
    return client_->call<Retorno2>(QStringLiteral("CancelarViagem"),
                                   KALVO_PARAMETROS({QStringLiteral("IdViagem"), inteiro(IdViagem)},
                                                    {QStringLiteral("Identificador"), texto(Identificador)}, {QStringLiteral("Cnpj"), texto(Cnpj)},
                                                    {QStringLiteral("Anomalia"), texto(Anomalia)}));
}

// TipoRetorno is a text argument here, although members of the same name in RetornoDevolucao and
// Anomalia are kRequired values of a result. The two uses are unrelated in this code.
std::optional<ArrayOfIndicadores> SiviraFullWebServiceSoap::ConsultaIndicadores(const QString& Login, const QString& Senha, int IdUnidade,
                                                                              const QString& TipoRetorno, const QString& CNPJTransportadora,
                                                                              const DateTime& InicioPeriodo, const DateTime& FimPeriodo)
{
    return client_->callList<Indicadores>(
        QStringLiteral("ConsultaIndicadores"),
        KALVO_PARAMETROS({QStringLiteral("IdUnidade"), inteiro(IdUnidade)}, {QStringLiteral("TipoRetorno"), texto(TipoRetorno)},
                         {QStringLiteral("CNPJTransportadora"), texto(CNPJTransportadora)},
                         {QStringLiteral("InicioPeriodo"), data(InicioPeriodo)}, {QStringLiteral("FimPeriodo"), data(FimPeriodo)}));
}

// The argument is named "Roteiro" while its type is "RoteiroViagem", so the two strings in the
// table row differ as well.
std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarRoteiroViagem(const QString& Login, const QString& Senha, const RoteiroViagem& r)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarRoteiroViagem"), KALVO_PARAMETROS({QStringLiteral("Roteiro"), doc::object(r)}));
}

// Has the same four filters as RetornarViagemDevolucao(), and operacoes() builds both rows from
// the one retornos list. A filter added to one method has to be added to the other, or the rows
// must be split.
std::optional<ArrayOfAnomalia2> SiviraFullWebServiceSoap::RetornarAnomalias(const QString& Login, const QString& Senha,
                                                                          const QString& CNPJEmissor, bool viagemFechadas,
                                                                          bool viagensCanceladas, int periodoHoras)
{
    return client_->callList<Anomalia>(
        QStringLiteral("RetornarAnomalias"),
        KALVO_PARAMETROS({QStringLiteral("CNPJEmissor"), texto(CNPJEmissor)}, {QStringLiteral("viagemFechadas"), logico(viagemFechadas)},
                         {QStringLiteral("viagensCanceladas"), logico(viagensCanceladas)}, {QStringLiteral("periodoHoras"), inteiro(periodoHoras)}));
}

// Has no viagensCanceladas filter, so its table row is written out and doesn't reuse retornos.
std::optional<ArrayOfNotaEntregue2> SiviraFullWebServiceSoap::RetornarNFsEntregues(const QString& Login, const QString& Senha,
                                                                                 const QString& CNPJEmissor, bool viagemFechadas,
                                                                                 int periodoHoras)
{
    return client_->callList<NotaEntregue>(
        QStringLiteral("RetornarNFsEntregues"),
        KALVO_PARAMETROS({QStringLiteral("CNPJEmissor"), texto(CNPJEmissor)}, {QStringLiteral("viagemFechadas"), logico(viagemFechadas)},
                         {QStringLiteral("periodoHoras"), inteiro(periodoHoras)}));
}

std::optional<StatusVeiculo2> SiviraFullWebServiceSoap::RetornarStatusVeiculo(const QString& Login, const QString& Senha, const QString& Placa)
{
    return client_->call<StatusVeiculo2>(QStringLiteral("RetornarStatusVeiculo"), KALVO_PARAMETROS({QStringLiteral("Placa"), texto(Placa)}));
}

// Shares argument and result type with RetornarStatusVeiculo(), so the operation name is the only
// difference between the two requests.
std::optional<StatusVeiculo2> SiviraFullWebServiceSoap::ConsultarPlacaDisponivel(const QString& Login, const QString& Senha, const QString& Placa)
{
    return client_->call<StatusVeiculo2>(QStringLiteral("ConsultarPlacaDisponivel"), KALVO_PARAMETROS({QStringLiteral("Placa"), texto(Placa)}));
}

// Takes the same Viagem as ImportarViagem() and also names the argument "Viagem". The operation
// name alone tells the service that the trip is an invoiced one.
std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarViagemFaturada(const QString& Login, const QString& Senha, const Viagem& v)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarViagemFaturada"), KALVO_PARAMETROS({QStringLiteral("Viagem"), doc::object(v)}));
}

// Takes a ViagemPlanejada, which has its own delivery type. A Viagem can't be passed here, and the
// compiler enforces that.
std::optional<Retorno2> SiviraFullWebServiceSoap::ImportarViagemPlanejada(const QString& Login, const QString& Senha, const ViagemPlanejada& v)
{
    return client_->call<Retorno2>(QStringLiteral("ImportarViagemPlanejada"),
                                   KALVO_PARAMETROS({QStringLiteral("ViagemPlanejada"), doc::object(v)}));
}

// Unlike CancelarViagem() it takes no CNPJ, so the two parameter lists can't be shared. IdViagem
// and Identificador are again both sent as given.
std::optional<Retorno2> SiviraFullWebServiceSoap::CancelarViagemPlanejada(const QString& Login, const QString& Senha, int IdViagem,
                                                                        const QString& Identificador, const QString& Anomalia)
{
    return client_->call<Retorno2>(QStringLiteral("CancelarViagemPlanejada"),
                                   KALVO_PARAMETROS({QStringLiteral("IdViagem"), inteiro(IdViagem)},
                                                    {QStringLiteral("Identificador"), texto(Identificador)},
                                                    {QStringLiteral("Anomalia"), texto(Anomalia)}));
}

#undef KALVO_PARAMETROS

// ---- Binding and registration ----

QString namespaceServico()
{
    // An unset variable yields an empty string, and trimmed() reduces a value of blanks to the
    // same, so one isEmpty() test covers both cases and selects the loopback default.
    QString host = qEnvironmentVariable("KALVO_VIAGEM_SOAP_HOST").trimmed();
    if (host.isEmpty()) host = QStringLiteral("http://127.0.0.1:47127");
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    // The loop above removes each trailing slash, so a host that ends in "//" loses both and the
    // join leaves exactly one slash before "sivirafull". The result serves two purposes: it is the
    // XML namespace in registrar() and the default address in GetSiviraFullWebServiceSoap(), so a
    // change to this path changes both.
    return host + QStringLiteral("/sivirafull/Service.asmx");
}

// Wraps a client in the typed service class. With no client given it creates one for kInterface,
// the name under which registrar() registers the main SOAP interface.
std::shared_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool UseWSDL, const QString& Addr, std::shared_ptr<doc::Client> HTTPRIO)
{
    // Only binding by a fixed address is offered. The request for WSDL is refused before a client
    // is created or a passed one is changed.
    if (UseWSDL) throw std::invalid_argument("A ligação pela descrição do serviço (WSDL) não está disponível.");
    // After this line HTTPRIO may have been moved from, so the rest of the function uses client
    // instead.
    auto client = HTTPRIO ? std::move(HTTPRIO) : std::make_shared<doc::Client>(QString::fromLatin1(kInterface));
    // The return value is dropped, so the call is made for what it does and not for what it gives
    // back. It runs before the address is set.
    client->iface();  // registered
    // Addr is used exactly as passed, so it has to include the service path and gets no trimming
    // or slash removal. If the client came from the caller, its url is overwritten, which other
    // holders of the same client will see. With an empty Addr the environment is read again on
    // each call, whereas the namespace stays as registrar() set it.
    client->url = Addr.isEmpty() ? namespaceServico() : Addr;
    return std::make_shared<SiviraFullWebServiceSoap>(std::move(client));
}

namespace {

// Each operation: its arguments (name, then "t" text, "i" integer, "b" boolean, "d" date-time or a
// type's wire name), the result type and whether it is a list.
struct Op {
    // The pointers refer to string literals, which live as long as the program, so an Op can be
    // copied or outlive the function that built it. A row made from temporary strings would break
    // that.
    const char* nome;
    std::vector<std::pair<const char*, const char*>> argumentos;
    // Wire name of the result type, or nullptr if the operation returns nothing. For a list it is
    // the name of one element, not the "ArrayOf" name.
    const char* resultado;
    bool lista;
};

// Builds the whole table anew on each call. registrar() calls it three times, once for the SOAP
// interface and once for each HTTP interface, which is acceptable because registration runs once.
std::vector<Op> operacoes()
{
    const std::pair<const char*, const char*> login{"Login", "t"}, senha{"Senha", "t"};
    // Takes its list by value, so the insert changes a copy and the shared lists below can be used
    // for several rows. For com({{"Placa", "t"}}) the result is Login, Senha, Placa, the same
    // order the macro gives. com({}) leaves just the credentials, as Autenticar needs.
    const auto com = [&](std::vector<std::pair<const char*, const char*>> a) {
        a.insert(a.begin(), {login, senha});
        return a;
    };
    // Inside this function the name programacao means this list and hides the type of the same
    // name. In its last pair the first "programacao" is the argument name and the second the
    // type's wire name.
    const std::vector<std::pair<const char*, const char*>> programacao = {{"CNPJUnidade", "t"}, {"IdUnidade", "i"}, {"programacao", "programacao"}};
    const std::vector<std::pair<const char*, const char*>> retornos = {{"CNPJEmissor", "t"}, {"viagemFechadas", "b"},
                                                                        {"viagensCanceladas", "b"}, {"periodoHoras", "i"}};
    // Each row mirrors one method of SiviraFullWebServiceSoap. Argument names, their order and the
    // result type are repeated by hand, and a mismatch isn't caught when compiling, so a new
    // operation needs both a method and a row.
    return {{"sgrImportarProgramacao", com(programacao), "sgrAdicionarProgramacaoResult", false},
            {"sgrAdicionarProgramacao", com(programacao), "sgrAdicionarProgramacaoResult", false},
            {"sgrCancelaProgramacao",
             com({{"CNPJUnidade", "t"}, {"IdUnidade", "i"}, {"cdProgramacao", "t"}, {"cdMotivoCancelaProg", "t"},
                  {"dsDetalhamentoCancela", "t"}, {"dsEmail", "t"}}),
             "sgrCancelaProgramacaoResult", false},
            {"sgrEditarProgramacao", com(programacao), "sgrEditarProgramacaoResult", false},
            {"sgrRetornaReservasCliente", com({{"CNPJUnidade", "t"}, {"IdUnidade", "i"}, {"dtInicial", "d"}, {"dtFinal", "d"}}),
             "sgrRetornaReservasClienteResult", false},
            {"Autenticar", com({}), "Retorno", false},
            {"ImportarViagem", com({{"Viagem", "Viagem"}}), "Retorno", false},
            {"ImportarVendedor", com({{"Vendedor", "Pessoa"}}), "Retorno", false},
            {"ImportarGerente", com({{"Gerente", "Pessoa"}}), "Retorno", false},
            {"ImportarSupervisor", com({{"Supervisor", "Pessoa"}}), "Retorno", false},
            {"ImportarPromotor", com({{"Promotor", "Pessoa"}}), "Retorno", false},
            {"ImportarMotorista", com({{"Motorista", "Motorista"}}), "Retorno", false},
            {"GravarLog", com({{"Texto", "t"}, {"Arquivo", "t"}}), nullptr, false},
            {"ImportarCliente", com({{"Cliente", "Cliente"}}), "Retorno", false},
            {"ImportarTransportadora", com({{"Transportadora", "Transportadora"}}), "Retorno", false},
            {"ImportarProduto", com({{"Produto", "Produto"}}), "Retorno", false},
            {"RetornarViagemDevolucao", com(retornos), "RetornoDevolucao", true},
            {"CancelarViagem", com({{"IdViagem", "i"}, {"Identificador", "t"}, {"Cnpj", "t"}, {"Anomalia", "t"}}), "Retorno", false},
            {"ConsultaIndicadores",
             com({{"IdUnidade", "i"}, {"TipoRetorno", "t"}, {"CNPJTransportadora", "t"}, {"InicioPeriodo", "d"}, {"FimPeriodo", "d"}}),
             "Indicadores", true},
            {"ImportarRoteiroViagem", com({{"Roteiro", "RoteiroViagem"}}), "Retorno", false},
            {"RetornarAnomalias", com(retornos), "Anomalia", true},
            {"RetornarNFsEntregues", com({{"CNPJEmissor", "t"}, {"viagemFechadas", "b"}, {"periodoHoras", "i"}}), "NotaEntregue", true},
            {"RetornarStatusVeiculo", com({{"Placa", "t"}}), "StatusVeiculo", false},
            {"ConsultarPlacaDisponivel", com({{"Placa", "t"}}), "StatusVeiculo", false},
            {"ImportarViagemFaturada", com({{"Viagem", "Viagem"}}), "Retorno", false},
            {"ImportarViagemPlanejada", com({{"ViagemPlanejada", "ViagemPlanejada"}}), "Retorno", false},
            {"CancelarViagemPlanejada", com({{"IdViagem", "i"}, {"Identificador", "t"}, {"Anomalia", "t"}}), "Retorno", false}};
}

// Translates one table row into the form the SOAP layer takes. With textos set, each argument is
// described without a type, which is what the HTTP interfaces ask for; the result is described the
// same way in both cases.
soap::DocumentOperation documento(const Op& o, bool textos)
{
    soap::DocumentOperation d;
    d.name = QString::fromLatin1(o.nome);
    for (const auto& [nome, tipo] : o.argumentos) {
        const QString t = QString::fromLatin1(tipo);
        // A code of one character marks a scalar and anything longer is a type's wire name. "t"
        // has size 1 and is a scalar, while "Pessoa" has size 6 and is a type. A type with a
        // one-letter wire name would be taken for a scalar.
        const bool escalar = t.size() == 1;
        // Scalars are passed on with an empty type name, so the letters "t", "i", "b" and "d" end
        // up the same in the registration. Their difference only documents the row; the conversion
        // to text happens in texto(), inteiro(), logico() and data().
        d.parameters.append({QString::fromLatin1(nome), textos || escalar ? QString() : t, false, {}});
    }
    // The result element takes the operation's name plus "Result": RetornarAnomalias gives
    // "RetornarAnomaliasResult" with type "Anomalia" and the list mark set. For GravarLog, where
    // resultado is null, d.result keeps its default.
    if (o.resultado) d.result = {d.name + QStringLiteral("Result"), QString::fromLatin1(o.resultado), o.lista, {}};
    return d;
}

} // namespace

// Makes the namespace, the three interfaces and the types known to the SOAP layer. It may be
// called repeatedly and from several threads.
void registrar()
{
    static std::once_flag uma;
    // call_once makes later callers wait until the first has finished, so none of them goes on
    // with a half-filled registry. If the lambda throws, the flag stays unset and the next call
    // runs it again from the start.
    std::call_once(uma, [] {
        // The address is read once and kept in ns, so the namespace, the action pattern and all
        // three interfaces agree. A later change of the environment variable doesn't reach them.
        const QString ns = namespaceServico();
        // Ties the key "Sivira", which the descriptors carry, to the actual namespace and to the
        // prefix "sv". It comes before the interfaces and types, which rely on that key or on ns.
        doc::registerNamespace(QStringLiteral("Sivira"), ns, QStringLiteral("sv"));
        soap::Interface i;
        i.name = QString::fromLatin1(kInterface);
        i.ns = ns;
        i.encoding = QStringLiteral("utf-8");
        // The action is the namespace, a slash and a placeholder for the operation name, so one
        // pattern covers the whole interface. The HTTP interfaces below set no such pattern.
        i.actionPattern = ns + QStringLiteral("/%operationName%");
        i.style = soap::Style::DocumentLiteral;
        // Names and documents are appended in the same pass, so equal positions in the two lists
        // describe the same operation.
        for (const Op& o : operacoes()) {
            i.operations << QString::fromLatin1(o.nome);
            i.documents << documento(o, false);
        }
        soap::registerInterface(i);
        // The HTTP GET and POST bindings carry eleven of the operations, every argument as text.
        static const char* const http[] = {"sgrCancelaProgramacao", "sgrRetornaReservasCliente", "Autenticar",
                                           "GravarLog", "RetornarViagemDevolucao", "CancelarViagem",
                                           "RetornarAnomalias", "RetornarNFsEntregues", "RetornarStatusVeiculo",
                                           "ConsultarPlacaDisponivel", "CancelarViagemPlanejada"};
        // The GET and POST interfaces get identical contents and differ in name alone, so one loop
        // fills both and they can't drift apart.
        for (const char* nome : {kInterfaceHttpGet, kInterfaceHttpPost}) {
            soap::Interface h;
            h.name = QString::fromLatin1(nome);
            h.ns = ns;
            h.encoding = QStringLiteral("utf-8");
            h.style = soap::Style::DocumentLiteral;
            for (const Op& o : operacoes()) {
                // qstrcmp compares the characters. Comparing the pointers wouldn't do, because
                // equal literals need not share an address. A name in http that matches no table
                // row is skipped without notice, so a renamed operation has to be renamed in both
                // places. Scalar arguments alone don't select an operation: ConsultaIndicadores
                // has only scalars but isn't in the list.
                if (std::find_if(std::begin(http), std::end(http), [&](const char* n) { return qstrcmp(n, o.nome) == 0; }) == std::end(http))
                    continue;
                h.operations << QString::fromLatin1(o.nome);
                // For the operations now in http, true gives the same result as false, since none
                // of them takes an object. The flag starts to matter once an operation with a
                // typed argument is added to that list.
                h.documents << documento(o, true);
            }
            soap::registerInterface(h);
        }
        // The list types are registered by name alone, without a descriptor. The names have no
        // trailing 2, even where the C++ list type has one, as with ArrayOfAnomalia2.
        for (const char* lista : {"ArrayOfEntrega", "ArrayOfNotaFiscal", "ArrayOfItem", "ArrayOfTable1", "ArrayOfDestinatarioProgramacao",
                                  "ArrayOfAnomalia", "ArrayOfItemAnomalia", "ArrayOfCoordenadaRoteiro", "ArrayOfEntregaPlanejada",
                                  "ArrayOfNotaEntregue", "ArrayOfIndicadores", "ArrayOfItemDevolucao", "ArrayOfRetornoDevolucao"})
            doc::registerListType(QString::fromLatin1(lista), QStringLiteral("Sivira"));
        // The list types and each data type under its namespace.
        doc::registerType(Item::soapType(), QStringLiteral("Item"));
        doc::registerType(NotaFiscal::soapType(), QStringLiteral("NotaFiscal"));
        doc::registerType(Entrega::soapType(), QStringLiteral("Entrega"));
        doc::registerType(Viagem::soapType(), QStringLiteral("Viagem"));
        // The second argument is the C++ name, while the descriptor itself says "Retorno" as wire
        // name. The types whose class name ends in 2 are registered in this way and are each
        // followed by an entry for the name without the digit.
        doc::registerType(Retorno2::soapType(), QStringLiteral("Retorno2"));
        // This is the name the table rows use for their results, so it has to be registered in
        // addition to Retorno2.
        doc::registerType(Retorno::soapType(), QStringLiteral("Retorno"));
        doc::registerType(Pessoa::soapType(), QStringLiteral("Pessoa"));
        doc::registerType(Motorista::soapType(), QStringLiteral("Motorista"));
        doc::registerType(Cliente::soapType(), QStringLiteral("Cliente"));
        doc::registerType(Transportadora::soapType(), QStringLiteral("Transportadora"));
        doc::registerType(Produto::soapType(), QStringLiteral("Produto"));
        doc::registerType(CoordenadaRoteiro::soapType(), QStringLiteral("CoordenadaRoteiro"));
        doc::registerType(RoteiroViagem::soapType(), QStringLiteral("RoteiroViagem"));
        doc::registerType(EntregaPlanejada::soapType(), QStringLiteral("EntregaPlanejada"));
        doc::registerType(ViagemPlanejada::soapType(), QStringLiteral("ViagemPlanejada"));
        doc::registerType(ItemDevolucao::soapType(), QStringLiteral("ItemDevolucao"));
        doc::registerType(RetornoDevolucao::soapType(), QStringLiteral("RetornoDevolucao"));
        doc::registerType(ItemAnomalia::soapType(), QStringLiteral("ItemAnomalia"));
        doc::registerType(Anomalia::soapType(), QStringLiteral("Anomalia"));
        doc::registerType(NotaEntregue::soapType(), QStringLiteral("NotaEntregue"));
        doc::registerType(Indicadores::soapType(), QStringLiteral("Indicadores"));
        doc::registerType(StatusVeiculo2::soapType(), QStringLiteral("StatusVeiculo2"));
        doc::registerType(StatusVeiculo::soapType(), QStringLiteral("StatusVeiculo"));
        doc::registerType(DestinatarioProgramacao::soapType(), QStringLiteral("DestinatarioProgramacao"));
        doc::registerType(programacao::soapType(), QStringLiteral("programacao"));
        doc::registerType(ReturnDataset2::soapType(), QStringLiteral("ReturnDataset2"));
        doc::registerType(ReturnDataset::soapType(), QStringLiteral("ReturnDataset"));
        doc::registerType(sgrAdicionarProgramacaoResult::soapType(), QStringLiteral("sgrAdicionarProgramacaoResult"));
        doc::registerType(sgrEditarProgramacaoResult::soapType(), QStringLiteral("sgrEditarProgramacaoResult"));
        doc::registerType(sgrCancelaProgramacaoResult2::soapType(), QStringLiteral("sgrCancelaProgramacaoResult2"));
        doc::registerType(sgrCancelaProgramacaoResult::soapType(), QStringLiteral("sgrCancelaProgramacaoResult"));
        doc::registerType(Table1::soapType(), QStringLiteral("Table1"));
        // At namespace scope this name means the type. The operation of the same name is a member
        // of SiviraFullWebServiceSoap and doesn't get in the way here.
        doc::registerType(sgrRetornaReservasCliente::soapType(), QStringLiteral("sgrRetornaReservasCliente"));
        doc::registerType(sgrRetornaReservasClienteResult2::soapType(), QStringLiteral("sgrRetornaReservasClienteResult2"));
        doc::registerType(sgrRetornaReservasClienteResult::soapType(), QStringLiteral("sgrRetornaReservasClienteResult"));
    });
}

} // namespace WSIntegracaoRavex
