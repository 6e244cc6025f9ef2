// The fill operations of the four slip layouts: every value of every section, by bank.
#include "bank_slips/gbBoleto.h"

#include "bank_slips/gbBoletoSecoes.h"
#include "platform/core/Formats.h"

namespace gbBoleto {

using gbCobPreparacao::TLeiauteBoleto;
using gbCobPreparacao::TTextosBoleto;
using gbCobranca::TgbTitulo;
using gbCobranca::TTipoInscricao;
using plat::report::Printable;

namespace {

// A date whose day count is 0 means "not set" and prints as a blank box instead of as a date.
QString data(plat::DateTime d) { return d.days() == 0 ? QString() : d.format(QStringLiteral("dd/mm/yyyy")); }
QString valor(plat::Currency v) { return plat::formatFloat(QStringLiteral("#,##0.00"), v.toDouble()); }
// Zero and negative amounts leave the box blank, whereas valor() would print a zero amount there.
// Optional amounts go through here; the document value uses valor(), so it prints even when it is
// zero.
QString positivo(plat::Currency v) { return v.raw() > 0 ? valor(v) : QString(); }
// Takes the bare digits, without punctuation: 12345678000195 becomes 12.345.678/0001-95.
QString cnpj(const QString& n) { return plat::formatMaskText(QStringLiteral("!00\\.000\\.000\\/0000\\-00;0; "), n); }

// Fills one layout from one title. The same routines serve every section: secao() sets the current
// section and its name suffix, and the helpers then write to the components of that section. Each
// run expects a fresh layout, because some captions are only ever cleared and hidden address boxes
// are only ever sent to the back, so leftovers of an earlier title would stay.
class Preenchimento {
public:
    // Bank and correspondent codes are copied once here and decide nearly every special case
    // below. The layout and the title are held by reference and must outlive this object.
    Preenchimento(TBoletoLeiaute& l, TgbTitulo& t)
        : l_(l), t_(t), tipo_(l.Tipo()), banco_(t.Cedente.ContaBancaria.Banco.Codigo()),
          correspondente_(t.Cedente.ContaBancaria.BancoCorrespondente)
    {
    }

    void executa()
    {
        // Preparation and the bar-code reading both come before the first write to the layout, so
        // an exception from either leaves title, visibility and texts as they were.
        x_ = gbCobPreparacao::PrepararBoleto(t_, tipo_);
        nomeBanco_ = t_.Cedente.ContaBancaria.Banco.Nome();
        // The bar code is read first, so that the key of bank 021 printed in the receipt is this
        // slip's own; the stub receives it last.
        codigo_ = t_.CodigoBarra();
        l_.Relatorio.title = x_.TituloRelatorio;
        const bool entrega = t_.ImprimeComprovanteEntrega == gbCobranca::TImprimeComprovanteEntrega::aSim;
        const bool ficha = t_.ImprimeFichaRegistro == gbCobranca::TImprimeFichaRegistro::tSim;
        // Both flags are written in either case, on or off. A switched-off section is hidden and
        // also skipped below, so its components keep whatever text they had.
        l_.QRBandComprovanteEntrega->visible = entrega;
        l_.QRFichaRegistro->visible = ficha;
        if (entrega) secao(Secao::Entrega);
        secao(Secao::Recibo);
        if (ficha) secao(Secao::Ficha);
        secao(Secao::Canhoto);
        codigoBarras();
    }

private:
    bool generico() const { return tipo_ == TLeiauteBoleto::Boleto; }
    bool semRegistro() const { return tipo_ == TLeiauteBoleto::BoletoSemRegistro; }
    // True for the two layouts that serve many banks and so need the per-bank exceptions. The 104
    // and 021 layouts skip those exceptions.
    bool tabelasDoBanco() const { return generico() || semRegistro(); }

    // Resolves a base name in the current section: "txtCarteira" becomes "txtCarteira3" in the
    // stub and stays unchanged in the payer's receipt. Item() raises on an unknown name, so a
    // component that only some layouts have needs a Tem() check or a layout test first.
    Printable& item(const QString& base) { return l_.Item(base + sfx_); }
    void poe(const QString& base, const QString& texto) { item(base).text = texto; }

