// LOADXML's reading of a document into variables, on documents of a few
// tens of kilobytes: plain configuration text beside the shapes that made the
// time grow faster than the document (repeated elements, deep nesting) and
// an entity expanded far past the size limit, which must be refused at once.
// bytes_per_second counts the document's bytes.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "Zelxml.h"

namespace {

constexpr int32_t kSizeLimit = 4 << 20;

std::string PlainDocument() {
    std::string text = "<config>";
    for (int i = 0; text.size() < 64 * 1024; ++i)
        text += "<cell name=\"CELL" + std::to_string(i) + "\"><bcch>" + std::to_string(i % 1024) +
                "</bcch><state>ACTIVE</state></cell>";
    return text + "</config>";
}

std::string RepeatedElements() {
    std::string text = "<r>";
    for (int i = 0; i < 8000; ++i) text += "<a>x</a>";
    return text + "</r>";
}

std::string DeepNesting() {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "<n>";
    text += "x";
    for (int i = 0; i < 4000; ++i) text += "</n>";
    return text;
}

std::string ExpandedEntity() {
    std::string text = "<!DOCTYPE r [<!ENTITY e \"" + std::string(50 * 1024, 'e') + "\">]><r>";
    for (int i = 0; i < 9999; ++i) text += "&e;";
    return text + "</r>";
}

const std::string& Document(int kind) {
    static const std::string documents[] = {PlainDocument(), RepeatedElements(), DeepNesting(), ExpandedEntity()};
    return documents[kind];
}

void LoadXml(benchmark::State& state) {
    const std::string& document = Document(static_cast<int>(state.range(0)));
    const ZELstring prefix("X.");
    for (auto _ : state) {
        std::map<ZELstring, ZELstring> variables;
        std::string error;
        benchmark::DoNotOptimize(ZELXML::Load(document, prefix, variables, error, kSizeLimit));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

}  // namespace

// document 0: plain configuration, 1: 8000 repeated elements, 2: elements
// nested 4000 deep, 3: a 50 KB entity used 9999 times (refused)
BENCHMARK(LoadXml)->ArgNames({"document"})->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
