#include "Zelxml.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdio>
#include <mutex>

using namespace xercesc_3_2;

namespace {

constexpr size_t MaxKey = ZELstring::MaxLength;
constexpr unsigned long WhatToShow =
    DOMNodeFilter::SHOW_ELEMENT | DOMNodeFilter::SHOW_TEXT | DOMNodeFilter::SHOW_CDATA_SECTION;

// Parsing is serialised; the platform is initialised once, on first use.
std::mutex& ParseLock() {
    static std::mutex lock;
    return lock;
}

bool PlatformReady(std::string& error) {
    static std::string failure = [] {
        try {
            XMLPlatformUtils::Initialize();
            return std::string();
        } catch (const XMLException& e) {
            char* message = XMLString::transcode(e.getMessage());
            std::string text = message != nullptr ? message : "";
            XMLString::release(&message);
            return "Error initialising XML parser\n" + text;
        }
    }();
    error = failure;
    return failure.empty();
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

// Every external entity and DTD resolves to nothing.
class RefusingResolver : public XMLEntityResolver {
public:
    InputSource* resolveEntity(XMLResourceIdentifier*) override {
        static const XMLByte nothing[] = {0};
        return new MemBufInputSource(nothing, 0, "refused", false);
    }
};

// The element path of a node: its and its ancestors' names up to the
// document, outermost first, joined by '.', at most 255 characters.
std::string PathOf(const DOMNode* node) {
    std::string path;
    for (; node != nullptr && node->getNodeType() != DOMNode::DOCUMENT_NODE; node = node->getParentNode()) {
        const std::string name = Latin1(node->getNodeName());
        path = path.empty() ? name : name + "." + path;
    }
    if (path.size() > MaxKey) path.resize(MaxKey);
    return path;
}

ZELstring Cut(const std::string& text) {
    ZELstring value;
    value.SetBytes(text.data(), int32_t(std::min(text.size(), MaxKey)));
    return value;
}

// Stores the value under the first key "<stem>.<n>" not yet taken. The
// search is bounded: among so many variables a free number comes within one
// more try than there are variables, unless the key is cut so short that the
// number no longer changes it; then the value is given up.
void StoreUnderFreeKey(const std::string& stem, const std::string& value, std::map<ZELstring, ZELstring>& variables) {
    const size_t tries = variables.size() + 1;
    for (size_t n = 1; n <= tries; ++n) {
        const std::string key = stem + "." + std::to_string(n);
        const ZELstring cut = Cut(key);
        if (variables.count(cut) == 0) {
            variables[cut] = Cut(value);
            return;
        }
        if (key.size() > MaxKey) return;
    }
}

}  // namespace

ZELXML::ZELXML(const std::string& text) {
    std::lock_guard guard(ParseLock());
    if (!PlatformReady(error_)) {
        std::fprintf(stderr, "%s\n", error_.c_str());
        return;
    }
    static RefusingResolver resolver;
    static SecurityManager security;
    security.setEntityExpansionLimit(EntityExpansionLimit);
    static HandlerBase errors;  // fatal errors throw
    parser_ = std::make_unique<XercesDOMParser>();
    parser_->setValidationScheme(XercesDOMParser::Val_Never);
    parser_->setLoadExternalDTD(false);
    parser_->setSkipDTDValidation(true);
    parser_->setDisableDefaultEntityResolution(true);
    parser_->setXMLEntityResolver(&resolver);
    parser_->setSecurityManager(&security);
    parser_->setErrorHandler(&errors);
    // Entity text joins the text around it, so the walk sees it.
    parser_->setCreateEntityReferenceNodes(false);
    parser_->setDoNamespaces(false);
    try {
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "LOADXML", false);
        parser_->parse(source);
        parsed_ = parser_->getErrorCount() == 0 && parser_->getDocument() != nullptr &&
                  parser_->getDocument()->getDocumentElement() != nullptr;
    } catch (const SAXParseException& e) {
        error_ = Latin1(e.getMessage());
    } catch (const XMLException& e) {
        error_ = Latin1(e.getMessage());
    } catch (const DOMException& e) {
        error_ = Latin1(e.getMessage());
    } catch (...) {
        error_ = "unexpected parser failure";
    }
    if (!parsed_) std::fprintf(stderr, "Error parsing XML text: %s\n", error_.c_str());
}

ZELXML::~ZELXML() {
    std::lock_guard guard(ParseLock());
    parser_.reset();
}

bool ZELXML::Flatten(const ZELstring& prefix, std::map<ZELstring, ZELstring>& variables) {
    if (!parsed_) return false;
    std::lock_guard guard(ParseLock());
    const std::string stem(prefix.Data(), size_t(prefix.Length()));
    try {
        DOMDocument* document = parser_->getDocument();
        DOMNodeIterator* nodes = document->createNodeIterator(document, WhatToShow, nullptr, false);
        if (nodes == nullptr) return false;
        for (DOMNode* node = nodes->nextNode(); node != nullptr; node = nodes->nextNode()) {
            std::string path;
            if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
                path = PathOf(node);
                const DOMNamedNodeMap* attributes = node->getAttributes();
                for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
                    const DOMNode* attribute = attributes->item(i);
                    StoreUnderFreeKey(stem + path + "@" + Latin1(attribute->getNodeName()),
                                      Latin1(attribute->getNodeValue()), variables);
                }
            } else {
                path = PathOf(node->getParentNode());
            }
            const XMLCh* value = node->getNodeValue();
            if (value != nullptr && !XMLChar1_0::isAllSpaces(value, XMLString::stringLen(value)))
                StoreUnderFreeKey(stem + path, Latin1(value), variables);
        }
        nodes->release();
        return true;
    } catch (...) {
        return false;
    }
}
