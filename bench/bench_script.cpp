// Script engine: a tight arithmetic loop and recursive calls, compiled once and run per
// iteration. When Lua 5.4 is available the same programs also run in an embedded Lua
// state in this binary, and each script benchmark reports its speed relative to Lua's
// (counter speed_vs_lua = Lua's time / ours; the goal is at least 0.125). Both sides are
// timed in thread CPU time, alternately, best of several runs, so that other load on the
// machine disturbs the ratio as little as possible.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/rtl/UnicodeString.h"
#include "script/fs_script.h"

#ifdef VEMORA_HAVE_LUA54
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

using namespace vemora;

namespace {

const char* const PascalLoop =
    "var i, s: Integer; begin s := 0; for i := 1 to 10000000 do s := s + i mod 7; end.";
const char* const PascalFib =
    "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else "
    "Result := Fib(n - 1) + Fib(n - 2); end; var r: Integer; begin r := Fib(27); end.";

const char* const LuaLoop = "local s = 0 for i = 1, 10000000 do s = s + i % 7 end return s";
const char* const LuaFib =
    "local function Fib(n) if n < 2 then return n else return Fib(n - 1) + Fib(n - 2) end end "
    "return Fib(27)";

// CPU seconds of this thread.
double ThreadSeconds() {
  timespec T;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + T.tv_nsec * 1e-9;
}

constexpr int kRounds = 5;

#ifdef VEMORA_HAVE_LUA54
// Seconds one run of Source takes in a fresh Lua state (compiled before timing); negative
// on an error.
double LuaSeconds(const char* Source) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  double Seconds = -1;
  if (luaL_loadstring(L, Source) == LUA_OK) {
    const double T0 = ThreadSeconds();
    if (lua_pcall(L, 0, 1, 0) == LUA_OK) Seconds = ThreadSeconds() - T0;
  }
  lua_close(L);
  return Seconds;
}
#endif

void RunProgram(benchmark::State& State, const char* Source, const char* LuaSource, const char* Label) {
  TfsScript S;
  S.AddRTTI();
  S.SetText(Utf8ToUnicode(Source));
  if (!S.Compile()) {
    State.SkipWithError(UnicodeToUtf8(S.ErrorMsg()).c_str());
    return;
  }
  double Ours = 1e30, Lua = 1e30;
  for (auto _ : State) {
    for (int Round = 0; Round < kRounds; ++Round) {
      const double T0 = ThreadSeconds();
      S.Execute();
      Ours = std::min(Ours, ThreadSeconds() - T0);
#ifdef VEMORA_HAVE_LUA54
      Lua = std::min(Lua, LuaSeconds(LuaSource));
#endif
    }
  }
  State.counters["best_ms"] = 1000 * Ours;
#ifdef VEMORA_HAVE_LUA54
  if (Lua > 0 && Lua < 1e30) {
    const double Ratio = Lua / Ours;
    State.counters["speed_vs_lua"] = Ratio;
    std::printf("%s: script %.1f ms, Lua 5.4 %.1f ms (best of %d, CPU time), speed ratio (ours / Lua) %.3f (goal >= 0.125)\n",
                Label, 1000 * Ours, 1000 * Lua, kRounds, Ratio);
  }
#else
  (void)LuaSource;
  (void)Label;
  (void)Lua;
#endif
}

void BM_ScriptLoop(benchmark::State& State) { RunProgram(State, PascalLoop, LuaLoop, "loop 1..10000000"); }
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScriptFib27(benchmark::State& State) { RunProgram(State, PascalFib, LuaFib, "Fibonacci(27)"); }
BENCHMARK(BM_ScriptFib27)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef VEMORA_HAVE_LUA54
void RunLua(benchmark::State& State, const char* Source) {
  for (auto _ : State) {
    double Seconds = LuaSeconds(Source);
    if (Seconds < 0) State.SkipWithError("Lua program failed");
  }
}

void BM_LuaLoop(benchmark::State& State) { RunLua(State, LuaLoop); }
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LuaFib27(benchmark::State& State) { RunLua(State, LuaFib); }
BENCHMARK(BM_LuaFib27)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace
