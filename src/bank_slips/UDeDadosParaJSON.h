#pragma once
// One entry of a field map of the slip registration service: which dataset column feeds which
// member of the request and how its value is written.
#include <QString>

namespace UDeDadosParaJSON {

enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
        : FNomeColunaDataSet(ANomeColunaDataSet), FNomeColunaAPI(ANomeColunaAPI), FTipoDoCampoJSON(ATipoDoCampoJSon)
    {
    }

    // Empty when the member has no source column.
    const QString& NomeColunaDataSet() const { return FNomeColunaDataSet; }
    void SetNomeColunaDataSet(const QString& v) { FNomeColunaDataSet = v; }
    const QString& NomeColunaAPI() const { return FNomeColunaAPI; }
    void SetNomeColunaAPI(const QString& v) { FNomeColunaAPI = v; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void SetTipoDoCampoJSON(TJSONTipoCampo v) { FTipoDoCampoJSON = v; }

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

} // namespace UDeDadosParaJSON
