/*
 * Keeps an in-memory record of forms and a default device mode for each printer, and the
 * application's current printer beside it. Spooler operations first check for a failure set by a
 * test, then look the printer up, then work on its record; a refusal leaves its reason in the
 * last-error text. The application printer holds a shared device mode, and a form name written
 * there is matched against the spooler's forms to give the page size of the next job. Both objects
 * are single instances for the process, so their state lasts until reset.
 */
#include "platform/report/PaperForms.h"

#include <algorithm>
#include <QPrinterInfo>

namespace plat::report {

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

const QString kNotFound = QStringLiteral("O nome da impressora é inválido.");
const QString kNoForm = QStringLiteral("O formulário especificado não foi encontrado.");
const QString kFormExists = QStringLiteral("O formulário especificado já existe.");

} // namespace

// ---- spooler ----

PrintSpooler& printSpooler()
{
    static PrintSpooler s;
    return s;
}

// System printers come first, then the added ones whose names the system does not already list.
QStringList PrintSpooler::printers() const
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    for (const Printer& p : printers_)
        if (!names.contains(p.name, Qt::CaseInsensitive)) names << p.name;
    return names;
}

void PrintSpooler::addPrinter(const QString& name)
{
    // For a system printer find() creates the record itself, so nothing is pushed a second time.
    if (!find(name)) printers_.push_back({name, {}, {}});
}

// A system printer loses only its record here: the next lookup creates a new one without forms.
void PrintSpooler::removePrinter(const QString& name)
{
    printers_.erase(std::remove_if(printers_.begin(), printers_.end(), [&](const Printer& p) { return sameName(p.name, name); }),
                    printers_.end());
}

// The pointer leads into the vector, so it holds only until a printer is added or removed. Use it
// at once and do not keep it.
PrintSpooler::Printer* PrintSpooler::find(const QString& name)
{
    for (Printer& p : printers_)
        if (sameName(p.name, name)) return &p;
    // A system printer gets its record the first time it is used.
    if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name, Qt::CaseInsensitive)) {
        printers_.push_back({name, {}, {}});
        return &printers_.back();
    }
    return nullptr;
}

// Callers ask this before looking up the printer, so a set failure wins over an unknown name.
// Success does not clear the last error, which therefore means something only right after a failed
// call.
bool PrintSpooler::fails(SpoolerOperation op)
{
    for (const auto& [o, m] : failures_)
        if (o == op) {
            lastError_ = m;
            return true;
        }
    return false;
}

bool PrintSpooler::openPrinter(const QString& printer)
{
    if (fails(SpoolerOperation::Open)) return false;
    if (find(printer)) return true;
    lastError_ = kNotFound;
    return false;
}

bool PrintSpooler::enumForms(const QString& printer, std::vector<PaperForm>& forms)
{
    if (fails(SpoolerOperation::Enumerate)) return false;
    Printer* p = find(printer);
    if (!p) {
        lastError_ = kNotFound;
        return false;
    }
    forms = p->forms;
    return true;
}

bool PrintSpooler::deleteForm(const QString& printer, const QString& name)
{
    if (fails(SpoolerOperation::Delete)) return false;
    Printer* p = find(printer);
    if (!p) {
        lastError_ = kNotFound;
        return false;
    }
    const auto it = std::find_if(p->forms.begin(), p->forms.end(), [&](const PaperForm& f) { return sameName(f.name, name); });
    if (it == p->forms.end()) {
        lastError_ = kNoForm;
        return false;
    }
    p->forms.erase(it);
    return true;
}

bool PrintSpooler::addForm(const QString& printer, const PaperForm& form)
{
    if (fails(SpoolerOperation::Add)) return false;
    Printer* p = find(printer);
    if (!p) {
        lastError_ = kNotFound;
        return false;
    }
    for (const PaperForm& f : p->forms)
        if (sameName(f.name, form.name)) {
            lastError_ = kFormExists;
            return false;
        }
    p->forms.push_back(form);
    return true;
}

// Names are counted as two bytes per UTF-16 unit: a three-letter printer name with a four-letter
// form name adds 6 + 8 bytes to the structure's size.
int PrintSpooler::printerInfoSize(const QString& printer)
{
    if (fails(SpoolerOperation::InfoSize)) return 0;
    Printer* p = find(printer);
    if (!p) {
        lastError_ = kNotFound;
        return 0;
    }
    return int(sizeof(PrinterInfo) + p->name.size() * 2 + p->defaultMode.dmFormName.size() * 2);
}

