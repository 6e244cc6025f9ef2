#pragma once
// What a column's declared type lets in: the length of a text, the digits of a number.
#include <string>

namespace engine {

struct DeclaredType {
    enum Family { Text, Number, Date, Other } family = Other;
    std::string text;        // upper case, for types of no family
    long long length = 0;    // Text: the most it holds
    bool bytes = false;      // Text: the length counts bytes (declared BYTE), not characters
    // Number: digits before and after the decimal point (a negative scale rounds to tens,
    // hundreds...); plain NUMBER and FLOAT hold any number (`bounded` false, both very large).
    long long intDigits = 0, scale = 0;
    bool bounded = false;
};

// Reads a declared type as written in the dialect ("VARCHAR2(40 BYTE)", "NUMBER(15,2)") or as
// the engine stores it ("VARCHAR2 BYTE(40)").
DeclaredType parseDeclaredType(const std::string& type);

// SQLite takes no word inside a type's parentheses: a text declared with BYTE length semantics
// is stored with BYTE before them ("VARCHAR2 BYTE(40)"). This gives the declared form back
// ("VARCHAR2(40 BYTE)"); any other type as it is.
std::string declaredFromStored(const std::string& stored);

} // namespace engine
