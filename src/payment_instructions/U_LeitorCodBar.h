#pragma once
// The workstation's serial bar-code reader in the payment-instruction editor: the port opened
// with the settings of the company and workstation, each code read put into the bar-code edit
// of the instruction's bank and payment kind, the indicator lights with their labels, and the
// button that lets the user set the port by hand. The editor's edits, labels and button are
// found by name; the editor tells its instruction row and its electronic-payment layout.
#include <functional>
#include <vector>
#include <QPointer>
#include <QObject>
#include <QString>
#include "platform/serial/ComPort.h"

namespace plat::db { class DataSet; class Query; }
namespace plat::ui { class Form; class ToolButton; }
class QLabel;

namespace U_LeitorCodBar {

// The edit a code goes to for the instruction's bank (CODIGO_BANCO_MODALIDADE), payment kind
// (MODALIDADE_PAGAMENTO, "11" the collection sub-tab) and layout; empty for a bank without one.
QString EditDoCodigo(double banco, const QString& modalidade, const QString& leiaute);

// The lights, the label each writes and the bar-code edit of the tab it is on.
struct Luz {
    const char* led;
    const char* label;
    const char* edit;
};
const std::vector<Luz>& Luzes();

extern const char* const MensagemErroAbertura;

class TLeitorCodBar : public QObject {
public:
    explicit TLeitorCodBar(plat::ui::Form& editor);
    ~TLeitorCodBar() override;

    plat::serial::ComPort ComPortLeitor;
    plat::serial::DataPacket ComDataPacketLeitor;
    plat::db::Query* Q_ParametroPerifericos;
    plat::ui::ToolButton* B_Leitor = nullptr;

    // The editor's instruction row (null when it has none) and its layout.
    std::function<plat::db::DataSet*()> instrucao;
    std::function<QString()> leiautePagfor;

    // (Re)opens the port with the stored settings; called at the end of each show of the editor.
    void AbreLeitorCodBar();
    void ComDataPacketLeitorPacket(const QString& Str);
    void B_LeitorClick();
    // The light change handler: writes the state into the light's label.
    void ComLedChange(QLabel* label, bool on);

private:
    plat::ui::Form& editor_;
    std::vector<QPointer<plat::serial::ComLed>> luzes_;
};

} // namespace U_LeitorCodBar
