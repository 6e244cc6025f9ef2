#pragma once
// Settings of the dialogs' outside services, read from the environment: a value from NAME, a
// protected value (a password) from NAME, else the first line of the file named by NAME_FILE,
// else the first line of ~/.config/kalvo/<file>.
#include <QString>

namespace fiscal_dialogs::configuracao {

QString valor(const char* nome, const QString& padrao = {});
QString protegido(const char* nome, const char* arquivo);
// A positive number of milliseconds, else the default.
int milissegundos(const char* nome, int padrao);

} // namespace fiscal_dialogs::configuracao