bool PrintSpooler::getPrinterInfo(const QString& printer, PrinterInfo& info)
{
    if (fails(SpoolerOperation::Info)) return false;
    Printer* p = find(printer);
    if (!p) {
        lastError_ = kNotFound;
        return false;
    }
    info.printerName = p->name;
    info.defaultDeviceMode = p->defaultMode;
    return true;
}

bool PrintSpooler::setPrinterInfo(const QString& printer, const PrinterInfo& info)
{
    if (fails(SpoolerOperation::SetInfo)) return false;
    Printer* p = find(printer);
    if (!p) {
        lastError_ = kNotFound;
        return false;
    }
    // Only the device mode is stored; the name inside the information is ignored, so this cannot
    // rename a printer.
    p->defaultMode = info.defaultDeviceMode;
    return true;
}

void PrintSpooler::setFailure(SpoolerOperation op, const QString& message)
{
    // The old entry goes first, which keeps at most one message per operation and lets an empty
    // message simply lift the failure.
    failures_.erase(std::remove_if(failures_.begin(), failures_.end(), [&](const auto& f) { return f.first == op; }),
                    failures_.end());
    if (!message.isEmpty()) failures_.emplace_back(op, message);
}

void PrintSpooler::reset()
{
    printers_.clear();
    failures_.clear();
    lastError_.clear();
}

// ---- application printer ----

ApplicationPrinter& applicationPrinter()
{
    static ApplicationPrinter p;
    return p;
}

bool ApplicationPrinter::hasPrinters() const { return !printSpooler().printers().isEmpty(); }

void ApplicationPrinter::getPrinter(QString& device, QString& driver, QString& port, DeviceModeHandle& mode)
{
    if (!chosen_) {
        const QStringList all = printSpooler().printers();
        const QString padrao = QPrinterInfo::defaultPrinterName();
        // Without a default printer the first listed one is taken, and value(0) gives an empty
        // name for an empty list. In that case chosen_ stays false and the next call looks again.
        device_ = !padrao.isEmpty() ? padrao : all.value(0);
        driver_.clear();
        port_.clear();
        mode_.reset();
        chosen_ = !device_.isEmpty();
    }
    // The new mode has no field flags set, so it selects no form until a caller writes one. The
    // caller gets the same shared object, and changes made through it take effect without
    // setPrinter().
    if (!mode_ && !device_.isEmpty() && !withoutMode_) mode_ = std::make_shared<DeviceMode>();
    device = device_;
    driver = driver_;
    port = port_;
    mode = withoutMode_ ? DeviceModeHandle() : mode_;
}

// An empty mode is accepted; getPrinter() then creates one on demand. From here on the system
// default is not consulted until reset().
void ApplicationPrinter::setPrinter(const QString& device, const QString& driver, const QString& port, DeviceModeHandle mode)
{
    device_ = device;
    driver_ = driver;
    port_ = port;
    mode_ = std::move(mode);
    chosen_ = true;
}

std::optional<QPageSize> ApplicationPrinter::formPageSize()
{
    // The name counts only with its flag set, so a name left over without DM_FORMNAME selects
    // nothing.
    if (!mode_ || !(mode_->dmFields & DM_FORMNAME) || mode_->dmFormName.isEmpty()) return std::nullopt;
    std::vector<PaperForm> forms;
    if (!printSpooler().enumForms(device_, forms)) return std::nullopt;
    // Thousandths become millimetres: 210000 x 297000 gives 210 x 297. ExactMatch keeps a form
    // that is slightly off a standard size from being taken for that size.
    for (const PaperForm& f : forms)
        if (sameName(f.name, mode_->dmFormName))
            return QPageSize(QSizeF(f.size.width() / 1000.0, f.size.height() / 1000.0), QPageSize::Millimeter, f.name,
                             QPageSize::ExactMatch);
    return std::nullopt;
}

void ApplicationPrinter::reset()
{
    device_.clear();
    driver_.clear();
    port_.clear();
    mode_.reset();
    chosen_ = false;
    withoutMode_ = false;
}

} // namespace plat::report
