/*
 * Reads a SOAP request into a libxml2 tree and writes the text of replies. A request goes from
 * parse, whose Doc owns the tree, to operation, which checks the envelope and returns the first
 * element inside Body; child and text read on from there. The nodes handed out belong to the Doc,
 * so it has to outlive them. In the other direction fault escapes its text and wraps it through
 * envelope.
 */
#pragma once
// What the SOAP simulators share: the request envelope parsed with libxml2 (no network, no
// entities), its operation element, children found by local name and namespace, and the texts
// of a SOAP 1.1 reply or Fault.
#include <memory>
#include <string>
#include <vector>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace simcommon::soapxml {

inline const char* const kEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline const char* const kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

inline Doc parse(const std::string& text)
{
    // Malformed text gives a null Doc, which operation answers with its reason.
    return Doc(xmlReadMemory(text.data(), int(text.size()), "request.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

inline std::string local(const xmlNode* n) { return n ? reinterpret_cast<const char*>(n->name) : ""; }
inline std::string ns(const xmlNode* n) { return n && n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : ""; }

inline std::vector<xmlNode*> elements(xmlNode* parent)
{
    std::vector<xmlNode*> r;
    // A null parent yields an empty list, so child and operation need no test for a missing Body.
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) r.push_back(c);
    return r;
}

inline xmlNode* child(xmlNode* parent, const std::string& name, const std::string& nspace)
{
    for (xmlNode* c : elements(parent))
        if (local(c) == name && ns(c) == nspace) return c;
    return nullptr;
}

inline std::string text(xmlNode* n)
{
    if (!n) return {};
    // libxml2 allocates this string, with the text of nested elements included; it is copied
    // before being freed.
    xmlChar* t = xmlNodeGetContent(n);
    std::string r = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return r;
}

// The operation element of a SOAP 1.1 envelope (null, with the reason, when there is none).
inline xmlNode* operation(xmlDoc* doc, std::string& reason)
{
    xmlNode* env = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!env || local(env) != "Envelope" || ns(env) != kEnvNs) {
        reason = "the request is no SOAP 1.1 envelope";
        return nullptr;
    }
    xmlNode* body = child(env, "Body", kEnvNs);
    std::vector<xmlNode*> e = elements(body);
    if (e.empty()) {
        reason = "the envelope has no body element";
        return nullptr;
    }
    return e.front();
}

inline std::string escape(const std::string& s)
{
    std::string r;
    for (char c : s) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        default: r += c;
        }
    }
    return r;
}

// The body goes in as markup, so a caller escapes its values first, as fault does with its text.
inline std::string envelope(const std::string& body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"") + kEnvNs + "\"><s:Body>" + body
           + "</s:Body></s:Envelope>";
}

inline std::string fault(const std::string& code, const std::string& text)
{
    return envelope("<s:Fault><faultcode>s:" + code + "</faultcode><faultstring xml:lang=\"pt-BR\">" + escape(text)
                    + "</faultstring></s:Fault>");
}

} // namespace simcommon::soapxml
