#pragma once
// The component screen of the branch (company 2) on a fresh demo database, made by the factory
// as its callers make it, in a folder that plays the host executable's.
#include <QDir>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/U_Datamodule_Library.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "tests/support/Files.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"

namespace nativotest {

using U_eDoc_Nativo::TF_eDoc_Nativo;

using kalvotest::texto;

using kalvotest::escrever;

class NativoTest : public librarytest::LibraryTest {
protected:
    NativoTest() : LibraryTest(true)
    {
        sync();
        U_Datamodule_Library::DefinePastaExecutavel(pasta.path());
        TF_eDoc_Nativo::listaImpressoras() = [] { return QStringList{QStringLiteral("Laser Fiscal")}; };
    }
    ~NativoTest() override
    {
        for (const QPointer<QWidget>& t : telas)
            if (t) delete t.data();
        processDeferredDeletes();
        TF_eDoc_Nativo::listaImpressoras() = nullptr;
        U_Datamodule_Library::DefinePastaExecutavel({});
    }
    // A new screen of the company, created as when it is first shown.
    TF_eDoc_Nativo& nova(double empresa = 2)
    {
        auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, empresa));
        telas << t;
        t->onCreate(*t);
        return *t;
    }
    // The screen's NF-e list on one invoice (its company is the operations' company).
    static void abrirNFe(TF_eDoc_Nativo& t, int id)
    {
        t.Q_NFe->close();
        t.Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id);
        t.Q_NFe->open();
    }
    std::string texto1(const std::string& sql, const std::vector<engine::Value>& args = {})
    {
        const engine::Value v = host->scalar(sql, args);
        return v.isNull() ? std::string() : v.asText();
    }

    QTemporaryDir pasta;
    QList<QPointer<QWidget>> telas;
};

} // namespace nativotest