    void secao(Secao s)
    {
        // Section and suffix must change together and before any helper runs, since item() uses
        // the suffix while the helpers branch on the section.
        s_ = s;
        sfx_ = sufixo(s);
        // Has to run before localPagamento(), whose default caption ends with the text this call
        // leaves in the bank-name box.
        caixaBanco();
        codigoBanco();
        localPagamento();
        poe(QStringLiteral("txtDataVencimento"), data(t_.DataVencimento));
        nomeCedente();
        poe(QStringLiteral("txtAgenciaCodigoCedente"), x_.AgenciaCodigoCedente);
        poe(QStringLiteral("txtNumeroDocumento"), t_.NumeroDocumento);
        poe(QStringLiteral("txtDataProcessamento"), semRegistro() ? QString() : data(gbCobranca::Agora()));
        poe(QStringLiteral("txtNossoNumero"), x_.NossoNumero);
        // "REAL" is printed for each bank in the unregistered layout, but only for bank 399 in the
        // generic one; all other cases print "R$".
        poe(QStringLiteral("txtEspecieMoeda"), tabelasDoBanco() && (semRegistro() || banco_ == u"399") ? QStringLiteral("REAL")
                                                                                                   : QStringLiteral("R$"));
        poe(QStringLiteral("txtValorDocumento"), valor(t_.ValorDocumento));
        poe(QStringLiteral("txtSacadoNome"), t_.Sacado.Nome.toUpper());
        // The delivery receipt ends here. Anything added below reaches only the other three
        // sections, so a value it also needs must go above this line.
        if (s == Secao::Entrega) return;

        enderecoCedente();
        poe(QStringLiteral("txtDataDocumento"), data(t_.DataDocumento));
        if (l_.Tem(QStringLiteral("txtCIP") + sfx_)) poe(QStringLiteral("txtCIP"), x_.CIP);
        QString especie = x_.EspecieDocumento;
        // For bank 399 in the generic layout this replaces whatever kind the preparation chose.
        // The unregistered layout leaves the box blank regardless.
        if (generico() && banco_ == u"399") especie = QStringLiteral("PD");
        poe(QStringLiteral("txtEspecieDocumento"), semRegistro() ? QString() : especie);
        poe(QStringLiteral("txtAceite"), semRegistro() ? QString()
                                        : t_.AceiteDocumento == gbCobranca::TAceiteDocumento::adSim ? QStringLiteral("S")
                                                                                                   : QStringLiteral("N"));
        poe(QStringLiteral("txtUsoBanco"), x_.UsoBanco);
        QString carteira = x_.Carteira;
        // Only the printed text changes: wallet 101 of bank 033 shows as RCR, while the prepared
        // x_.Carteira keeps 101 for the next section.
        if (tabelasDoBanco() && banco_ == u"033" && carteira == u"101") carteira = QStringLiteral("RCR");
        poe(QStringLiteral("txtCarteira"), carteira);
        poe(QStringLiteral("txtQuantidadeMoeda"), QString());
        poe(QStringLiteral("txtValorMoeda"), QString());
        instrucoes();
        poe(QStringLiteral("txtValorDescontoAbatimento"), positivo(t_.DescontoAbatimento));
        poe(QStringLiteral("txtValorDescontoAbatimentoB"), QString());
        poe(QStringLiteral("txtValorMoraMulta"), QString());
        poe(QStringLiteral("txtValorMoraMultaB"), positivo(t_.ValorOutrosCreditos));
        poe(QStringLiteral("txtValorCobrado"), positivo(t_.ValorCobrado));
        sacado();
        // The write-off box normally repeats the bank's own number for the slip. It stays blank in
        // the unregistered layout, and in the generic one for bank 399 when CobrancaRegistrada is
        // 0.
        const bool baixaVazia = semRegistro() || (generico() && banco_ == u"399" && t_.CobrancaRegistrada == 0);
        poe(QStringLiteral("txtCodigoBaixa"), baixaVazia ? QString() : x_.NossoNumero);
        // The registration form gets no guarantor data, so only the payer's receipt and the stub
        // are filled.
        if (s != Secao::Ficha) sacadorAvalista();
        // Must stay after the writes above, since it blanks boxes they have just filled: wallet,
        // discount, charged amount and other credits, plus two captions. Moved higher, the values
        // would come back.
        if (generico() && banco_ == u"341" && t_.CobrancaRegistrada == 0) {
            for (const char* nome : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorCobrado", "txtValorMoraMultaB",
                                     "lblValorDescontoAbatimentoB", "lblValorMoraMultaB"})
                poe(QString::fromLatin1(nome), QString());
        }
        // The payer's receipt normally has an empty suffix, but this component is numbered there
        // too, giving txtChaveASBACE1, 2 and 3. The key is already current because executa() reads
        // the bar code before filling sections.
        if (tipo_ == TLeiauteBoleto::Boleto021)
            l_.Item(QStringLiteral("txtChaveASBACE") + (s == Secao::Recibo ? QStringLiteral("1") : sfx_)).text =
                QStringLiteral("CHAVE ASBACE: ") + t_.ChaveASBACE;
        if (semRegistro()) poe(QStringLiteral("txtParcela"), t_.Parcela);
        if (s == Secao::Recibo) recibo();
    }

