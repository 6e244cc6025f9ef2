/*
 * Turns one dataset row into a JSON object for the slip service, driven by maps whose entries link
 * a column to the service's member name and a value type. The maps are filled from constant tables
 * by a static object when the library loads and freed when it unloads. escreverLinha walks a map
 * and passes each column it finds to valor, and each one it does not find to padrao. Both also
 * report whether the member is to be written at all. The write variant changes how text, numbers,
 * times and money come out.
 */
#include "bank_slips/U_MapeamentoDadosPlugBoleto.h"

#include <cmath>
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace U_MapeamentoDadosPlugBoleto {

using plat::db::FieldType;
using plat::net::Json;
using T = TJSONTipoCampo;

// The five maps are shared by the whole program and owned by Unidade below. They are null before
// its constructor has run and again after its destructor.
TListaMapa* MapaBoletos = nullptr;
TListaMapa* MapaImpressao = nullptr;
TListaMapa* MapaCedente = nullptr;
TListaMapa* MapaConta = nullptr;
TListaMapa* MapaConvenio = nullptr;

// Entries belong to the map. After an explicit Liberar this second call finds both lists empty and
// does nothing.
TListaMapa::~TListaMapa() { Liberar(); }

// The map takes over the entry and deletes it in Liberar. Names and entries grow together, so
// index i means the same element in both lists; repeated names are accepted.
void TListaMapa::AddObject(const QString& item, TDeDadosParaJSON* entry)
{
    itens_.append(item);
    objetos_.push_back(entry);
}

// Case is ignored and the first match wins, so of several entries with the same name only the
// earliest can be found. The result is -1 when there is none, and callers must test it before
// using Objects.
int TListaMapa::IndexOf(const QString& item) const
{
    for (int i = 0; i < Count(); ++i)
        if (itens_.at(i).compare(item, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// An exception from one entry's destructor is swallowed so that the remaining entries are still
// freed. Afterwards the map is empty and can be filled again.
void TListaMapa::Liberar()
{
    for (TDeDadosParaJSON*& e : objetos_) {
        try {
            delete e;
        } catch (...) {
        }
        e = nullptr;
    }
    objetos_.clear();
    itens_.clear();
}

// Takes the pointer by reference and sets it to null, so a second call for the same map returns at
// once.
void liberarMapa(TListaMapa*& mapa)
{
    if (!mapa) return;
    mapa->Liberar();
    delete mapa;
    mapa = nullptr;
}

namespace {

// One table row: dataset column, member name at the service, and type. The type decides which
// branch of valor or padrao writes the member.
struct EntradaColuna {
    const char* coluna;
    const char* api;
    TJSONTipoCampo tipo;
};
// A row for maps looked up by the service's member name; it gives the type and no dataset column.
struct EntradaApi {
    const char* api;
    TJSONTipoCampo tipo;
};

// The members of one slip in the registration request, as the service names them.
const EntradaColuna kBoletos[] = {
        {"LOCAL_PAGAMENTO", "TituloLocalPagamento", T::tpString},
        {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", T::tpString},
        {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", T::tpString},
        {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", T::tpString},
        {"CODIGO_BANCO", "CedenteContaCodigoBanco", T::tpString},
        {"CNPJ_CLIENTE", "SacadoCPFCNPJ", T::tpString},
        {"EMAIL_FINANCEIRO", "SacadoEmail", T::tpString},
        {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", T::tpString},
        {"BAIRRO", "SacadoEnderecoBairro", T::tpString},
        {"CEP", "SacadoEnderecoCep", T::tpString},
        {"CIDADE", "SacadoEnderecoCidade", T::tpString},
        {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", T::tpString},
        {"ENDERECO", "SacadoEnderecoLogradouro", T::tpString},
        {"SacadoEnderecoPais", "SacadoEnderecoPais", T::tpString},
        {"UF", "SacadoEnderecoUf", T::tpString},
        {"NOME_CLIENTE", "SacadoNome", T::tpString},
        {"SacadoTelefone", "SacadoTelefone", T::tpString},
        {"SacadoCelular", "SacadoCelular", T::tpString},
        {"DATA_EMISSAO", "TituloDataEmissao", T::tpString},
        {"DATA_VENCIMENTO", "TituloDataVencimento", T::tpString},
        {"NUMERO_TITULO_BANCO", "TituloNossoNumero", T::tpString},
        {"NUMERO_TITULO", "TituloNumeroDocumento", T::tpString},
        {"VALOR", "TituloValor", T::tpMoney},
        {"ACEITE_COBRANCA", "TituloAceite", T::tpString},
        {"TituloDocEspecie", "TituloDocEspecie", T::tpString},
        {"", "TituloCodDesconto", T::tpString},
        {"DATA_DESCONTO", "TituloDataDesconto", T::tpString},
        {"DESCONTO", "TituloValorDescontoTaxa", T::tpString},
        {"", "TituloCodDesconto2", T::tpString},
        {"", "TituloDataDesconto2", T::tpString},
        {"", "TituloValorDescontoTaxa2", T::tpString},
        {"", "TituloCodigoJuros", T::tpString},
        {"", "TituloDataJuros", T::tpString},
        {"", "TituloValorJuros", T::tpString},
        {"TituloCodigoMulta", "TituloCodigoMulta", T::tpString},
        {"TituloDataMulta", "TituloDataMulta", T::tpString},
        {"MULTA", "TituloValorMultaTaxa", T::tpString},
        {"CODIGO_PROTESTO", "titulocodprotesto", T::tpString},
        {"DIAS_PROTESTO", "TituloPrazoProtesto", T::tpString},
        {"", "TituloCodBaixaDevolucao", T::tpString},
        {"", "TituloPrazoBaixa", T::tpString},
        {"", "TituloSacadorAvalista", T::tpString},
        {"", "TituloSacadorAvalistaEndereco", T::tpString},
        {"", "TituloSacadorAvalistaCidade", T::tpString},
        {"", "TituloSacadorAvalistaCEP", T::tpString},
        {"", "TituloSacadorAvalistaUF", T::tpString},
        {"", "TituloInscricaoSacadorAvalista", T::tpString},
        {"", "TituloEmissaoBoleto", T::tpString},
        {"", "TituloCategoria", T::tpString},
        {"", "TituloPostagemBoleto", T::tpString},
        {"", "TituloCodEmissaoBloqueto", T::tpString},
        {"", "TituloOutrosAcrescimos", T::tpString},
        {"", "TituloInformacoesAdicionais", T::tpString},
        {"", "TituloInstrucoes", T::tpString},
        {"", "TituloParcela", T::tpString},
        {"", "TituloVariacaoCarteira", T::tpString},
        {"", "TituloCodigoReferencia", T::tpString},
        {"", "TituloTipoCobranca", T::tpString},
        {"hibrido", "hibrido", T::tpBoolean},
};

const EntradaApi kCedente[] = {
        {"CedenteRazaoSocial", T::tpString},
        {"CedenteNomeFantasia", T::tpString},
        {"CedenteCPFCNPJ", T::tpString},
        {"CedenteEnderecoLogradouro", T::tpString},
        {"CedenteEnderecoNumero", T::tpString},
        {"CedenteEnderecoComplemento", T::tpString},
        {"CedenteEnderecoBairro", T::tpString},
        {"CedenteEnderecoCEP", T::tpString},
        {"CedenteEnderecoCidadeIBGE", T::tpString},
        {"CedenteTelefone", T::tpString},
        {"CedenteEmail", T::tpString},
};

const EntradaApi kConta[] = {
        {"ContaCodigoBanco", T::tpString},
        {"ContaAgencia", T::tpString},
        {"ContaAgenciaDV", T::tpString},
        {"ContaNumero", T::tpString},
        {"ContaNumeroDV", T::tpString},
        {"ContaTipo", T::tpString},
        {"ContaCodigoBeneficiario", T::tpString},
        {"ContaCodigoEmpresa", T::tpString},
        {"ContaValidacaoAtiva", T::tpBoolean},
        {"ContaImpressaoAtualizada", T::tpBoolean},
};

const EntradaApi kConvenio[] = {
        {"ConvenioNumero", T::tpString},
        {"ConvenioDescricao", T::tpString},
        {"ConvenioCarteira", T::tpString},
        {"ConvenioEspecie", T::tpString},
        {"ConvenioPadraoCNAB", T::tpString},
        {"ConvenioReiniciarDiariamente", T::tpBoolean},
        {"ConvenioNumeroRemessa", T::tpString},
        {"ConvenioUtilizaVan", T::tpBoolean},
        {"Conta", T::tpInteger},
        {"ConvenioDensidaDeRemessa", T::tpInteger},
        {"ConvenioApiId", T::tpString},
        {"ConvenioApiKey", T::tpString},
        {"ConvenioApiSecret", T::tpString},
        {"ConvenioEstacao", T::tpString},
        {"ConvenioNossoNumeroBanco", T::tpBoolean},
};

// The array size is deduced, so a table can grow without a count to maintain. The column name
// serves both as the key for IndexOf and as the name escreverLinha looks up in the row.
template <size_t N>
TListaMapa* mapaPorColuna(const EntradaColuna (&entradas)[N])
{
    auto* mapa = new TListaMapa;
    for (const EntradaColuna& e : entradas)
        mapa->AddObject(QString::fromLatin1(e.coluna),
                        new TDeDadosParaJSON(QString::fromLatin1(e.coluna), QString::fromLatin1(e.api), e.tipo));
    return mapa;
}

// Only the key and the type are filled; the entry's own two names stay empty. Such a map is meant
// for lookup through IndexOf, not for escreverLinha, which takes both names from the entry.
template <size_t N>
TListaMapa* mapaPorApi(const EntradaApi (&entradas)[N])
{
    auto* mapa = new TListaMapa;
    for (const EntradaApi& e : entradas) mapa->AddObject(QString::fromLatin1(e.api), new TDeDadosParaJSON({}, {}, e.tipo));
    return mapa;
}

// The unit's life: the maps exist from the library's load to its unload.
struct Unidade {
    // Every entry is allocated here and handed to its map, so the destructor below has to release
    // each of the five maps.
    Unidade()
    {
        MapaBoletos = mapaPorColuna(kBoletos);
        MapaImpressao = new TListaMapa;
        MapaImpressao->AddObject(QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"),
                                 new TDeDadosParaJSON(QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"),
                                                      QStringLiteral("TipoImpressao"), T::tpInteger));
        MapaCedente = mapaPorApi(kCedente);
        MapaConta = mapaPorApi(kConta);
        MapaConvenio = mapaPorApi(kConvenio);
    }
    ~Unidade()
    {
        liberarMapa(MapaBoletos);
        liberarMapa(MapaImpressao);
        liberarMapa(MapaCedente);
        liberarMapa(MapaConta);
        liberarMapa(MapaConvenio);
    }
};
// Runs during static initialisation. Static objects in other source files may be built earlier and
// would then still find null maps.
const Unidade unidade;

// This and the next two tests group the column types for valor. A type in none of the groups makes
// tpNumeric leave its member out.
bool pontoFlutuante(FieldType t) { return t == FieldType::Float || t == FieldType::Currency; }
bool inteiro(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word || t == FieldType::LargeInt;
}
bool texto(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// Qt converts to UTF-8 here, the encoding JSON text needs.
Json textoJson(const QString& s) { return Json(s.toStdString()); }

// A text column counts as true when it starts with T or Y (any case).
bool comoBooleano(const plat::db::Field& f)
{
    // Null and empty text are false. For text only the first character counts: "yes" is true,
    // while "Sim" and "1" are false. Columns of other types use their own boolean reading.
    if (f.isNull()) return false;
    if (texto(f.dataType())) {
        const QString s = f.asString();
        return !s.isEmpty() && QStringLiteral("TtYy").contains(s.at(0));
    }
    return f.asBoolean();
}

// The display text read as a number; a text with thousands separators reads too.
double numeroDoTexto(const plat::db::Field& f)
{
    // The text is tried as it stands first. With a dot for thousands and a comma for decimals,
    // "1.234,56" that fails to parse is retried as "1234,56". If that fails too, the stored value
    // is used.
    double v = 0;
    if (plat::tryStrToFloat(f.displayText(), v)) return v;
    QString t = f.displayText();
    t.remove(plat::formatSettings().thousandSeparator);
    if (plat::tryStrToFloat(t, v)) return v;
    return f.asFloat();
}

// Chooses the value for a column the row does not have: empty text, false, null or 0 by type.
// Money is 0 in the registration variant and left out in the other.
Json padrao(TJSONTipoCampo tipo, VarianteEscrita variante, bool& escreve)
{
    escreve = true;
    switch (tipo) {
    case T::tpString: return Json("");
    case T::tpBoolean: return Json(false);
    case T::tpDate:
    case T::tpDateTime: return Json(nullptr);
    case T::tpNumeric:
    case T::tpInteger: return Json(0);
    case T::tpMoney:
        if (variante == VarianteEscrita::Registro) return Json(0);
        escreve = false;
        return {};
    }
    escreve = false;
    return {};
}

// Converts a column that exists. escreve starts as true and is cleared where type and column do
// not fit, and the caller must then ignore the returned value.
Json valor(const plat::db::Field& f, TJSONTipoCampo tipo, VarianteEscrita variante, bool& escreve)
{
    const bool registro = variante == VarianteEscrita::Registro;
    const FieldType t = f.dataType();
    escreve = true;
    switch (tipo) {
    case T::tpString: {
        QString s = f.displayText();
        // Only the capital Á is replaced, and only for registration; other accented letters pass
        // unchanged.
        if (registro) s.replace(QStringLiteral("Á"), QStringLiteral("A"));
        return textoJson(s);
    }
    case T::tpNumeric:
        // A floating-point column goes out as its display text in the registration variant and as
        // a JSON number otherwise.
        if (pontoFlutuante(t)) return registro ? textoJson(f.displayText()) : Json(f.asFloat());
        if (inteiro(t)) return Json(f.asLargeInt());
        // A column that is neither floating-point nor integer drops the member, whereas a column
        // missing from the row would give 0 through padrao.
        escreve = false;
        return {};
    case T::tpInteger: return Json(f.isNull() ? 0 : f.asLargeInt());
    case T::tpBoolean: return Json(comoBooleano(f));
    case T::tpDate:
        // A blank date is written as JSON null, not as an empty string.
        if (f.asString().trimmed().isEmpty()) return Json(nullptr);
        return textoJson(f.asDateTime().format(QStringLiteral("dd-mm-yyyy")));
    case T::tpDateTime:
        if (f.asString().trimmed().isEmpty()) return Json(nullptr);
        // The variants differ only in the mark before the milliseconds: 14:07:09.005 for
        // registration, 14:07:09:005 otherwise.
        return textoJson(f.asDateTime().format(registro ? QStringLiteral("dd-mm-yyyy'T'hh:nn:ss.zzz")
                                                        : QStringLiteral("dd-mm-yyyy'T'hh:nn:ss:zzz")));
    case T::tpMoney:
        // Money is written only for registration and only from a floating-point column, as text
        // with two decimals: 1234.5 becomes 1.234,50 when the settings use a dot for thousands and
        // a comma for decimals. In all other cases the member is left out.
        if (registro && pontoFlutuante(t))
            return textoJson(plat::formatFloat(QStringLiteral("#,##0.00"), numeroDoTexto(f)));
        escreve = false;
        return {};
    }
    escreve = false;
    return {};
}

} // namespace

// Builds the object for the current row of dados and does not move the dataset, so stepping
// through rows is the caller's task. Neither the map nor its entries are changed.
Json escreverLinha(const plat::db::DataSet& dados, const TListaMapa& mapa, VarianteEscrita variante)
{
    Json objeto = Json::object();
    for (int i = 0; i < mapa.Count(); ++i) {
        const TDeDadosParaJSON* entrada = mapa.Objects(i);
        const QString& coluna = entrada->NomeColunaDataSet();
        // An entry without a column name is not looked up and goes straight to the default value,
        // like one whose column the row lacks.
        const plat::db::Field* f = coluna.isEmpty() ? nullptr : dados.findField(coluna);
        bool escreve = false;
        Json v;
        if (f) {
            // The registration writer finds the entry again by the column's own name.
            if (variante == VarianteEscrita::Registro) {
                // The entry found replaces the current one for both type and member name. If a
                // column were listed twice, both passes would use the first entry and write the
                // same member.
                const int j = mapa.IndexOf(f->fieldName());
                if (j >= 0) entrada = mapa.Objects(j);
            }
            v = valor(*f, entrada->TipoDoCampoJSON(), variante, escreve);
        } else {
            v = padrao(entrada->TipoDoCampoJSON(), variante, escreve);
        }
        // A member that is not to be written is absent from the object, not null. If two entries
        // share a member name, the later value replaces the earlier one.
        if (escreve) objeto[entrada->NomeColunaAPI().toStdString()] = std::move(v);
    }
    return objeto;
}

} // namespace U_MapeamentoDadosPlugBoleto
