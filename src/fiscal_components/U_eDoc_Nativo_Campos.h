#pragma once
// Small helpers the component screen's units share: those of the manager screen (a dataset's field
// as text, number or integer, an error raised with a text, an exception's text), controls shown or
// hidden, a file's lines, and a component's e-mail settings from a row of the company's SMTP
// settings and one address.
#include <stdexcept>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>
#include "fiscal_documents/internal/Campos.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/edoc/Mail.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo::campos {

using fiscal_documents::campos::campo;
using fiscal_documents::campos::campoSeHouver;
using fiscal_documents::campos::erro;
using fiscal_documents::campos::inteiro;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::textoDe;

// The field's text; empty when the dataset has no such field or it is null.
inline QString textoOuVazio(plat::db::DataSet& ds, const char* nome)
{
    const plat::db::Field* f = ds.findField(QString::fromLatin1(nome));
    return f && !f->isNull() ? f->asString() : QString();
}
// Shows or hides the controls.
inline void mostrar(std::initializer_list<QWidget*> ws, bool visivel) { for (QWidget* w : ws) w->setVisible(visivel); }
// The text of a file split into its lines; empty when the file is not there.
inline QStringList linhasDoArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n")));
}

// The server, port, sender, login, password and recipient of the row (Q_email), no copies, and
// the subject and text. The caller clears the password after the send.
inline void configurarEmail(plat::edoc::EmailSettings& s, plat::db::DataSet& q, const QString& assunto, const QString& corpo)
{
    s.servidorSmtp = campo(q, "SERVIDOR_SMTP");
    s.porta = inteiro(q, "PORTA_SMTP");
    s.emailRemetente = campo(q, "EMAIL_REMETENTE");
    s.usuario = campo(q, "USUARIO_AUT_SMTP");
    s.senha = campo(q, "SENHA_EMAIL");
    s.emailDestinatario = campo(q, "EMAIL");
    s.cc.clear();
    s.cco.clear();
    s.assunto = assunto;
    s.mensagem = corpo;
}

} // namespace U_eDoc_Nativo::campos
