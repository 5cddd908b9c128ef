// LOADXML: a document held in a string array becomes session variables.
#include "kw_script.h"

#include <gtest/gtest.h>

namespace {

using kw::Ref;
using kw::Result;
using kw::S;

// The text split into 255-character elements, as a script holds it.
std::vector<std::string> Elements(const std::string& text) {
    std::vector<std::string> elements;
    for (size_t at = 0; at < text.size(); at += ZELstring::MaxLength) elements.push_back(text.substr(at, ZELstring::MaxLength));
    return elements;
}

// Loads each document with its prefix in one run; the results are kept as
// loaded1, loaded2, ...
kw::Outcome Load(const std::vector<std::pair<std::string, std::string>>& documents, ZelTestHost& host) {
    kw::Script script;
    int n = 0;
    for (const auto& [prefix, text] : documents) {
        const std::vector<std::string> elements = Elements(text);
        const int32_t array = script.StrArray("doc" + std::to_string(++n), int32_t(elements.size()) + 1, elements);
        script.Call(OP_LOADXML, {S(prefix), Ref(array)}, false, Result::Integer, "loaded" + std::to_string(n));
    }
    return script.Run(host);
}

kw::Outcome Load(const std::vector<std::pair<std::string, std::string>>& documents) {
    ZelTestHost host;
    return Load(documents, host);
}

// The session variables under a prefix.
std::map<std::string, std::string> Under(const kw::Outcome& outcome, const std::string& prefix) {
    std::map<std::string, std::string> found;
    for (const auto& [name, value] : outcome.values)
        if (name.rfind(prefix, 0) == 0) found[name] = value;
    return found;
}

TEST(ZELrtengLoadXml, ElementsAttributesCdataAndEntitiesBecomeVariables) {
    const std::string document = R"(<?xml version="1.0"?>
<!DOCTYPE cfg [ <!ENTITY site "Exchange &amp; Co"> ]>
<cfg>
  <host port="1">a</host>
  <host port="2" mode="x">b&lt;c</host>
  <owner>&site;</owner>
  <script><![CDATA[if a < b then]]></script>
  <deep><er><est note="n">z</est></er></deep>
  <tail>t</tail>
</cfg>)";
    ZelTestHost host;
    const kw::Outcome outcome = Load({{"X.", document}, {"X.", document}, {"Y.", "<cfg>broken</cfgx>"}}, host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["loaded1"], "-1");
    EXPECT_EQ(outcome["loaded2"], "-1") << "a second load takes the next numbers";
    EXPECT_EQ(outcome["loaded3"], "0");
    const std::map<std::string, std::string> expected = {
        {"X.cfg.host@port.1", "1"},
        {"X.cfg.host@port.2", "2"},
        {"X.cfg.host@mode.1", "x"},
        {"X.cfg.host.1", "a"},
        {"X.cfg.host.2", "b<c"},
        {"X.cfg.owner.1", "Exchange & Co"},
        {"X.cfg.script.1", "if a < b then"},
        {"X.cfg.deep.er.est@note.1", "n"},
        {"X.cfg.deep.er.est.1", "z"},
        {"X.cfg.tail.1", "t"},
        // the second load of the same document
        {"X.cfg.host@port.3", "1"},
        {"X.cfg.host@port.4", "2"},
        {"X.cfg.host@mode.2", "x"},
        {"X.cfg.host.3", "a"},
        {"X.cfg.host.4", "b<c"},
        {"X.cfg.owner.2", "Exchange & Co"},
        {"X.cfg.script.2", "if a < b then"},
        {"X.cfg.deep.er.est@note.2", "n"},
        {"X.cfg.deep.er.est.2", "z"},
        {"X.cfg.tail.2", "t"},
    };
    EXPECT_EQ(Under(outcome, "X."), expected) << "white space between elements makes no variable";
    EXPECT_TRUE(Under(outcome, "Y.").empty()) << "a document that is not well formed stores nothing";
    ASSERT_EQ(host.debugLines.size(), 1u) << "only the broken document is reported, to the host";
    EXPECT_NE(host.debugLines[0].find("Error loading XML text: "), std::string::npos) << host.debugLines[0];
}

