#pragma once
// The city hall's verification key of an NFS-e that came back from the e-document manager
// without one: the key typed by the user is written into the manager's own NFS-e table
// ("TspdNFSe", reached through the connection "EdocNFSe"), turning the rejected RPS of that
// number into a sent one.
#include "frame/C_Filter.h"

namespace plat::db { class Database; }
namespace plat::ui { class Edit; class Label; }

namespace U_eDocSetaChaveNFSe {

// The setting naming the manager's NFS-e database file.
inline constexpr const char* kConfiguracaoBase = "KALVO_EDOC_NFSE_DB";

class TF_eDocSetaChaveNFSe : public C_Filter::TFilter {
public:
    explicit TF_eDocSetaChaveNFSe(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_eDocSetaChaveNFSe"));
    ~TF_eDocSetaChaveNFSe() override;

    plat::ui::Label* Label1;
    plat::ui::Edit* edNFSe;     // the RPS number, filled by the caller
    plat::ui::Label* Label2;
    plat::ui::Edit* edChave;
    plat::ui::Label* Label3;
    plat::db::Database* Database1;

    // Writes the key into the rejected RPS of the number and closes; a key shorter than 8
    // characters, an empty number or no such RPS keeps the dialog open.
    void B_OKClick();
};

extern TF_eDocSetaChaveNFSe* F_eDocSetaChaveNFSe;

void registrar();

} // namespace U_eDocSetaChaveNFSe
