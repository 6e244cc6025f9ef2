#pragma once
// The homologation key of an account's slip settings: every setting that shapes a slip condensed
// into one text of 58 parts. While the account and collection type are in homologation each
// checked slip stores its key (scrambled) with a history row; once homologated each checked
// slip's key is compared part by part with the stored one and each difference becomes a row of
// KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO. That table is shared by every workstation: a check
// empties it first, so a check on one workstation removes the rows another is about to report.
#include <array>
#include <QString>
#include <QStringList>
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; }
namespace U_EdocImpressaoBoleto { class TF_eDocImpressaoBoleto; }

namespace U_ValidacaoHomologacaoBoleto {

// The state of one check, cleared before and after it.
struct THomologacaoBoleto {
    double Id_homologacao_boleto = 0;  // 0: no homologation row
    plat::Variant Homologado;
    QString Chave_boleto;  // as stored (scrambled)
    QString Data_chave_boleto, Usuario_chave_boleto, Versao_chave_boleto, Descricao_conta;
    double Sequencial_titulo_receber = 0, Id_especie_cobranca = 0, sequencial_conta_corrente = 0;
};

extern THomologacaoBoleto HomologacaoBoleto;

// The label written to campo_alterado for each of the 58 parts of a version-1 key.
extern const std::array<const char*, 58> RotulosChaveVersao1;

void ValidaHomologacaoBoleto(U_EdocImpressaoBoleto::TF_eDocImpressaoBoleto& tela);
// The check for the slip query's current row, given the screen's datasets and texts.
void ValidaHomologacaoBoleto(plat::db::DataSet& boleto, plat::db::DataSet& parametrosFinanceiro,
                             plat::db::DataSet& parametros, const QString& observacao, const QString& postoAgencia,
                             const QString& dadosAgencia);
bool ExisteDivergenciaHomologacao();
QString MontaChaveHomologacao(const plat::db::DataSet& boleto, const plat::db::DataSet& parametrosFinanceiro,
                              const plat::db::DataSet& parametros, const QString& observacao, const QString& postoAgencia,
                              const QString& dadosAgencia);
void CarregaHomologacao(THomologacaoBoleto& rec, double sequencialContaCorrente, double idEspecieCobranca);
void GravaChaveHomologacao(const QString& chaveCifrada);
void ComparaChaveHomologacao(const QString& chaveNova);
void ComparaCamposChave(const QStringList& armazenadas, const QStringList& novas);
void GravaDivergenciaHomologacao(const QString& campo, const QString& valorAntigo, const QString& valorNovo);
void ApagaDivergenciasHomologacao();
void LimpaHomologacao();

} // namespace U_ValidacaoHomologacaoBoleto
