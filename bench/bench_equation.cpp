/*
 * Times the making of random equations and of their text. Two benchmarks share one grid of
 * settings, one building a whole object per iteration, the other redrawing into a single object,
 * so their difference shows what construction and release add.
 */
#include "equation/Expression.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void SettingsArgs(benchmark::internal::Benchmark* bench) {
    // The full product gives 15 runs; state.range(0) is the terms and state.range(1) the range, in
    // this order.
    bench->ArgNames({"terms", "range"})->ArgsProduct({{1, 2, 3, 4, 5}, {5, 15, 100}});
}

// What a card pays for its equation: construction, drawing until accepted, release.
void BM_NewExpression(benchmark::State& state) {
    const auto termsPerSide = static_cast<std::int32_t>(state.range(0));
    const auto range = static_cast<std::int32_t>(state.range(1));
    // Seeding outside the timed loop starts every run from the same state, so runs with equal
    // settings stay comparable.
    SeedRandomWith(1);
    for (auto _ : state) {
        Expression expression(termsPerSide, range);
        benchmark::DoNotOptimize(expression.answer);
    }
    state.counters["equations"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NewExpression)->Apply(SettingsArgs);

// The constructor's drawing loop on one array, counting its attempts.
void BM_Attempts(benchmark::State& state) {
    const auto termsPerSide = static_cast<std::int32_t>(state.range(0));
    const auto range = static_cast<std::int32_t>(state.range(1));
    SeedRandomWith(1);
    Expression expression(termsPerSide, range);
    std::int64_t attempts = 0;
    for (auto _ : state) {
        // At least one attempt per iteration; a false result means draw again.
        do {
            ++attempts;
        } while (!expression.Generate(termsPerSide, range));
        benchmark::DoNotOptimize(expression.answer);
    }
    state.counters["equations"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Mean attempts per accepted equation: 250 attempts over 100 iterations give 2.5.
    state.counters["attempts"] = benchmark::Counter(double(attempts) / double(state.iterations()));
}
BENCHMARK(BM_Attempts)->Apply(SettingsArgs);

// The text a card shows, built once per card.
void BM_GetText(benchmark::State& state) {
    SeedRandomWith(1);
    // Built before the loop, so only GetText is timed.
    const Expression expression(static_cast<std::int32_t>(state.range(0)), 100);
    for (auto _ : state) {
        String text = expression.GetText();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_GetText)->ArgName("terms")->DenseRange(1, 5);

} // namespace

BENCHMARK_MAIN();