    void caixaBanco()
    {
        Printable& nome = item(QStringLiteral("txtNomeBanco"));
        nome.text = nomeBanco_;
        // Only the generic layout goes on to choose a picture by bank. The 104 and 021 layouts
        // blank the name box, and the unregistered one keeps the name as text.
        switch (tipo_) {
        case TLeiauteBoleto::Boleto104:
            nome.text.clear();
            nome.font.pointSize = 15;
            return;
        case TLeiauteBoleto::Boleto021: nome.text.clear(); return;
        case TLeiauteBoleto::BoletoSemRegistro: return;
        case TLeiauteBoleto::Boleto: break;
        }
        // The generic layout has a picture component for each bank in the table. The loop empties
        // those of the other banks and leaves the matching one untouched. With no match, all of
        // them are emptied and the bank name stands in as text.
        const ImagemDoBanco* propria = nullptr;
        for (const ImagemDoBanco& i : kImagensBancos) {
            if (banco_ == QLatin1String(i.codigo)) propria = &i;
            else l_.Item(nomeImagem(QString::fromLatin1(i.parte), s_)).image = QImage();
        }
        if (propria) {
            // Some pictures still need the name beside them, which mantemNome marks; otherwise the
            // text is cleared so that only the picture shows.
            if (!propria->mantemNome) nome.text.clear();
        } else {
            nome.font.pointSize = banco_ == u"004" ? 8 : 10;
        }
    }

    void codigoBanco()
    {
        // The default is code, hyphen and the bank's check digit. The table below replaces it for
        // certain banks; for 237 the printed digit depends on the correspondent: 229 gives 237-2,
        // 707 gives 237-4, and any other keeps the bank's own digit.
        QString texto = banco_ + u'-' + t_.Cedente.ContaBancaria.Banco.Digito();
        if (tabelasDoBanco()) {
            if (banco_ == u"237" && correspondente_ == u"229") texto = QStringLiteral("237-2");
            else if (banco_ == u"094") texto = generico() && s_ == Secao::Entrega ? QStringLiteral("094-9") : QStringLiteral("094-1");
            else if (banco_ == u"237" && correspondente_ == u"707") texto = QStringLiteral("237-4");
            else if (banco_ == u"748") texto = QStringLiteral("748-X");
            else if (banco_ == u"329") texto = QStringLiteral("329-8");
        }
        poe(QStringLiteral("txtCodigoBanco"), texto);
    }

