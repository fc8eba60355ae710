// The link table's queries on a table of 100,000 links among 10,000 notes.
#include <benchmark/benchmark.h>

#include <vector>

#include "LinkTableText.h"
#include "__TFolderLinks.h"

namespace {

const __TFolderLinks &BigTable() {
  static __TFolderLinks *table = [] {
    auto *t = new __TFolderLinks;
    t->LoadFromText(LinkTableText(100000));
    return t;
  }();
  return *table;
}

// Listing one item's links, as the link pane and the "Linked Items" menu do.
void BM_LinksOf(benchmark::State &state) {
  const __TFolderLinks &table = BigTable();
  const QString item = QString::fromUtf8(NotePath(4711)).toLower();  // another case than stored
  std::vector<int32_t> indexes;
  for (auto _ : state) {
    table.LinksOf(item, indexes);
    for (const int32_t index : indexes) benchmark::DoNotOptimize(table.At(index)->OtherEnd(item));
  }
  state.counters["links"] = double(indexes.size());
}
BENCHMARK(BM_LinksOf)->Unit(benchmark::kMicrosecond);

// Reading the whole table's text into the indexed table.
void BM_LoadFromText(benchmark::State &state) {
  const QByteArray text = LinkTableText(int(state.range(0)));
  for (auto _ : state) {
    __TFolderLinks table;
    benchmark::DoNotOptimize(table.LoadFromText(text));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_LoadFromText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
