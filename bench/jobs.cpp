#include "bench/jobs.h"

#include "bench/pty_child.h"

namespace bench {
namespace {

constexpr char kTitleEnd[] = "press any key to start...";
constexpr char kAlternateScreen[] = "\x1b[?1049h";
constexpr int kQuietMs = 50;  // nothing more for this long: the program waits

std::vector<std::string> Env(const Programs& programs) {
  // The peer reads TERM and the locale; our program reads nothing of them.
  return {"TERM=xterm-256color", "TERMINFO=" + programs.terminfo, "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
}

void Problem(PtyFigures& figures, const std::string& what) { figures.problems.push_back(what); }

// The report that should come next, or a problem noted.
bool Expect(PtyChild& child, const std::string& start, PtyFigures& figures, std::string& report, int timeoutMs) {
  report = child.NextReport(timeoutMs);
  if (report.rfind(start, 0) == 0) return true;
  Problem(figures, "expected \"" + start + "\", got \"" + report + "\"");
  return false;
}

void KeyWait(PtyChild& child, int ms, PtyFigures& figures) {
  const Nanos cpu = child.Cpu();
  const Nanos start = Now();
  if (cpu < 0) Problem(figures, "no CPU time in /proc");
  child.Quiet(ms);  // nothing comes: the program only waits
  figures.keyWaitCpuPercent = 100.0 * static_cast<double>(child.Cpu() - cpu) / static_cast<double>(Now() - start);
}

bool TitleScreen(PtyChild& child, PtyFigures& figures) {
  if (!child.WaitForText(kTitleEnd, kQuietMs, 10'000)) {
    Problem(figures, "no title screen");
    return false;
  }
  figures.titleBytes = static_cast<double>(child.Bytes());
  figures.titleWrites = static_cast<double>(child.WriteCalls());
  return true;
}

// Ours asks the terminal how it draws before the title: each question a
// write call that asks for a cursor position report, then one that blanks
// what they wrote and puts the cursor back (ESC 8). Counted apart.
void StartQuestions(const PtyChild& child, PtyFigures& figures) {
  const std::string& out = child.Output();
  const std::size_t restored = out.find(
      "\x1b"
      "8");
  std::size_t bytes = 0, writes = 0;
  if (restored != std::string::npos) {
    bytes = restored + 2;
    writes = 1;
    for (std::size_t at = 0; (at = out.find("\x1b[6n", at)) < bytes; at += 4) ++writes;
  }
  figures.questionBytes = static_cast<double>(bytes);
  figures.questionWrites = static_cast<double>(writes);
  figures.titleBytes -= figures.questionBytes;
  figures.titleWrites -= figures.questionWrites;
}

void Ended(PtyChild& child, PtyFigures& figures, int timeoutMs) {
  const PtyChild::Ended ended = child.Wait(timeoutMs);
  if (ended.status != 0) Problem(figures, "exit status " + std::to_string(ended.status));
  if (child.Output().find(kAlternateScreen) != std::string::npos) Problem(figures, "it drew on the alternate screen");
}

// Read at a program's last wait, when all it draws is drawn but the goodbye.
void PeakMemory(PtyChild& child, PtyFigures& figures) {
  figures.peakRssKiB = static_cast<double>(child.PeakRssKiB());
  if (figures.peakRssKiB <= 0) Problem(figures, "no peak memory in /proc");
}

}  // namespace

// The program itself: its title screen and key wait, then a second key that
// is waiting when the run starts, so that it ends after one block.
void OursRun(const Programs& programs, const PtyPlan& plan, PtyFigures& figures) {
  PtyChild child({programs.ours}, Env(programs), true);
  if (!TitleScreen(child, figures)) return;
  StartQuestions(child, figures);
  if (plan.waitMs > 0) KeyWait(child, plan.waitMs, figures);
  child.Send("xq");
  // The block is drawn, and its pause of 2500 ms runs.
  if (!child.WaitForText("PRESS ANY KEY TO STOP", 200, 10'000)) Problem(figures, "no stop prompt");
  PeakMemory(child, figures);
  Ended(child, figures, 10'000);
}

// The peer's run, the same, with syncs where the screens end.
void PeerRun(const Programs& programs, std::vector<std::string> argv, const PtyPlan& plan, PtyFigures& figures) {
  argv.push_back("run");
  PtyChild child(argv, Env(programs), true);
  if (!TitleScreen(child, figures)) return;
  if (plan.waitMs > 0) KeyWait(child, plan.waitMs, figures);
  child.Send("x");
  std::string report;
  std::size_t mark = child.Bytes();
  for (const char* sync : {"sync prompt", "sync block", "sync goodbye"}) {
    if (!Expect(child, sync, figures, report, 10'000)) return;
    child.Quiet(kQuietMs);
    const double bytes = static_cast<double>(child.Bytes() - mark);
    mark = child.Bytes();
    if (report.rfind("sync prompt ", 0) == 0) figures.promptBytes = bytes;
    if (report.rfind("sync goodbye ", 0) == 0) {
      figures.goodbyeBytes = bytes;
      PeakMemory(child, figures);
    }
    child.Send("k");
  }
  Ended(child, figures, 10'000);
}

// Blocks of the fixed seed at pause 0, between two syncs; the CPU time is the
// best of the runs, the bytes and writes must be the same in all.
void Blocks(const Programs& programs, std::vector<std::string> argv, const PtyPlan& plan, PtyFigures& figures) {
  argv.push_back("blocks");
  argv.push_back(std::to_string(plan.blocks));
  for (int run = 0; run < plan.blockRuns; ++run) {
    PtyChild child(argv, Env(programs));
    std::string start, end, shown;
    if (!Expect(child, "sync start", figures, start, 10'000)) return;
    child.Quiet(kQuietMs);
    const std::size_t before = child.Bytes();
    child.Send("k");
    if (!Expect(child, "sync end", figures, end, 120'000)) return;
    child.Quiet(kQuietMs);
    const std::size_t after = child.Bytes();
    child.Send("k");
    if (!Expect(child, "blocks", figures, shown, 10'000)) return;
    const double n = static_cast<double>(Field(shown, "shown"));
    if (n != plan.blocks) Problem(figures, "only " + shown);
    const double bytes = static_cast<double>(after - before) / n;
    // The first sync's own report is a write call after its count.
    const double writes = static_cast<double>(Field(end, "syscw") - Field(start, "syscw") - 1) / n;
    if (run > 0 && (bytes != figures.blockBytes || writes != figures.blockWrites)) {
      Problem(figures, "the runs of blocks differ in bytes or writes");
    }
    figures.blockBytes = bytes;
    figures.blockWrites = writes;
    const double cpuUs = static_cast<double>(Field(end, "cpu_ns") - Field(start, "cpu_ns")) / n / 1e3;
    if (figures.blockCpuUs < 0 || cpuUs < figures.blockCpuUs) {
      figures.blockCpuUs = cpuUs;
      figures.blockUserUs = static_cast<double>(Field(end, "user_us") - Field(start, "user_us")) / n;
      figures.blockSysUs = static_cast<double>(Field(end, "sys_us") - Field(start, "sys_us")) / n;
    }
    Ended(child, figures, 10'000);
  }
}

void Pauses(const Programs& programs, std::vector<std::string> argv, int ms, int count, std::vector<double>& overshoots,
            PtyFigures& figures) {
  argv.push_back("pauses");
  argv.push_back(std::to_string(ms));
  argv.push_back(std::to_string(count));
  PtyChild child(argv, Env(programs));
  for (int i = 0; i < count; ++i) {
    std::string report;
    if (!Expect(child, "overshoot_ns ", figures, report, ms + 10'000)) return;
    overshoots.push_back(static_cast<double>(std::stoll(report.substr(13))) / 1e6);
  }
  child.Wait(10'000);
}

void Idle(const Programs& programs, std::vector<std::string> argv, int ms, PtyFigures& figures) {
  argv.push_back("idle");
  argv.push_back(std::to_string(ms));
  PtyChild child(argv, Env(programs));
  std::string report;
  if (!Expect(child, "idle ", figures, report, ms + 10'000)) return;
  figures.pauseCpuPercent =
      100.0 * static_cast<double>(Field(report, "cpu_ns")) / static_cast<double>(Field(report, "wall_ns"));
  child.Wait(10'000);
}

// From just before the start to the first byte at the master. The programs
// take turns, so that whatever else the machine does falls on all alike; the
// first round, which warms the caches, is not kept.
void FirstBytes(const Programs& programs, const std::vector<std::vector<std::string>>& argvs, int runs,
                const std::vector<PtyFigures*>& figures) {
  for (int run = 0; run <= runs; ++run) {
    for (std::size_t i = 0; i < argvs.size(); ++i) {
      PtyChild child(argvs[i], Env(programs));
      if (!child.WaitForFirstByte(10'000)) {
        Problem(*figures[i], "no first byte");
        continue;
      }
      if (run > 0) figures[i]->firstByteMs.push_back(static_cast<double>(child.FirstByte() - child.Started()) / 1e6);
      child.Kill();
    }
  }
}

// Copies into to what from measured.
void Merge(PtyFigures& to, const PtyFigures& from) {
  for (double PtyFigures::*figure :
       {&PtyFigures::titleBytes, &PtyFigures::titleWrites, &PtyFigures::questionBytes, &PtyFigures::questionWrites,
        &PtyFigures::promptBytes, &PtyFigures::goodbyeBytes, &PtyFigures::blockBytes, &PtyFigures::blockWrites,
        &PtyFigures::blockCpuUs, &PtyFigures::blockUserUs, &PtyFigures::blockSysUs, &PtyFigures::pauseCpuPercent,
        &PtyFigures::keyWaitCpuPercent, &PtyFigures::peakRssKiB}) {
    if (from.*figure >= 0) to.*figure = from.*figure;
  }
  for (std::vector<double> PtyFigures::*list :
       {&PtyFigures::overshootMs100, &PtyFigures::overshootMs2500, &PtyFigures::firstByteMs}) {
    (to.*list).insert((to.*list).end(), (from.*list).begin(), (from.*list).end());
  }
  to.problems.insert(to.problems.end(), from.problems.begin(), from.problems.end());
}

}  // namespace bench