    void localPagamento()
    {
        // The generic and unregistered layouts pick the caption by bank, and 104 has a fixed one.
        // Layout 021 matches neither branch, so its caption stays as designed.
        if (tabelasDoBanco()) {
            QString titulo;
            if (banco_ == u"341") titulo = QString::fromUtf8("Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)");
            else if (banco_ == u"399") titulo = QString::fromUtf8("Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
            else if (banco_ == u"409") titulo = QString::fromUtf8("Local de Pagamento:   Até o vencimento pagável em qualquer Banco.");
            else if (banco_ == u"001" || banco_ == u"329") titulo = QStringLiteral("Local de Pagamento");
            else if (banco_ == u"237" && (correspondente_ == u"229" || correspondente_ == u"707"))
                titulo = QStringLiteral("Local de Pagamento");
            else
                titulo = QString::fromUtf8("Local de Pagamento (Pagável preferencialmente em qualquer Agência ")
                       + item(QStringLiteral("txtNomeBanco")).text + u')';
            poe(QStringLiteral("lblLocalPagamento"), titulo);
        } else if (tipo_ == TLeiauteBoleto::Boleto104) {
            poe(QStringLiteral("lblLocalPagamento"), QStringLiteral("Local de Pagamento"));
        }
        Printable& texto = item(QStringLiteral("txtLocalPagamento"));
        // Bank 409 prints the payment place exactly as entered in the title; elsewhere it is
        // upper-cased.
        texto.text = tabelasDoBanco() && banco_ == u"409" ? t_.LocalPagamento : t_.LocalPagamento.toUpper();
        // The delivery receipt keeps the font size its layout was built with.
        if (s_ == Secao::Entrega) return;
        if (generico()) texto.font.pointSize = banco_ == u"001" ? 7 : 8;
        else if (tipo_ == TLeiauteBoleto::Boleto021) texto.font.pointSize = 8;
    }

    void nomeCedente()
    {
        QString nome = t_.Cedente.Nome.toUpper();
        // Whether the correspondent's addition to the name is printed depends on layout and
        // section. The generic and 104 layouts add it for 707 everywhere but for 637 not on the
        // delivery receipt; 021 adds either only on the registration form; the unregistered layout
        // adds 707 and never 637.
        bool com707 = true, com637 = true;
        switch (tipo_) {
        case TLeiauteBoleto::Boleto:
        case TLeiauteBoleto::Boleto104: com637 = s_ != Secao::Entrega; break;
        case TLeiauteBoleto::Boleto021: com707 = com637 = s_ == Secao::Ficha; break;
        case TLeiauteBoleto::BoletoSemRegistro: com637 = false; break;
        }
        if (com707 && correspondente_ == u"707") nome += QStringLiteral(" / BANCO DAYCOVAL S.A");
        // The number is appended as stored, without a mask, and an empty one adds nothing, so no
        // bare "CNPJ:" is printed.
        if (com637 && correspondente_ == u"637" && !t_.Cedente.NumeroCPFCGC.isEmpty())
            nome += QStringLiteral("      CNPJ: ") + t_.Cedente.NumeroCPFCGC;
        poe(QStringLiteral("txtNomeCedente"), nome);
    }

    // The beneficiary's address under the name, or the name alone under its caption.
    void enderecoCedente()
    {
        // Values are design pixels from the band's origin and pass through mm() before use; 48
        // pixels are 12.7 mm.
        struct Posicao { double nomeTopo, nomeEsquerda, enderecoTopo, rotuloTopo; };
        struct Posicoes { Posicao com, sem; };
        // "com" puts the name beside its caption with the address beneath; "sem" moves the name
        // under the caption. In the payer's receipt the name goes from top 61, left 48 to top 71,
        // left 8. The last set is the stub's, as the delivery receipt never gets here.
        const Posicoes p = s_ == Secao::Recibo ? Posicoes{{61, 48, 74, 63}, {71, 8, 74, 61}}
                         : s_ == Secao::Ficha  ? Posicoes{{59, 48, 72, 61}, {68, 8, 72, 59}}
                                               : Posicoes{{63, 48, 76, 65}, {72, 8, 76, 61}};
        const QString& endereco = t_.Cedente.EnderecoCedente;
        bool mostra = !endereco.isEmpty();
        // These two cases use the arrangement without address even when the title has one.
        if (semRegistro() || (tipo_ == TLeiauteBoleto::Boleto021 && s_ == Secao::Canhoto)) mostra = false;
        const Posicao& q = mostra ? p.com : p.sem;
        Printable& nome = item(QStringLiteral("txtNomeCedente"));
        nome.rect.moveTop(mm(q.nomeTopo));
        nome.rect.moveLeft(mm(q.nomeEsquerda));
        Printable& linha = item(QStringLiteral("txtEnderecoCedente"));
        linha.rect.moveTop(mm(q.enderecoTopo));
        linha.text = mostra ? endereco : QString();
        linha.visible = mostra;
        item(QStringLiteral("lblNomeCedente")).rect.moveTop(mm(q.rotuloTopo));
        // Without an address, the hidden box nearly coincides with the lowered name (tops 74 and
        // 71 in the payer's receipt), so it is put underneath.
        if (!mostra) l_.Frente(QStringLiteral("txtEnderecoCedente") + sfx_, false);
        // The unregistered payer's receipt shows the address in two boxes of its own, taken from
        // the structured address and not from EnderecoCedente.
        if (semRegistro() && s_ == Secao::Recibo) {
            poe(QStringLiteral("txtEnderecoCedenteRua"), t_.Cedente.Endereco.Rua);
            poe(QStringLiteral("txtEnderecoCedenteComplemento"), t_.Cedente.Endereco.Complemento);
        }
    }

    void instrucoes()
    {
        // Only an exact "S" hands responsibility to the guarantor; any other value, including an
        // empty one, names the beneficiary.
        const bool avalista = t_.Cedente.ContaBancaria.BoletoResponsabilidade == u"S";
        QString titulo;
        if (tipo_ == TLeiauteBoleto::Boleto104)
            titulo = avalista ? (s_ == Secao::Ficha ? QString::fromUtf8("Instruções (Texto de Responsabilidade do Sacador/Avalista.)")
                                                    : QString::fromUtf8("Instruções (Texto de Responsabilidade do Sacador/Avalista)"))
                              : QString::fromUtf8("Instruções (Texto de Responsabilidade do Beneficiário)");
        else
            titulo = QString::fromUtf8("Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do ")
                   + (avalista ? QStringLiteral("Sacador/Avalista.)") : QString::fromUtf8("beneficiário.)"));
        poe(QStringLiteral("lblInstrucoes"), titulo);
        l_.DefineLinhas(QStringLiteral("txtInstrucoes") + sfx_, x_.Instrucoes);
    }

    void sacado()
    {
        const gbCobranca::TgbPessoa& p = t_.Sacado;
        // Starts with the number as stored, which is what prints when the payer is neither a
        // person nor a company. Otherwise prefix and mask are added: 12345678909 becomes CPF:
        // 123.456.789-09.
        QString documento = p.NumeroCPFCGC;
        if (p.TipoInscricao == TTipoInscricao::tiPessoaFisica)
            documento = QStringLiteral("CPF: ") + plat::formatMaskText(QStringLiteral("!000\\.000\\.000\\-00;0; "), p.NumeroCPFCGC);
        else if (p.TipoInscricao == TTipoInscricao::tiPessoaJuridica)
            documento = QStringLiteral("CNPJ: ") + cnpj(p.NumeroCPFCGC);
        poe(QStringLiteral("txtSacadoCPFCGC"), documento);
        const gbCobranca::TgbEndereco& e = p.Endereco;
        // Separators are fixed, giving for example "RUA A, 10   SALA 2"; an empty part still
        // leaves its comma or spaces.
        poe(QStringLiteral("txtSacadoRuaNumeroComplemento"),
            (e.Rua + QStringLiteral(", ") + e.Numero + QStringLiteral("   ") + e.Complemento).toUpper());
        // The postal code is stored as digits and masked here: 01001000 prints as 01001-000.
        poe(QStringLiteral("txtSacadoCEPBairroCidadeEstado"),
            (plat::formatMaskText(QStringLiteral("00000-000;0; "), e.CEP) + QStringLiteral("    ") + e.Bairro
             + QStringLiteral("    ") + e.Cidade + QStringLiteral("    ") + e.Estado)
                .toUpper());
    }

    void sacadorAvalista()
    {
        const gbCobranca::TgbPessoa& a = t_.SacadoAvalista;
        // The name alone decides. Without it the caption, name and number are all blanked, even if
        // a number was entered; with it the designed caption stays.
        const bool tem = !a.Nome.isEmpty();
        if (!tem) poe(QStringLiteral("lblSacadoAvalista"), QString());
        poe(QStringLiteral("txtSacadoAvalistaNome"), tem ? a.Nome.toUpper() : QString());
        poe(QStringLiteral("txtSacadoAvalistaCPFCGC"), tem ? QStringLiteral("CNPJ: ") + cnpj(a.NumeroCPFCGC) : QString());
    }

    // The typeable line of the payer's receipt.
    void recibo()
    {
        // Layout 104 has its own component for this line and prints it regardless of the
        // beneficiary's setting.
        if (tipo_ == TLeiauteBoleto::Boleto104) {
            poe(QStringLiteral("txtLinhaDigitavel4"), codigo_.LinhaDigitavel());
            return;
        }
        // Layouts without this component have nothing to switch, so the two captions below are not
        // looked up either.
        if (!l_.Tem(QStringLiteral("txtLinhaDigitavel"))) return;
        Printable& linha = l_.Item(QStringLiteral("txtLinhaDigitavel"));
        Printable& pagador = l_.Item(QStringLiteral("lblReciboPagador"));
        Printable& sacado = l_.Item(QStringLiteral("lblReciboSacado"));
        // The two captions exclude each other: setting "1" shows the typeable line with "Recibo
        // Pagador", anything else shows only lblReciboSacado. Each branch sets text, visibility
        // and front position, because hidden and shown items are switched as a group.
        if (t_.Cedente.LinhaDigitavelRecibPagador == u"1") {
            linha.text = codigo_.LinhaDigitavel();
            linha.visible = true;
            pagador.text = QStringLiteral("Recibo Pagador");
            pagador.visible = true;
            sacado.visible = false;
            l_.Frente(QStringLiteral("txtLinhaDigitavel"), true);
        } else {
            linha.text.clear();
            linha.visible = false;
            pagador.text.clear();
            pagador.visible = false;
            sacado.visible = true;
            l_.Frente(QStringLiteral("lblReciboSacado"), true);
        }
    }

    // The stub's typeable line and bar code, at the pixels of its box.
    void codigoBarras()
    {
        l_.Item(QStringLiteral("txtLinhaDigitavel3")).text = codigo_.LinhaDigitavel();
        // FastTransformation picks existing pixels, so bars stay pure black and white; smooth
        // scaling would blur their edges into grey. The aspect ratio is ignored because the
        // picture must fill the box exactly.
        l_.ImagemCodigoBarras = codigo_.Imagem().scaled(415, 49, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Only the unregistered layout also carries the bar code as an ordinary picture component;
        // for the others it is handed over solely in ImagemCodigoBarras.
        if (semRegistro()) l_.Item(QStringLiteral("imgCodigoBarras3")).image = l_.ImagemCodigoBarras;
    }

    TBoletoLeiaute& l_;
    TgbTitulo& t_;
    TLeiauteBoleto tipo_;
    QString banco_, correspondente_;
    // Prepared texts, bank name and bar code stay empty until executa() loads them, so no section
    // may be filled before that.
    TTextosBoleto x_;
    QString nomeBanco_;
    gbCobranca::TgbCobCodBar codigo_;
    Secao s_ = Secao::Recibo;
    QString sfx_;
};

} // namespace

// The kind comes from the layout's Tipo() at run time, so this one entry point serves all four
// layouts. The filling object lives only for this call.
void Preencher(TBoletoLeiaute& ABoleto, TgbTitulo& ATitulo) { Preenchimento(ABoleto, ATitulo).executa(); }

// The typed versions add only a compile-time check that the caller holds the intended layout; the
// work and the exceptions are those of Preencher().
void PreencherBoleto(TBoleto& ABoleto, TgbTitulo& ATitulo) { Preencher(ABoleto, ATitulo); }
void PreencherBoleto104(TBoleto104& ABoleto, TgbTitulo& ATitulo) { Preencher(ABoleto, ATitulo); }
void PreencherBoleto021(TBoleto021& ABoleto, TgbTitulo& ATitulo) { Preencher(ABoleto, ATitulo); }
void PreencherBoletoSemRegistro(TBoletoSemRegistro& ABoleto, TgbTitulo& ATitulo) { Preencher(ABoleto, ATitulo); }

} // namespace gbBoleto
