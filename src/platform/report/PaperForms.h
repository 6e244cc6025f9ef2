#pragma once
// The print spooler's paper forms, kept per printer, and the application's printer with its
// device mode: a form of a given size is added to a printer and selected in the device mode, and
// the application's next print job takes it as its page size. Sizes are in thousandths of a
// millimetre, as the spooler publishes them. Tests add printers and make operations fail.
#include <memory>
#include <optional>
#include <vector>
#include <QPageSize>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace plat::report {

struct PaperForm {
    unsigned flags = 0;        // 0: a user form
    QString name;
    QSize size;                // thousandths of a millimetre
    QRect imageableArea;       // from (0, 0) to the size, for a user form
};

// The device-mode fields the paper forms use (the spooler's values).
inline constexpr unsigned DM_PAPERSIZE = 0x00000002;
inline constexpr unsigned DM_PAPERLENGTH = 0x00000004;
inline constexpr unsigned DM_PAPERWIDTH = 0x00000008;
inline constexpr unsigned DM_FORMNAME = 0x00010000;

struct DeviceMode {
    unsigned dmFields = 0;
    QString dmFormName;
    int dmPaperSize = 0;       // a form's position in the printer's list, counted from 1
};
// A device-mode handle: empty when the printer has none.
using DeviceModeHandle = std::shared_ptr<DeviceMode>;

// What the spooler publishes of a printer (its level-2 information, the part the forms use).
struct PrinterInfo {
    QString printerName;
    DeviceMode defaultDeviceMode;
};

enum class SpoolerOperation { Open, Enumerate, Add, Delete, InfoSize, Info, SetInfo };

class PrintSpooler {
public:
    // The system's printers and those added (tests); a printer opens when it is one of them.
    QStringList printers() const;
    void addPrinter(const QString& name);
    void removePrinter(const QString& name);
    bool openPrinter(const QString& printer);

    // The printer's forms in their order; false on failure (lastError says why).
    bool enumForms(const QString& printer, std::vector<PaperForm>& forms);
    // False when there is no form of that name (or on failure).
    bool deleteForm(const QString& printer, const QString& name);
    // Appended after the printer's forms; false when one of that name exists (or on failure).
    bool addForm(const QString& printer, const PaperForm& form);
    // The size of the printer's information (0 on failure), the information, and its writing.
    int printerInfoSize(const QString& printer);
    bool getPrinterInfo(const QString& printer, PrinterInfo& info);
    bool setPrinterInfo(const QString& printer, const PrinterInfo& info);

    // The system's message for the last failure.
    QString lastError() const { return lastError_; }

    // Tests: every later call of the operation fails with the message (empty: it works again).
    void setFailure(SpoolerOperation op, const QString& message);
    // Forgets the added printers, the forms, the printers' information and the failures.
    void reset();

private:
    struct Printer {
        QString name;
        std::vector<PaperForm> forms;
        DeviceMode defaultMode;
    };
    Printer* find(const QString& name);
    bool fails(SpoolerOperation op);
    std::vector<Printer> printers_;
    std::vector<std::pair<SpoolerOperation, QString>> failures_;
    QString lastError_;
};
PrintSpooler& printSpooler();

// The application's printer: the device, driver and port the next print job goes to and its
// device mode.
class ApplicationPrinter {
public:
    // Whether the system has any printer.
    bool hasPrinters() const;
    // The current printer (the system's default one until set) and its device-mode handle,
    // which the printer gets the first time it is asked for it.
    void getPrinter(QString& device, QString& driver, QString& port, DeviceModeHandle& mode);
    void setPrinter(const QString& device, const QString& driver, const QString& port, DeviceModeHandle mode);
    QString device() const { return device_; }
    DeviceModeHandle deviceMode() const { return mode_; }
    // Tests: the current printer gets no device mode (as a driver that offers none).
    void setWithoutDeviceMode(bool without) { withoutMode_ = without; }

    // The page size of the next job: the form the device mode names, as a custom size, when the
    // current printer has that form.
    std::optional<QPageSize> formPageSize();
    // Back to the system's default printer, no device mode.
    void reset();

private:
    QString device_, driver_, port_;
    DeviceModeHandle mode_;
    bool chosen_ = false;
    bool withoutMode_ = false;
};
ApplicationPrinter& applicationPrinter();

} // namespace plat::report