// The parser reads nothing but the text: an external entity or DTD gives
// nothing (or the document is refused), and entity expansion is bounded.
TEST(ZELrtengLoadXml, NeverReadsFilesOrExpandsWithoutBound) {
    TempFolder folder;
    const std::string secret = folder.WriteFile("secret.txt", "TOP-SECRET");
    const std::string dtd = folder.WriteFile("ext.dtd", "<!ENTITY leak \"FROM-DTD\">");
    // Each entity refers to the one before it ten times: &j; would grow to
    // ten thousand million characters.
    std::string laughs = "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c) {
        std::string body;
        for (int i = 0; i < 10; ++i) body += std::string("&") + char(c - 1) + ";";
        laughs += std::string("<!ENTITY ") + c + " \"" + body + "\">";
    }
    laughs += "]><l>&j;</l>";

    const kw::Outcome outcome = Load({
        {"E.", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>before&x;after</r>"},
        {"D.", "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r a=\"1\">text</r>"},
        {"L.", laughs},
    });
    EXPECT_TRUE(outcome.Balanced());
    for (const auto& [name, value] : outcome.values) {
        EXPECT_EQ(value.find("TOP-SECRET"), std::string::npos) << name;
        EXPECT_EQ(value.find("FROM-DTD"), std::string::npos) << name;
    }
    EXPECT_EQ(outcome["loaded1"], "-1");
    EXPECT_EQ(outcome["E.r.1"], "beforeafter");
    EXPECT_EQ(outcome["loaded2"], "-1") << "the external DTD is not loaded";
    EXPECT_EQ(outcome["D.r.1"], "text");
    EXPECT_EQ(outcome["loaded3"], "0") << "a billion laughs are refused";
    EXPECT_TRUE(Under(outcome, "L.").empty());
}

// A document whose text or attribute values come, entities expanded, to more
// than the host's limit is refused and stores nothing, however few entity
// references it takes; one within the limit loads.
TEST(ZELrtengLoadXml, ExpandedSizeIsBoundedByTheHostsLimit) {
    const std::string entity = "<!DOCTYPE r [<!ENTITY e \"" + std::string(5000, 'e') + "\">]>";
    const auto references = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "&e;";
        return text;
    };
    ZelTestHost host;
    host.XmlSizeLimit = 100000;
    const kw::Outcome outcome = Load({{"T.", entity + "<r><a>first</a>" + references(30) + "</r>"},
                                      {"A.", entity + "<r><a>first</a><b v=\"" + references(30) + "\"/></r>"},
                                      {"S.", entity + "<r><a>first</a>" + references(19) + "</r>"}},
                                     host);
    EXPECT_EQ(outcome["loaded1"], "0");
    EXPECT_EQ(outcome["loaded2"], "0");
    EXPECT_TRUE(Under(outcome, "T.").empty()) << "nothing stored, not even the values before the excess";
    EXPECT_TRUE(Under(outcome, "A.").empty());
    ASSERT_GE(host.debugLines.size(), 1u);
    EXPECT_NE(host.debugLines[0].find("more than 100000 characters"), std::string::npos) << host.debugLines[0];
    EXPECT_EQ(outcome["loaded3"], "-1");
    EXPECT_EQ(outcome["S.r.1"], std::string(255, 'e'));
    EXPECT_EQ(outcome["S.r.a.1"], "first");
}

// Repeated elements take the numbers in document order, and an element
// nested deeper than a key can name keeps the first 255 characters of its
// path.
TEST(ZELrtengLoadXml, RepeatedAndDeeplyNestedElements) {
    std::string repeated = "<r>";
    for (int i = 1; i <= 3000; ++i) repeated += "<a>" + std::to_string(i) + "</a>";
    repeated += "</r>";
    std::string deep;
    std::string path;
    for (int i = 0; i < 400; ++i) {
        deep += "<n" + std::to_string(i % 10) + ">";
        path += (i == 0 ? "" : ".") + std::string("n") + std::to_string(i % 10);
    }
    deep += "inner";
    for (int i = 399; i >= 0; --i) deep += "</n" + std::to_string(i % 10) + ">";

    const kw::Outcome outcome = Load({{"R.", repeated}, {"", deep}});
    EXPECT_EQ(outcome["loaded1"], "-1");
    const auto stored = Under(outcome, "R.");
    ASSERT_EQ(stored.size(), 3000u);
    for (int i = 1; i <= 3000; ++i) ASSERT_EQ(outcome["R.r.a." + std::to_string(i)], std::to_string(i)) << i;
    EXPECT_EQ(outcome["loaded2"], "-1");
    EXPECT_EQ(outcome[path.substr(0, 255)], "inner");
}

// When the prefix and the path fill the key's 255 characters the numbers no
// longer make keys of their own: the first value is kept, the next given up.
TEST(ZELrtengLoadXml, FullLengthKeysEndTheSearchForAFreeNumber) {
    const std::string prefix(250, 'p');
    const kw::Outcome outcome = Load({{prefix, "<root><item>1</item><item>2</item><item>3</item></root>"}});
    EXPECT_EQ(outcome["loaded1"], "-1");
    const auto stored = Under(outcome, prefix);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->first, (prefix + "root.item.1").substr(0, 255));
    EXPECT_EQ(stored.begin()->second, "1");
}

}  // namespace
