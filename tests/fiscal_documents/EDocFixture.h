#pragma once
// The e-document manager's tests: the library loaded on a fresh demo database, the head office
// (company 1, Manager back-end) pointed at a manager simulator on a free loopback port with a
// test account, and the branch (company 2) on the component back-end.
#include <string>
#include <vector>
#include <QList>
#include <QPointer>
#include <QWidget>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "engine/connection.h"
#include "tests/support/LibraryTestSupport.h"
#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"

namespace edoctest {

inline const std::string kGrupo = "GRUPO1";
inline const std::string kUsuario = "OPERADOR";
inline const std::string kSenha = "S3nh@Secreta";
inline const QString kCnpjMatriz = QStringLiteral("47318625000160");

class EDocTest : public librarytest::LibraryTest {
protected:
    explicit EDocTest(const std::string& delimitador = "|") : LibraryTest(true), sim(opcoes(delimitador))
    {
        sync();
        sim.start();
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, "
                      "EDOC_GRUPO = :grupo, EDOC_USUARIO = :usuario, EDOC_SENHA = :senha, "
                      "EDOC_DELIMITADOR = :delimitador WHERE CODIGO_EMPRESA = 1",
                      {sim.port(), kGrupo, kUsuario, kSenha, delimitador});
    }
    ~EDocTest() override
    {
        sim.stop();
        for (const QPointer<QWidget>& t : telas)
            if (t) delete t.data();
        processDeferredDeletes();
    }

    // A manager screen made by the factory, freed at the end of the test when still alive.
    U_ControleTipoDocumento::IImplementsEdoc* cria(double empresa)
    {
        auto* edoc = U_ControleTipoDocumento::criarGerenciadorEDoc(false, empresa);
        telas << dynamic_cast<QWidget*>(edoc);
        return edoc;
    }

    static edocsim::Options opcoes(const std::string& delimitador)
    {
        edocsim::Options o;
        o.delimiter = delimitador;
        o.account = {kGrupo, kUsuario, kSenha};
        return o;
    }

    // The requests the simulator received on the path, in order.
    std::vector<edocsim::LoggedRequest> pedidos(const std::string& caminho) const
    {
        std::vector<edocsim::LoggedRequest> out;
        for (const edocsim::LoggedRequest& r : sim.log())
            if (r.path == caminho) out.push_back(r);
        return out;
    }
    edocsim::ManagerSimulator sim;
    QList<QPointer<QWidget>> telas;
};

} // namespace edoctest
