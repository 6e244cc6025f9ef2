#pragma once
// The TX2 text of an e-document batch: header lines (key=value before the first document),
// then one or more documents, each between "INCLUIR" and "SALVAR", holding field lines
// ("natOp_B04=VENDA", split at the first "=") and nested blocks: items
// ("INCLUIRITEM" … "SALVARITEM"), charges ("INCLUIRCOBRANCA" … "SALVARCOBRANCA") and named
// parts ("INCLUIRPARTE=DI" … "SALVARPARTE=DI"). Marker names are matched without regard to case.

#include <memory>
#include <stdexcept>
#include <vector>
#include <QList>
#include <QString>

namespace plat::edoc {

// A TX2 text or a document that cannot be converted. The text names the line (from 1) and the
// field or block; never a password.
class Tx2Error : public std::runtime_error {
public:
    explicit Tx2Error(const QString& text) : std::runtime_error(text.toStdString()) {}
};

struct Tx2Field {
    QString id;      // "natOp_B04", as written
    QString value;   // everything after the first "="
    int line = 0;
};

struct Tx2Block {
    // "" for the document itself, "ITEM", "COBRANCA", or the part's name ("DI", "YA", ...),
    // upper-cased.
    QString name;
    int line = 0;
    // Fields and nested blocks in the order of the text.
    struct Entry {
        Tx2Field field;
        std::unique_ptr<Tx2Block> block;   // set for a nested block
    };
    std::vector<Entry> entries;
};

struct Tx2Batch {
    QList<Tx2Field> header;   // key=value lines outside the documents ("ignorarmodo=true", ...)
    std::vector<std::unique_ptr<Tx2Block>> documents;
};

// Reads a TX2 text; throws Tx2Error for an unclosed, unknown or mismatched block or a line that
// is neither a marker nor key=value.
Tx2Batch readTx2(const QString& text);

// Reads the TX2 text of the CT-e layout: each document between "incluirCTe" and "salvarCTe",
// then its group blocks ("incluirInfNFe" … "salvarInfNFe", "incluiremiDocAnt" holding
// "incluiridDocAntEle" … blocks), which belong to the document before them. Block names are
// the marker's rest, upper-cased ("INFNFE"); a field line after a document and outside its
// blocks belongs to the document. The MDF-e's text has the same shape with the document between
// "incluirenviMDFe" and "salvarenviMDFe" (documentBlock "enviMDFe"). Throws Tx2Error as readTx2.
Tx2Batch readTx2GroupsAfterDocument(const QString& text, const QString& documentBlock = QStringLiteral("CTe"));

} // namespace plat::edoc
