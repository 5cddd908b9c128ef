// The XML reader module behind LOADXML (see Zelxml_module.h): one document
// parsed from memory with the Xerces-C DOM parser, walked in document order.
//
// The parser never reads anything but the text it is given: a resolver
// answers every request for an external DTD or entity with nothing, nothing
// is validated, and entity expansion has a limit, so a document cannot make
// the parser read local files or grow without bound. Reading is serialised
// across the process; the parser's platform is set up once and kept.
#include "Zelxml_module.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

using namespace xercesc_3_2;

namespace {

// Element paths are cut to the longest key a script value can hold.
constexpr size_t MaxPath = 255;
constexpr unsigned long WhatToShow =
    DOMNodeFilter::SHOW_ELEMENT | DOMNodeFilter::SHOW_TEXT | DOMNodeFilter::SHOW_CDATA_SECTION;

std::mutex& ReadLock() {
    static std::mutex lock;
    return lock;
}

// Script values are 8-bit text: characters beyond Latin-1 become '?'.
std::string Latin1(const XMLCh* text) {
    std::string bytes;
    if (text == nullptr) return bytes;
    for (; *text != 0; ++text) {
        const XMLCh c = *text;
        if (c >= 0xDC00 && c <= 0xDFFF) continue;  // the second half of a pair
        bytes += c < 0x100 ? char(c) : '?';
    }
    return bytes;
}

// An empty text when the platform is ready, else why not; tried once.
const std::string& PlatformFailure() {
    static const std::string failure = [] {
        try {
            XMLPlatformUtils::Initialize();
            return std::string();
        } catch (const XMLException& e) {
            return "Error initialising XML parser: " + Latin1(e.getMessage());
        }
    }();
    return failure;
}

// Every external entity and DTD resolves to nothing.
class RefusingResolver : public XMLEntityResolver {
public:
    InputSource* resolveEntity(XMLResourceIdentifier*) override {
        static const XMLByte nothing[] = {0};
        return new MemBufInputSource(nothing, 0, "refused", false);
    }
};

// The element path of a node: its and its ancestors' names up to the
// document, outermost first, joined by '.', cut to MaxPath characters.
std::string PathOf(const DOMNode* node) {
    std::string path;
    for (; node != nullptr && node->getNodeType() != DOMNode::DOCUMENT_NODE; node = node->getParentNode()) {
        const std::string name = Latin1(node->getNodeName());
        path = path.empty() ? name : name + "." + path;
    }
    if (path.size() > MaxPath) path.resize(MaxPath);
    return path;
}

// Hands the document's values over in document order; false when the walk
// failed part way.
bool Walk(DOMDocument* document, zelxml_value_fn value, void* context) {
    DOMNodeIterator* nodes = document->createNodeIterator(document, WhatToShow, nullptr, false);
    if (nodes == nullptr) return false;
    for (DOMNode* node = nodes->nextNode(); node != nullptr; node = nodes->nextNode()) {
        std::string path;
        if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
            path = PathOf(node);
            const DOMNamedNodeMap* attributes = node->getAttributes();
            for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
                const DOMNode* attribute = attributes->item(i);
                const std::string name = Latin1(attribute->getNodeName());
                const std::string text = Latin1(attribute->getNodeValue());
                value(context, path.data(), path.size(), name.data(), name.size(), text.data(), text.size());
            }
        } else {
            path = PathOf(node->getParentNode());
        }
        const XMLCh* text = node->getNodeValue();
        if (text != nullptr && !XMLChar1_0::isAllSpaces(text, XMLString::stringLen(text))) {
            const std::string bytes = Latin1(text);
            value(context, path.data(), path.size(), nullptr, 0, bytes.data(), bytes.size());
        }
    }
    nodes->release();
    return true;
}

void SetError(const std::string& why, char* error, size_t errorSize) {
    if (error == nullptr || errorSize == 0) return;
    const size_t length = std::min(why.size(), errorSize - 1);
    std::memcpy(error, why.data(), length);
    error[length] = '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int zelxml_read(const char* text, size_t length,
                                                                  unsigned entityLimit, zelxml_value_fn value,
                                                                  void* context, char* error, size_t errorSize) {
    std::lock_guard guard(ReadLock());
    SetError("", error, errorSize);
    if (!PlatformFailure().empty()) {
        SetError(PlatformFailure(), error, errorSize);
        return 0;
    }
    static RefusingResolver resolver;
    static SecurityManager security;
    static HandlerBase errors;  // fatal errors throw
    security.setEntityExpansionLimit(entityLimit);
    XercesDOMParser parser;
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setDisableDefaultEntityResolution(true);
    parser.setXMLEntityResolver(&resolver);
    parser.setSecurityManager(&security);
    parser.setErrorHandler(&errors);
    // Entity text joins the text around it, so the walk sees it.
    parser.setCreateEntityReferenceNodes(false);
    parser.setDoNamespaces(false);
    try {
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text), length, "LOADXML", false);
        parser.parse(source);
        DOMDocument* document = parser.getDocument();
        if (parser.getErrorCount() != 0 || document == nullptr || document->getDocumentElement() == nullptr) {
            SetError("no document element", error, errorSize);
            return 0;
        }
        if (!Walk(document, value, context)) {
            SetError("the document could not be walked", error, errorSize);
            return 0;
        }
        return 1;
    } catch (const SAXParseException& e) {
        SetError(Latin1(e.getMessage()), error, errorSize);
    } catch (const XMLException& e) {
        SetError(Latin1(e.getMessage()), error, errorSize);
    } catch (const DOMException& e) {
        SetError(Latin1(e.getMessage()), error, errorSize);
    } catch (...) {
        SetError("unexpected parser failure", error, errorSize);
    }
    return 0;
}
