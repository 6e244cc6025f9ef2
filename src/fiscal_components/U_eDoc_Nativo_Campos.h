#pragma once
// Small helpers the component screen's units share: a dataset's field as text, number or integer
// (0 when null), an error raised with a text, an exception's text as the screens show it, a
// file's lines, and a component's e-mail settings from a row of the company's SMTP settings and
// one address.
#include <stdexcept>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/edoc/Mail.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo::campos {

[[noreturn]] inline void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
inline QString textoDe(const std::exception& e) { return plat::ui::errorText(e); }
inline QString campo(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asString(); }
inline double numero(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asFloat(); }
// The field's text; empty when the dataset has no such field or it is null.
inline QString textoOuVazio(plat::db::DataSet& ds, const char* nome)
{
    const plat::db::Field* f = ds.findField(QString::fromLatin1(nome));
    return f && !f->isNull() ? f->asString() : QString();
}
// The text of a file split into its lines; empty when the file is not there.
inline QStringList linhasDoArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n")));
}
inline int inteiro(plat::db::DataSet& ds, const char* nome)
{
    const plat::db::Field& f = ds.field(QString::fromLatin1(nome));
    return f.isNull() ? 0 : f.asInteger();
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
