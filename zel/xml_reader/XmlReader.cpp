// The XML reader module behind LOADXML (see Zelxml_module.h): one document
// parsed from memory with the Xerces-C DOM parser, walked in document order.
//
// The parser never reads anything but the text it is given: a resolver
// answers every request for an external DTD or entity with nothing, nothing
// is validated, entity expansion has a limit and the expanded text a size
// limit (with the parser's memory bounded besides), so a document cannot
// make the parser read local files or grow without bound. Reading is
// serialised across the process; the parser's platform is set up once and
// kept.
#include "Zelxml_module.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

using namespace xercesc_3_2;

namespace {

// Element paths are cut to the longest key a script value can hold.
constexpr size_t MaxPath = 255;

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

// The parser's memory, bounded: an allocation past the bound fails as the
// parser's own allocations fail when memory runs out.
class BoundedMemory : public MemoryManager {
public:
    explicit BoundedMemory(size_t bound) : bound_(bound) {}
    MemoryManager* getExceptionMemoryManager() override { return XMLPlatformUtils::fgMemoryManager; }
    void* allocate(XMLSize_t size) override {
        if (size > bound_ - inUse_) throw OutOfMemoryException();
        auto* block = static_cast<unsigned char*>(::operator new(size + kHeader, std::nothrow));
        if (block == nullptr) throw OutOfMemoryException();
        std::memcpy(block, &size, sizeof size);
        inUse_ += size;
        return block + kHeader;
    }
    void deallocate(void* memory) override {
        if (memory == nullptr) return;
        unsigned char* block = static_cast<unsigned char*>(memory) - kHeader;
        XMLSize_t size = 0;
        std::memcpy(&size, block, sizeof size);
        inUse_ -= size;
        ::operator delete(block);
    }

private:
    static constexpr size_t kHeader = alignof(std::max_align_t);
    size_t bound_;
    size_t inUse_ = 0;
};

struct TooLarge {};

// The DOM parser, counting the characters of text and attribute values as
// the scanner hands them over, entities expanded; past the limit the parse
// ends before the document is complete.
class BoundedParser : public XercesDOMParser {
public:
    BoundedParser(size_t limit, MemoryManager* memory) : XercesDOMParser(nullptr, memory), limit_(limit) {}

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override {
        Count(length);
        XercesDOMParser::docCharacters(chars, length, cdataSection);
    }
    void startElement(const XMLElementDecl& element, const unsigned int urlId, const XMLCh* const prefix,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty,
                      const bool isRoot) override {
        for (XMLSize_t i = 0; i < count; ++i) Count(XMLString::stringLen(attributes.elementAt(i)->getValue()));
        XercesDOMParser::startElement(element, urlId, prefix, attributes, count, isEmpty, isRoot);
    }

private:
    void Count(size_t characters) {
        if (characters > limit_ - counted_) throw TooLarge();
        counted_ += characters;
    }

    size_t limit_;
    size_t counted_ = 0;
};

// Hands the values of one node over: an element's attributes, a text's or
// CDATA section's text when it is not all white space.
void HandOver(const DOMNode* node, const std::string& path, zelxml_value_fn value, void* context) {
    if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
        const DOMNamedNodeMap* attributes = node->getAttributes();
        for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
            const DOMNode* attribute = attributes->item(i);
            const std::string name = Latin1(attribute->getNodeName());
            const std::string text = Latin1(attribute->getNodeValue());
            value(context, path.data(), path.size(), name.data(), name.size(), text.data(), text.size());
        }
        return;
    }
    const XMLCh* text = node->getNodeValue();
    if (text != nullptr && !XMLChar1_0::isAllSpaces(text, XMLString::stringLen(text))) {
        const std::string bytes = Latin1(text);
        value(context, path.data(), path.size(), nullptr, 0, bytes.data(), bytes.size());
    }
}

// Hands the document's values over in document order. The element path
// (names from the document element down, joined by '.', cut to MaxPath
// characters) grows and shrinks with the walk, so no node's path is built
// from its ancestors again.
void Walk(DOMDocument* document, zelxml_value_fn value, void* context) {
    std::string path;
    std::vector<size_t> outerLengths;  // the path's length outside each open element
    const DOMNode* node = document->getFirstChild();
    while (node != nullptr) {
        const short type = node->getNodeType();
        if (type == DOMNode::ELEMENT_NODE) {
            outerLengths.push_back(path.size());
            if (path.size() < MaxPath) {
                if (outerLengths.size() > 1) path += '.';
                path += Latin1(node->getNodeName());
                if (path.size() > MaxPath) path.resize(MaxPath);
            }
            HandOver(node, path, value, context);
            if (node->getFirstChild() != nullptr) {
                node = node->getFirstChild();
                continue;
            }
            path.resize(outerLengths.back());
            outerLengths.pop_back();
        } else if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE) {
            HandOver(node, path, value, context);
        }
        // On to the next node in document order, closing the elements left.
        while (node != nullptr && node->getNextSibling() == nullptr) {
            node = node->getParentNode();
            if (node == nullptr || node->getNodeType() == DOMNode::DOCUMENT_NODE) return;
            path.resize(outerLengths.back());
            outerLengths.pop_back();
        }
        if (node != nullptr) node = node->getNextSibling();
    }
}

void SetError(const std::string& why, char* error, size_t errorSize) {
    if (error == nullptr || errorSize == 0) return;
    const size_t length = std::min(why.size(), errorSize - 1);
    std::memcpy(error, why.data(), length);
    error[length] = '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int zelxml_read(const char* text, size_t length,
                                                                  unsigned entityLimit, size_t sizeLimit,
                                                                  zelxml_value_fn value, void* context, char* error,
                                                                  size_t errorSize) {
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
    // The document's nodes take a few times the room of its characters, held
    // as UTF-16; the parser's own tables a fixed amount besides.
    BoundedMemory memory(std::min(sizeLimit, size_t(1) << 40) * 16 + (size_t(32) << 20));
    BoundedParser parser(sizeLimit, &memory);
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
        Walk(document, value, context);
        return 1;
    } catch (const TooLarge&) {
        SetError("the document expands to more than " + std::to_string(sizeLimit) + " characters", error, errorSize);
    } catch (const OutOfMemoryException&) {
        SetError("the document needs more memory than its size limit allows", error, errorSize);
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
